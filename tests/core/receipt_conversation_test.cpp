// Receipts on the four cash registers against the simulated device: from
// the file in the receipt folder to the archive or the error folder, with
// article writes, refusals, silences and lost answers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "sender_probe.h"
#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// A bridge started on the model, with bread known to the device and the table.
struct Register : SimBench {
    explicit Register(int model) : SimBench(model) {
        start();
        article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    }
    void sell(const std::vector<Line>& lines, long long ms = 2000) {
        drop("00017.bon", receipt(lines));
        run(ms);
    }
    std::string archivedName() const { return model() == 1 || model() == 5 ? "00017.1.bon" : "00017.bon"; }
    int model() const { return sim.model(); }
    std::vector<std::string> sales() const {
        std::vector<std::string> out;
        for (const auto& e : sim.journal().entries())
            for (const auto& l : e.lines)
                if (l.rfind("SALE", 0) == 0) out.push_back(l);
        return out;
    }

};

TEST(ReceiptConversation, KnownArticlesArePrintedAndTheFileArchived) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.sell({kHleb});
        EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
        EXPECT_FALSE(fs::exists(b.folder("Bon") / "00017.bon"));
        EXPECT_EQ(b.sales(), std::vector<std::string>{"SALE 5 \"HLEB\" 2.000 x 45.00 = 90.00"});
        EXPECT_EQ(b.sim.journal().ofKind("receipt").size(), 1u);
        EXPECT_EQ(b.sim.counts().rejected, 0);
        const MainForm& f = b.app().Form1;
        EXPECT_EQ(b.app().receipt.ReceiptActive, 0);
        EXPECT_EQ(b.app().receipt.ReceiptSending, 0);
        EXPECT_TRUE(f.Timer.enabled());
        EXPECT_FALSE(b.app().sender.watchdog().enabled());
        EXPECT_TRUE(b.op.shown.empty());
    }
}

TEST(ReceiptConversation, ArticlesAreWrittenIntoTheDeviceAndTheTableFollows) {
    struct Case {
        const char* what;
        Line line;
        int number;        // the number the line is sold under
        const char* sale;  // as the device printed it
    };
    const Case cases[] = {
        {"new article", {"8600000000022", "MLEKO", 12000, 1000, 1}, 6, "SALE 6 \"MLEKO\" 1.000 x 120.00 = 120.00"},
        {"new price", {kHleb.code, "HLEB", 5000, 1000, 2}, 5, "SALE 5 \"HLEB\" 1.000 x 50.00 = 50.00"},
        {"renumbered", {kHleb.code, "KIFLA", 3000, 1000, 2}, 6, "SALE 6 \"KIFLA\" 1.000 x 30.00 = 30.00"},
    };
    for (int model : {1, 3, 5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(model) + " " + c.what);
            Register b(model);
            b.sell({c.line});
            ASSERT_TRUE(fs::exists(b.archive() / b.archivedName()));
            EXPECT_EQ(b.sales(), std::vector<std::string>{c.sale});
            // What the table now says, also after reading artikli.dat again.
            ArticleTable saved;
            saved.load(b.dir.path / "artikli.dat");
            ASSERT_TRUE(saved.findKey(c.number));
            EXPECT_EQ(saved.current().NAZIV, c.line.name);
            EXPECT_DOUBLE_EQ(saved.current().CENA.value_or(0), c.line.cents / 100.0);
            EXPECT_EQ(saved.current().KSIFRA, c.line.code);
            if (std::string(c.what) == "renumbered") {
                ASSERT_TRUE(saved.findKey(5));
                EXPECT_EQ(saved.current().KSIFRA, "");
                EXPECT_EQ(saved.current().BARKOD, "");
                EXPECT_EQ(saved.current().NAZIV, "HLEB");
                // The device keeps the old article under its number, without its code.
                const Bytes& slot = b.sim.device().memory().at(5);
                EXPECT_EQ(b.sim.device().articleName(5), "HLEB");
                EXPECT_FALSE(slot.empty());
            }
        }
    }
}

TEST(ReceiptConversation, Model1NeverGivesOutArticle704) {
    Register b(1);
    b.article(703, "8600000000703", "SIR", 50000, 1);
    b.sell({{"8600000000099", "JAJA", 1500, 1000, 1}});
    ASSERT_TRUE(fs::exists(b.archive() / "00017.1.bon"));
    EXPECT_EQ(b.sales(), std::vector<std::string>{"SALE 705 \"JAJA\" 1.000 x 15.00 = 15.00"});
}

TEST(ReceiptConversation, Model2RefusesAnArticleItDoesNotHoldAsDescribed) {
    Register b(2);
    b.sell({{kHleb.code, "HLEB", 4600, 1000, 2}});  // another price
    EXPECT_EQ(read(b.folder("IzKase") / "00017.opis"), "\r\nPokusana prodaja artikla koji se ne nalazi u bazi kase!\r\n");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
    EXPECT_TRUE(b.framesIn.empty());
    EXPECT_TRUE(b.app().Form1.Timer.enabled());
}

TEST(ReceiptConversation, ARefusedLineIsPutToTheOperator) {
    const char* command = "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.";
    const struct {
        int model;
        const char* text;
    } models[] = {{1, command}, {2, command}, {3, command}, {5, "Doslo je do greske prilikom prodaje. Izaberite neku opciju za nastavak rada."}};
    for (const auto& m : models) {
        for (int choice : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(m.model) + " choice " + std::to_string(choice));
            SimBench b(m.model);
            b.start();
            // Known locally, missing in the device: the sale is refused.
            b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax, false);
            if (m.model != 2) b.sim.device().memory().clear();
            b.op.answers = {choice};
            b.op.whileShown = [&] { b.sim.putArticle({5, "HLEB", 4500, 2, kHleb.code}); };  // the operator mends it
            b.drop("00017.bon", receipt({kHleb}));
            if (m.model != 2) {
                // Models 1, 3, 5 write the article first; take it away again before the sale.
                ASSERT_TRUE(b.runUntil([&] { return b.app().receipt.ReceiptSending == 1; }));
                b.sim.device().memory().clear();
            }
            b.run(3000);
            ASSERT_FALSE(b.op.shown.empty());
            EXPECT_EQ(b.op.shown[0].title, "Greska!");
            EXPECT_EQ(b.op.shown[0].text, m.text);
            EXPECT_EQ(b.op.shown[0].buttons, (std::vector<std::string>{"Nastavi", "Zaustavi", "Ponovi"}));
            const MainForm& f = b.app().Form1;
            if (choice == 3) {
                EXPECT_EQ(b.sim.journal().ofKind("receipt").size(), 1u);
                EXPECT_TRUE(f.Timer.enabled());
                continue;
            }
            EXPECT_EQ(read(b.folder("IzKase") / "00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
            EXPECT_EQ(b.app().receipt.ReceiptSending, 0) << "a later silence must not take a receipt branch";
            EXPECT_EQ(f.Timer.enabled(), choice == 1);
            EXPECT_EQ(f.Running, choice == 1 ? 1 : 0);
        }
    }
}

TEST(ReceiptConversation, PaperOutIsNoticedAndTheLineSentAgain) {
    for (int model : {1, 5}) {
        Register b(model);
        b.sim.command("paper-out");
        b.sell({kHleb});
        ASSERT_EQ(b.op.shown.size(), 1u);
        EXPECT_EQ(b.op.shown[0].text, "Namestite papir i pritisnite OK.");
        EXPECT_EQ(b.op.shown[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(fs::exists(b.archive() / "00017.1.bon"));
        EXPECT_EQ(b.sales().size(), 1u);
    }
}

// Paper out for a while with nobody to press OK: the dialog once, the line
// asked again after 1, 2, 4, 8 s, not refused in a loop; printed once the
// paper is back.
TEST(ReceiptConversation, PaperOutWithNobodyToAnswerWaitsInsteadOfLooping) {
    for (int model : {1, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.op.present = false;
        b.sim.command("paper-out on");
        b.drop("00017.bon", receipt({kHleb}));
        b.run(12000);
        EXPECT_EQ(b.op.shown.size(), 1u);
        EXPECT_LE(b.framesIn.size(), 8u) << "a handful of tries in 12 s";
        b.sim.command("paper-out off");
        b.run(15000);
        EXPECT_TRUE(fs::exists(b.archive() / "00017.1.bon"));
        EXPECT_EQ(b.sales().size(), 1u);
        EXPECT_EQ(b.op.shown.size(), 1u);
    }
}

// A device silent for a minute with nobody to answer the break: the receipt
// is not sent to the error folder nor the bridge stopped; its frame goes
// again further and further apart, and it prints once when the device is back.
TEST(ReceiptConversation, ASilentDeviceWithNobodyToAnswerIsWaitedFor) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.op.present = false;
        b.sim.command("silent 1000");
        b.drop("00017.bon", receipt({kHleb}));
        b.run(60000);
        const std::size_t tries = b.framesIn.size();
        EXPECT_LE(tries, 12u) << "a few tries a minute, not a loop";
        EXPECT_TRUE(b.op.shown.empty());
        EXPECT_TRUE(fs::is_empty(b.folder("IzKase")));
        b.sim.command("silent 0");
        b.run(60000);
        EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
        EXPECT_EQ(b.sales().size(), 1u);
        EXPECT_TRUE(b.app().Form1.Running);
        EXPECT_TRUE(b.op.shown.empty());
    }
}

TEST(ReceiptConversation, ALostFrameIsSentAgainUnchanged) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.sim.command("silent 1");  // the first frame of the receipt (on model 3 the header sent first)
        b.sell({kHleb}, 5000);
        ASSERT_GE(b.framesIn.size(), 2u);
        EXPECT_EQ(b.framesIn[0], b.framesIn[1]);
        EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
        EXPECT_EQ(b.sales().size(), 1u);
        EXPECT_TRUE(b.op.shown.empty());
    }
}

TEST(ReceiptConversation, ALostAnswerDoesNotPrintTwice) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.drop("00017.bon", receipt({kHleb, {kHleb.code, "HLEB", 4500, 1000, 2}}));
        // The device sells the first line, its answer is lost, the line comes again.
        ASSERT_TRUE(b.runUntil([&] { return b.sim.device().receipts().open() || b.app().receipt.Step >= 1; }));
        b.sim.command("drop-answer 1");
        b.run(8000);
        EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
        EXPECT_EQ(b.sales().size(), 2u);
        EXPECT_EQ(b.sim.counts().resends, 1);
    }
}

TEST(ReceiptConversation, SilenceToTheLimitAsksTheOperator) {
    for (int model : {1, 2}) {
        for (int choice : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(model) + " choice " + std::to_string(choice));
            Register b(model);
            b.sim.command("silent 4");
            b.op.answers = {choice};
            b.sell({kHleb}, 13000);
            ASSERT_EQ(b.op.shown.size(), 1u);
            EXPECT_EQ(b.op.shown[0].text, "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.");
            EXPECT_EQ(b.sim.counts().lost, 4) << "sent four times in all";
            b.run(3000);
            const MainForm& f = b.app().Form1;
            if (choice == 1) {
                // Taken as printed: archived, model 1 with receipt number 0.
                EXPECT_TRUE(fs::exists(b.archive() / (model == 1 ? "00017.0.bon" : "00017.bon")));
                EXPECT_EQ(b.app().receipt.ErrorText, "");
            } else if (choice == 2) {
                EXPECT_EQ(read(b.folder("IzKase") / "00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
                EXPECT_EQ(f.Running, 0);
            } else {
                EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
                EXPECT_EQ(b.sales().size(), 1u);
            }
        }
    }
}

TEST(ReceiptConversation, AnEndOfReceiptThatNeverComesIsPutToTheOperator) {
    Register b(5);
    b.sim.command("close-answer off");
    b.op.answers = {1};
    b.sell({kHleb}, 14000);
    ASSERT_EQ(b.op.shown.size(), 1u);
    EXPECT_EQ(b.op.shown[0].text, "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.");
    EXPECT_TRUE(fs::exists(b.archive() / "00017.0.bon"));
    EXPECT_EQ(b.sales().size(), 1u) << "nothing is resent while the end is awaited";
    EXPECT_EQ(b.app().receipt.ReceiptActive, 0);
    EXPECT_TRUE(b.app().Form1.Timer.enabled());
}

TEST(ReceiptConversation, ALostReceiptNumberIsAskedForAgain) {
    for (const int model : {1, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.sim.command("drop-code 28");  // the end of the receipt, with its number
        b.op.answers = {3};             // Ponovi
        b.sell({kHleb}, 14000);
        ASSERT_EQ(b.op.shown.size(), 1u);
        EXPECT_EQ(b.op.shown[0].text, "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.");
        EXPECT_TRUE(fs::exists(b.archive() / "00017.1.bon")) << "archived under the number asked for again";
        EXPECT_EQ(b.sim.journal().entries().size(), 1u) << "printed once";
        EXPECT_EQ(b.sim.counts().resends, 1) << "the closing payment went again unchanged";
        EXPECT_EQ(b.app().receipt.ReceiptActive, 0);
    }
}

TEST(ReceiptConversation, AnEndOfReceiptArrivingLateMovesNothing) {
    Register b(1);
    // The end of receipt the device sends, captured from the wire.
    Bytes end;
    const auto log = b.sim.log;
    b.sim.log = [&](const std::string& line) {
        if (line.rfind("-> AA ", 0) == 0 && line.substr(24, 2) == "1C") {
            std::istringstream hex(line.substr(3, line.find("   (") - 3));
            for (std::string h; hex >> h;) end.push_back(static_cast<std::uint8_t>(std::stoi(h, nullptr, 16)));
        }
        log(line);
    };
    b.sell({kHleb});
    ASSERT_TRUE(fs::exists(b.archive() / "00017.1.bon"));
    ASSERT_FALSE(end.empty());
    const std::size_t shown = b.op.shown.size();
    b.click([&](App& a) { a.link.receivedSerialChunk(end); });
    b.run(100);
    EXPECT_TRUE(fs::exists(b.archive() / "00017.1.bon")) << "the archived copy stays";
    EXPECT_EQ(b.op.shown.size(), shown) << "no dialog";
}

// The device answers frame `lateFrame` (counted from 1) 3.5 s late, after
// the bridge has resent it and the resend has been answered; then it loses
// the next frame to come in after the resend or after the late answer.
enum class Lose { AfterResend, AfterLateAnswer };
void answerLate(Register& b, int lateFrame, Lose lose) {
    auto frames = std::make_shared<int>(0);
    const auto log = b.sim.log;
    b.sim.log = [&b, log, frames, lateFrame, lose](const std::string& line) {
        log(line);
        if (line.rfind("<- ", 0) == 0 && ++*frames == lateFrame) b.sim.command("late 3500 1");
        const char* cue = lose == Lose::AfterResend ? "the same frame again" : ", late)";
        if (line.find(cue) != std::string::npos) b.sim.command("silent 1");
    };
}

const Line kHleb1{kHleb.code, "HLEB", 4500, 1000, 2};
const Line kHleb3{kHleb.code, "HLEB", 4500, 3000, 2};

TEST(ReceiptConversation, ALineLostAfterALateAnswerIsStillPrinted) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        answerLate(b, 2, Lose::AfterResend);  // the first sale; the second is lost
        b.sell({kHleb, kHleb1, kHleb3}, 15000);
        EXPECT_EQ(b.sim.counts().answersLate, 1);
        EXPECT_EQ(b.sim.counts().lost, 1);
        EXPECT_EQ(b.sales(), (std::vector<std::string>{"SALE 5 \"HLEB\" 2.000 x 45.00 = 90.00",
                                                       "SALE 5 \"HLEB\" 1.000 x 45.00 = 45.00",
                                                       "SALE 5 \"HLEB\" 3.000 x 45.00 = 135.00"}))
            << "the late answer of the first sale is not taken for the lost second one";
        EXPECT_TRUE(fs::exists(b.archive() / b.archivedName()));
        EXPECT_TRUE(b.op.shown.empty());
    }
}

TEST(ReceiptConversation, ALateEndOfReceiptIsNotTakenForTheNextReceiptsAnswer) {
    for (int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        answerLate(b, 3, Lose::AfterLateAnswer);  // the end of the first receipt: sign-on, sale, end
        b.drop("00017.bon", receipt({kHleb}));
        b.run(100);
        // Long enough to be under way when the late answer comes.
        b.drop("00018.bon", receipt(std::vector<Line>(12, kHleb1)));
        b.run(15000);
        EXPECT_EQ(b.sim.counts().answersLate, 1);
        EXPECT_EQ(b.sim.counts().lost, 1);
        const auto receipts = b.sim.journal().ofKind("receipt");
        ASSERT_EQ(receipts.size(), 2u);
        EXPECT_EQ(receipts[1].lines.size(), receipts[0].lines.size() + 11) << "every line of the second receipt printed";
        const bool numbered = model == 1 || model == 5;
        EXPECT_TRUE(fs::exists(b.archive() / (numbered ? "00017.1.bon" : "00017.bon")));
        EXPECT_TRUE(fs::exists(b.archive() / (numbered ? "00018.2.bon" : "00018.bon")));
        EXPECT_TRUE(b.op.shown.empty());
        EXPECT_TRUE(b.app().Form1.Timer.enabled());
    }
}

TEST(ReceiptConversation, Model3RefusedArticleWriteSentAgainWithTheNextSequenceByte) {
    SimBench b(3);
    b.start();
    // The table ends at 3000: the new article is written as 3001, which the
    // device refuses every time.
    b.article(3000, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.op.answers = {3, 1};
    b.drop("00017.bon", receipt({{"8600000000022", "MLEKO", 12000, 1000, 1}}));
    b.run(3000);
    ASSERT_EQ(b.op.shown.size(), 2u);
    EXPECT_EQ(b.op.shown[0].text, "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.");
    ASSERT_EQ(b.framesIn.size(), 3u);  // header, write, the write again
    // Two sequence numbers on, the rest unchanged, and taken as well formed.
    const auto seqOf = [](const std::string& hex) { return std::stoi(hex.substr(18, 2), nullptr, 16); };
    EXPECT_EQ(seqOf(b.framesIn[2]), seqOf(b.framesIn[1]) + 2);
    EXPECT_EQ(b.framesIn[2].substr(21, 150), b.framesIn[1].substr(21, 150));
    EXPECT_EQ(b.sim.counts().rejected, 0);
    EXPECT_EQ(read(b.folder("IzKase") / "00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
    EXPECT_EQ(b.app().receipt.ReceiptSending, 0);
}

TEST(ReceiptConversation, DrawerFile) {
    for (int model : {1, 5}) {
        SCOPED_TRACE(model);
        Register b(model);
        b.drop("OF.sys", "", "UKasu");
        b.run(1000);
        EXPECT_TRUE(fs::exists(b.archive() / "OF.sys"));
        EXPECT_EQ(b.sim.journal().ofKind("drawer").size(), 1u);
        EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
        EXPECT_TRUE(b.app().Form1.Timer.enabled());
    }
    // Silent: not opened twice; after the usual wait the operator decides.
    Register b(1);
    b.sim.command("silent 1");
    b.op.answers = {1};
    b.drop("OF.sys", "", "UKasu");
    b.run(13000);
    ASSERT_EQ(b.op.shown.size(), 1u);
    EXPECT_EQ(b.framesIn.size(), 1u);
    EXPECT_EQ(read(b.folder("IzKase") / "OF.sys.opis"), "\r\nGreska prilikom izvrsavanja komande!\r\n");
    EXPECT_TRUE(b.app().Form1.Timer.enabled());
}

TEST(ReceiptConversation, TwoAnswersInOneChunkAreBothTaken) {
    Register b(5);
    b.sim.command("close-answer off");
    b.drop("00017.bon", receipt({kHleb}));
    // Hold the closing payment's answer and deliver it with the end of the
    // receipt in one chunk.
    ASSERT_TRUE(b.runUntil([&] { return b.app().receipt.ReceiptLines[b.app().receipt.Step].lineType == -1; }));
    b.sim.command("drop-answer 1");
    b.run(1);
    const auto seq = static_cast<std::uint8_t>(SenderProbe::FrameSeq(b.app().sender));
    Bytes chunk = sim::longFrame(1, 0x11, {0x12, 0x34, 0x56}, seq, 0x1F, {0, 0});
    const Bytes end = sim::longFrame(1, 0x11, {0x12, 0x34, 0x56}, seq, 0x1C, {0, 0, 0, 0, 0x01, 0x2C});
    chunk.insert(chunk.end(), end.begin(), end.end());
    b.app().entry([&] { b.app().link.receivedSerialChunk(chunk); });
    EXPECT_TRUE(fs::exists(b.archive() / "00017.300.bon"));
    EXPECT_EQ(b.app().receipt.ReceiptActive, 0);
}

}  // namespace
}  // namespace kestora::test
