// The fiscal printer against the simulated printer on the virtual clock:
// receipts over both links, the article bookkeeping, the status states,
// error answers and their choices, command files and reports.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// MLEKO is in neither memory at the start, so selling it makes the printer create the article.
const Line kMleko{"8600000000028", "MLEKO", 12999, 1000, 1};

// The printer bridge with bread known to the printer and the local table,
// over the serial line or over TCP.
struct Printer : SimBench {
    // With tcp set, the working config switches the connection to TCP on the loopback address;
    // otherwise the default serial link is used.
    explicit Printer(bool tcp = false) : SimBench(4) {
        if (tcp) writeWorkingConfig("Konekcija=1\nIP=127.0.0.1\n", 4);
    }
    // Activated (the local table is read then), with bread in both memories.
    void begin() {
        start();
        // Bread sits under number 5, so the next article the printer creates in these tests is 6.
        article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    }
    // Started: the status request at Start is answered idle.
    void started() {
        begin();
        // The first status answer is idle, so the watcher timer comes on within 1000 ms of virtual
        // time.
        ASSERT_TRUE(runUntil([&] { return app().Form1.Timer.enabled(); }, 1000));
    }
    // Frames of this command code the printer has taken.
    int frames(std::uint8_t code) const {
        // The code is written as two uppercase hex digits, e.g. 0x0D becomes "0D". It is matched
        // at offset 21 only in frames longer than 23 characters that begin with "AA".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", code);
        int n = 0;
        for (const std::string& f : framesIn)
            if (f.size() > 23 && f.compare(21, 2, hex) == 0 && f.compare(0, 2, "AA") == 0) ++n;
        return n;
    }
    // Counts whole receipts in the simulator's journal, not frames, so a resent line does not
    // count twice.
    std::size_t printed() const { return sim.journal().ofKind("receipt").size(); }
    bool archived(const std::string& name) const { return fs::exists(archive() / name); }
    // Dialogs the operator was shown, by title.
    std::vector<Shown> dialogs() const {
        std::vector<Shown> out;
        for (const Shown& s : op.shown)
            if (s.kind == "dialog") out.push_back(s);
        return out;
    }
};

}  // namespace

TEST(Printer, AReceiptIsPrintedOnceAndArchivedUnderItsNumberOverBothLinks) {
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP" : "serial");
        Printer b(tcp);
        b.started();
        EXPECT_EQ(tcp ? b.loop.opened.size() : 1u, tcp ? 0u : 1u);
        b.drop("00017.bon", receipt({kHleb, kMleko}));
        // The archived name carries ".1", which plain archiving without that number does not.
        ASSERT_TRUE(b.runUntil([&] { return b.archived("00017.1.bon"); }));
        // Three more seconds must pass without a second print, which proves the watcher does not
        // take the file again.
        b.run(3000);  // the watcher goes on and finds nothing more
        EXPECT_EQ(b.printed(), 1u);
        EXPECT_FALSE(fs::exists(b.folder("Bon") / "00017.bon"));
        EXPECT_TRUE(b.app().receipt.BonFileName.empty()) << "an archived receipt is forgotten";
        EXPECT_TRUE(b.app().Form1.Timer.enabled());
        EXPECT_EQ(b.app().receipt.ReceiptActive, 0);
        EXPECT_EQ(b.app().printer.OperatorLoggedIn, 1);
        // MLEKO was new: the printer created it and the local table follows.
        ASSERT_TRUE(b.app().setArtikli.findCandidate(kMleko.code));
        EXPECT_EQ(b.app().setArtikli.current().SIFRA, 6);
        EXPECT_TRUE(b.dialogs().empty());
    }
}

// A sale answer is fed in by hand. Whatever the flags, the receipt step moves from 1 to 2; only
// the flags decide how record 6 in the local table changes.
TEST(Printer, SaleAnswersKeepTheLocalTableInStep) {
    struct Case {
        const char* what;
        int flags;
        bool known;  // the line's article number is in the local table
        std::optional<double> price;  // the local record's price afterwards; nullopt: no record 6
    };
    const Case cases[] = {
        {"0x07: a new record under the printer's number", 0x07, false, 1.5},
        {"0x02: the known record takes the new price", 0x02, true, 1.5},
        {"0x02 with no record of that number: nothing", 0x02, false, std::nullopt},
        {"0x05: nothing", 0x05, true, 1.0},
        {"0x01: nothing", 0x01, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is a plain Bench with no simulator answering, so the only answer the app sees is
        // the one built below.
        Bench b;
        b.writeWorkingConfig("", 4);
        b.activate();
        App& a = b.app();
        a.setArtikli.append({"1", 1, "1", "A", 1.0, 1});
        if (c.known) a.setArtikli.append({"X", 6, "X", "NOVI", 1.0, 1});
        a.artikli.save();
        racun& line = a.receipt.line(1);
        line = {};
        line.lineType = 200;
        line.articleNumber = 6;
        line.code = line.barcode = "X";
        line.name = "NOVI";
        line.price = 1.5;
        line.taxGroup = 1;
        a.receipt.Step = 1;
        a.receipt.ReceiptSending = a.receipt.ReceiptActive = 1;
        // The data block has 16 bytes, and only bytes 0, 1, 6, 7 and 15 are set.
        Bytes d(16, 0);
        d[0] = 0xFF;
        d[1] = 2;
        d[6] = 3;  // echoed: sale
        d[7] = 6;  // article 6
        d[15] = static_cast<std::uint8_t>(c.flags);
        Bytes answer{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x09, 0x22, 16};
        for (std::uint8_t x : d) answer.push_back(x);
        for (std::uint8_t x : {0x00, 0x00, 0x0D}) answer.push_back(x);
        // The bytes are handed in as if they had come over the serial line, and the step is
        // checked right after.
        b.click([&](App& x) { x.link.receivedSerialChunk(answer); });
        EXPECT_EQ(a.receipt.Step, 2);
        if (!c.price) {
            EXPECT_FALSE(a.setArtikli.findKey(6));
            continue;
        }
        ASSERT_TRUE(a.setArtikli.findKey(6));
        EXPECT_EQ(a.setArtikli.current().CENA, c.price);
        // Saved: a fresh table read from artikli.dat agrees.
        ArticleTable saved;
        saved.load(b.dir.path / "artikli.dat");
        ASSERT_TRUE(saved.findKey(6));
        EXPECT_EQ(saved.current().CENA, c.price);
    }
}

// Making the login fail puts the three-way choice to the operator. Choice 1 archives the file
// under its plain name with nothing printed. Choice 2 moves it to IzKase with a .opis note. Choice
// 3 tries again and prints once.
TEST(Printer, ARefusedReceiptCommandIsPutToTheOperator) {
    struct Case {
        int choice;
        const char* archivedAs;  // nullptr: not archived
        bool inErrors;
        bool printedOnce;
    };
    const Case cases[] = {{1, "00017.bon", false, false}, {2, nullptr, true, false}, {3, "00017.1.bon", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Printer b;
        b.started();
        b.sim.command("error-word 1024");  // the receipt's first command, the login, fails
        b.op.answers = {c.choice};
        b.drop("00017.bon", receipt({kHleb}));
        // Once the dialog shows, 15 s more lets the chosen path finish before the folders are
        // checked.
        ASSERT_TRUE(b.runUntil([&] { return !b.dialogs().empty(); }));
        b.run(15000);
        const auto shown = b.dialogs();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Greska!");
        EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Nastavi", "Zaustavi", "Ponovi"}));
        EXPECT_EQ(shown[0].text.rfind("Doslo je do greske prilikom prodaje", 0), 0u);
        if (c.archivedAs) {
            EXPECT_TRUE(b.archived(c.archivedAs));
        }
        EXPECT_EQ(fs::exists(b.folder("IzKase") / "00017.err"), c.inErrors);
        if (c.inErrors) {
            EXPECT_EQ(read(b.folder("IzKase") / "00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
        }
        EXPECT_EQ(b.printed(), c.printedOnce ? 1u : 0u);
        EXPECT_FALSE(fs::exists(b.folder("Bon") / "00017.bon")) << "the file is never taken again";
    }
}

// State 2 is an open receipt left on the printer. Choice 1 closes it (a receipt in the journal),
// choice 2 voids it, and choice 3 leaves it alone and keeps the watcher off.
TEST(Printer, AnOpenReceiptFoundAtStartIsPutToTheOperator) {
    struct Case {
        int choice;
        const char* journal;  // what the printer did with the open receipt
    };
    for (const Case& c : {Case{1, "receipt"}, Case{2, "voided"}, Case{3, ""}}) {
        SCOPED_TRACE(c.choice);
        Printer b;
        b.sim.command("state 2");
        b.op.answers = {c.choice};
        b.begin();
        b.run(5000);
        const auto shown = b.dialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Stampac je u statusu prodaje. Izaberite neku opciju za nastavak rada.");
        EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje"}));
        EXPECT_EQ(shown[0].cautious, 3) << "without an operator the open receipt is left alone";
        if (*c.journal) {
            EXPECT_EQ(b.sim.journal().ofKind(c.journal).size(), 1u);
            EXPECT_TRUE(b.app().Form1.Timer.enabled()) << "the status after the closing finds the printer idle";
        } else {
            EXPECT_TRUE(b.sim.journal().entries().empty());
            EXPECT_FALSE(b.app().Form1.Timer.enabled());
        }
    }
}

// 0x0D frames count status requests and 0x0B frames count closings. The 8000 ms budget allows for
// the 5000 ms pause.
TEST(Printer, StatusStatesDecideWhatFollows) {
    struct Case {
        const char* what;
        int state;
        int pause;       // the pause before the next status request (0: none)
        int statuses;    // status requests until the printer is idle
        int closings;    // end-of-receipt frames
    };
    const Case cases[] = {
        {"10: asked again after 5 s", 10, 5000, 2, 0},
        {"21: asked again after 5 s", 21, 5000, 2, 0},
        {"70: asked again at once", 70, 0, 2, 0},
        {"3: the receipt being paid is closed, then asked again", 3, 0, 2, 1},
        {"4: the paid receipt is closed, then asked again", 4, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printer b;
        b.sim.command("state " + std::to_string(c.state));
        b.begin();
        ASSERT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 8000));
        EXPECT_EQ(b.frames(0x0D), c.statuses);
        EXPECT_EQ(b.frames(0x0B), c.closings);
        // Only a 5000 ms pause is looked for; in the other cases, finding none shows the status
        // was asked for again without that wait.
        EXPECT_EQ(b.clock.pauses.end() != std::find(b.clock.pauses.begin(), b.clock.pauses.end(), 5000), c.pause == 5000);
    }
}

// Two payments are given so the printer sits in state 3 after the first one; the fault is set
// between the first and second payment frames.
TEST(Printer, AnErrorWhileThePrinterIsBeingPaidClosesAndArchivesTheReceiptOnce) {
    Printer b;
    b.sim.command("latency 20");  // the printer thinks between answers: the fault goes in between
    b.started();
    b.drop("00017.bon", receipt({kHleb}, {{2, 5000}, {0, 4000}}));
    // The first payment leaves the printer in state 3; the second fails there.
    ASSERT_TRUE(b.runUntil([&] { return b.frames(0x09) == 1; })) << read(b.folder("IzKase") / "00017.opis");
    b.sim.command("error-word 4194304");
    ASSERT_TRUE(b.runUntil([&] { return b.archived("00017.1.bon"); }));
    b.run(5000);
    EXPECT_TRUE(b.dialogs().empty()) << "the printer's receipt is closed without a dialog";
    EXPECT_EQ(b.printed(), 1u);
    EXPECT_TRUE(b.app().Form1.Timer.enabled());
}

// The closing has gone out, so the receipt is printed. Either choice archives it without the
// number the failed status would have brought. Only choice 1 turns the watcher back on.
TEST(Printer, AReceiptWhoseStatusFailsAfterTheClosingIsArchivedNotPrintedAgain) {
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        Printer b;
        b.sim.command("latency 20");
        b.started();
        b.op.answers = {choice};
        b.drop("00017.bon", receipt({kHleb}));
        ASSERT_TRUE(b.runUntil([&] { return b.frames(0x0B) == 1; }));
        b.sim.command("error-word 1");  // the status request after the closing fails
        ASSERT_TRUE(b.runUntil([&] { return !b.dialogs().empty(); }));
        b.run(10000);
        EXPECT_EQ(b.dialogs()[0].text.rfind("Doslo je do greske ", 0), 0u);
        EXPECT_TRUE(b.archived("00017.bon")) << "printed: archived, without the number the status did not bring";
        EXPECT_FALSE(fs::exists(b.folder("IzKase") / "00017.err"));
        EXPECT_EQ(b.printed(), 1u);
        EXPECT_EQ(b.app().Form1.Timer.enabled(), choice == 1);
    }
}

// Bread's code sold under a new name makes one 0x13 write, which puts article 5 back as the local
// table has it. The sale then goes under 6, and the old local record loses its code and barcode.
TEST(Printer, AnArticleRenamedAtThePointOfSaleIsRewrittenThenSoldUnderANewNumber) {
    Printer b;
    b.started();
    b.drop("00017.bon", receipt({{kHleb.code, "HLEB CRNI", 4500, 1000, 2}}));
    ASSERT_TRUE(b.runUntil([&] { return b.archived("00017.1.bon"); }));
    EXPECT_EQ(b.frames(0x13), 1) << "article 5 written again as the local table has it";
    EXPECT_EQ(b.sim.device().articleName(5), "HLEB");
    EXPECT_EQ(b.sim.device().articleName(6), "HLEB CRNI");
    ArticleTable& t = b.app().setArtikli;
    ASSERT_TRUE(t.findKey(5));
    EXPECT_EQ(t.current().KSIFRA, "") << "the old record keeps no code";
    EXPECT_EQ(t.current().BARKOD, "");
    ASSERT_TRUE(t.findKey(6));
    EXPECT_EQ(t.current().KSIFRA, kHleb.code);
    EXPECT_EQ(t.current().NAZIV, "HLEB CRNI");
    EXPECT_EQ(b.printed(), 1u);
}

// Both free-text states get one 0x06 frame; only state 30 gets a 0x05 frame before it.
TEST(Printer, AFreeTextLeftOpenOnThePrinterIsFinishedAtStart) {
    for (int state : {30, 31}) {
        SCOPED_TRACE(state);
        Printer b;
        b.sim.command("state " + std::to_string(state));
        b.begin();
        ASSERT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 5000));
        EXPECT_EQ(b.frames(0x05), state == 30 ? 1 : 0) << "state 30 prints one blank line first";
        EXPECT_EQ(b.frames(0x06), 1);
        EXPECT_TRUE(b.dialogs().empty()) << "no file of its own, nothing to move";
    }
}

// Answer 1 sends the file to the error folder, where it is named PD.err rather than PD1.err, and
// keeps the bridge running. Answer 2 leaves PD1.sys in UKasu and stops the bridge. In both cases
// the command file is no longer active.
TEST(Printer, ARefusedCommandFileIsPutToTheOperator) {
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer == 1 ? "U redu: to the error folder" : "Otkaz: the bridge stops, the file stays");
        Printer b;
        b.started();
        b.sim.command("error-word 256");
        b.op.answers = {answer};
        b.drop("PD1.sys", "Dobar dan\r\n", "UKasu");
        ASSERT_TRUE(b.runUntil([&] { return !b.dialogs().empty(); }));
        b.run(1000);
        const Shown d = b.dialogs()[0];
        EXPECT_EQ(d.title, "Greska!");
        EXPECT_EQ(d.text, "Doslo je do greske prilikom izvrsenja komande(29) / Pogresna komanda(8)");
        EXPECT_EQ(d.buttons, (std::vector<std::string>{"U redu", "Otkaz"}));
        EXPECT_EQ(fs::exists(b.folder("IzKase") / "PD.err"), answer == 1);
        EXPECT_EQ(fs::exists(b.folder("UKasu") / "PD1.sys"), answer == 2);
        EXPECT_EQ(b.app().Form1.Timer.enabled(), answer == 1);
        EXPECT_EQ(b.app().Form1.Running, answer == 1 ? 1 : 0);
        EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
    }
}

// Four unanswered status requests after the closing stop the bridge. The printed receipt is
// already archived, so pressing Start again does not print it a second time.
TEST(Printer, AStatusLostAfterTheClosingStopsTheBridgeWithTheReceiptArchived) {
    Printer b;
    b.sim.command("latency 20");
    b.started();
    b.drop("00017.bon", receipt({kHleb}));
    ASSERT_TRUE(b.runUntil([&] { return b.frames(0x0B) == 1; }));
    b.sim.command("silent 4");  // the status request after the closing, and its resends
    b.run(14000);
    EXPECT_EQ(b.app().Form1.Running, 0);
    EXPECT_TRUE(b.archived("00017.bon"));
    b.click([](App& a) { a.Form1.BtnStartClick(); });
    b.run(3000);
    EXPECT_EQ(b.printed(), 1u) << "started again, the printed receipt is not printed twice";
}

TEST(Printer, AFailedStatusIsAskedAgainOrEndsTheReportThatWaitedForIt) {
    {
        SCOPED_TRACE("Ponovi at Start asks for the status again");
        Printer b;
        b.sim.command("error-word 1");
        b.op.answers = {3};
        b.begin();
        ASSERT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 5000));
        // With choice 3 (Ponovi) after the failed first status, exactly one more status request
        // goes out before the watcher starts.
        EXPECT_EQ(b.frames(0x0D), 2);
    }
    {
        SCOPED_TRACE("Nastavi after a report's status: the next receipt is printed");
        Printer b;
        b.sim.command("latency 20");
        b.started();
        b.op.answers = {1};
        b.click([](App& a) { a.reports.order(1, "0", "0", false, true); });
        // The 0x08 frame marks the report, so the status fault is set only after the report has
        // been sent.
        ASSERT_TRUE(b.runUntil([&] { return b.frames(0x08) == 1; }));
        b.sim.command("error-word 1");  // the status request after the report
        ASSERT_TRUE(b.runUntil([&] { return !b.dialogs().empty(); }, 20000));
        b.drop("00017.bon", receipt({kHleb}));
        ASSERT_TRUE(b.runUntil([&] { return b.archived("00017.1.bon"); }, 20000));
        EXPECT_EQ(b.printed(), 1u);
    }
}

// With no paper, the second payment and the closing are refused. The test requires one closing
// frame and one dialog, and choice 2 sends the file to IzKase.
TEST(Printer, AClosingRefusedForLackOfPaperIsPutToTheOperatorOnce) {
    Printer b;
    b.sim.command("latency 20");
    b.started();
    b.op.answers = {2};
    b.drop("00017.bon", receipt({kHleb}, {{2, 5000}, {0, 4000}}));
    ASSERT_TRUE(b.runUntil([&] { return b.frames(0x09) == 1; }));
    b.sim.command("paper-out on");  // the second payment and every closing are refused
    b.run(5000);
    EXPECT_EQ(b.frames(0x0B), 1) << "closed once, not again and again";
    ASSERT_EQ(b.dialogs().size(), 1u);
    EXPECT_EQ(b.dialogs()[0].buttons, (std::vector<std::string>{"Nastavi", "Zaustavi", "Ponovi"}));
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
}

// A sale refused for paper with nobody to decide: never skipped. A short
// outage: the sale goes again and the receipt prints whole. A lasting one:
// the receipt is voided and its file goes to the error folder.
TEST(Printer, ASaleRefusedWithNobodyToDecideIsNeverSkipped) {
    // Even with nobody present, the dialog is recorded once. The outage length decides the rest:
    // after 4000 ms the sales go again, while after 60000 ms the receipt is voided.
    for (const bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "lasting" : "short");
        Printer b;
        b.sim.command("latency 20");
        b.started();
        b.op.present = false;
        b.sim.command("paper-out on");
        b.drop("00017.bon", receipt({kHleb, kMleko}));
        b.run(lasting ? 60000 : 4000);
        EXPECT_EQ(b.dialogs().size(), 1u) << "shown once";
        b.sim.command("paper-out off");
        b.run(20000);
        if (!lasting) {
            EXPECT_TRUE(b.archived("00017.1.bon"));
            ASSERT_EQ(b.printed(), 1u);
            const auto printed = b.sim.journal().ofKind("receipt");
            // Each SALE line appears once in the printed receipt, so a refused sale was sent again
            // rather than skipped or doubled.
            EXPECT_EQ(std::count_if(printed[0].lines.begin(), printed[0].lines.end(),
                                    [](const std::string& l) { return l.rfind("SALE", 0) == 0; }),
                      2)
                << "both sales, each once";
        } else {
            EXPECT_EQ(b.printed(), 0u);
            EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
            EXPECT_NE(read(b.folder("IzKase") / "00017.opis").find("Nema papira"), std::string::npos) << "and why";
        }
        EXPECT_TRUE(b.app().Form1.Timer.enabled()) << "the next receipt is taken";
    }
}

// Refused in the middle, with the receipt open on the printer and nobody to
// decide: voided once the refusal has lasted, and its file goes to the
// error folder saying so.
TEST(Printer, AnOpenReceiptRefusedWithNobodyToDecideIsVoided) {
    Printer b;
    b.sim.command("latency 20");
    b.started();
    b.op.present = false;
    b.drop("00017.bon", receipt({kHleb, kMleko}));
    // The first 0x03 frame is awaited so the paper runs out while the receipt is already open on
    // the printer.
    ASSERT_TRUE(b.runUntil([&] { return b.frames(0x03) == 1; }));
    b.sim.command("paper-out on");
    b.run(60000);
    b.sim.command("paper-out off");  // the void, refused too while there is no paper, goes through
    b.run(20000);
    EXPECT_EQ(b.printed(), 0u);
    EXPECT_EQ(b.dialogs().size(), 1u);
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
    // The .opis note must say the receipt was voided ("storniran").
    EXPECT_NE(read(b.folder("IzKase") / "00017.opis").find("storniran"), std::string::npos);
    EXPECT_TRUE(b.app().Form1.Timer.enabled()) << "the next receipt is taken";
}

// The printer silent at Start with nobody to answer: the status request
// goes again further apart instead of being given up (which stops the
// bridge); the printer's idle answer, when it comes, starts the watcher.
TEST(Printer, ASilentPrinterAtStartWithNobodyToAnswerIsWaitedFor) {
    Printer b;
    b.op.present = false;
    // 1000 silences last through the whole minute. With an operator present, four silences stop
    // the bridge within 13 s.
    b.sim.command("silent 1000");
    b.begin();
    b.run(60000);
    EXPECT_TRUE(b.dialogs().empty());
    EXPECT_TRUE(b.app().Form1.Running);
    // At most eight status requests in 60 s shows the requests spreading further apart while the
    // bridge keeps running.
    EXPECT_LE(b.frames(0x0D), 8);
    b.sim.command("silent 0");
    EXPECT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 60000));
}

TEST(Printer, AFreeTextOfThreeLinesRunsFromStartToEnd) {
    Printer b;
    b.started();
    // Earlier pauses are cleared so only the free text's pauses are counted.
    b.clock.pauses.clear();
    b.drop("FT.sys", "Prvi red\r\nDrugi red\r\nTreci red\r\n", "UKasu");
    ASSERT_TRUE(b.runUntil([&] { return b.archived("FT.sys") && b.app().Form1.Timer.enabled(); }, 8000));
    const auto text = b.sim.journal().ofKind("free-text");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].lines, (std::vector<std::string>{"Prvi red", "Drugi red", "Treci red"}));
    EXPECT_EQ(std::count(b.clock.pauses.begin(), b.clock.pauses.end(), 100), 2) << "lines 2 and 3, 100 ms apart";
    EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
}

TEST(Printer, TheReportByArticlesFromACommandFileClearsTheTotalsOnce) {
    for (const char* file : {"AI.sys", "AIB.sys"}) {
        SCOPED_TRACE(file);
        Printer b;
        b.started();
        b.drop(file, "1\r\n60000\r\n", "UKasu");
        ASSERT_TRUE(b.runUntil([&] { return b.archived(file) && b.app().Form1.Timer.enabled(); }, 30000));
        b.run(10000);
        EXPECT_EQ(b.sim.journal().ofKind("report").size(), 1u);
        // Each file gives one report, but only AI.sys clears the totals; both must end with no
        // command file active and no clearing pending.
        EXPECT_EQ(b.sim.journal().ofKind("clear-totals").size(), std::string(file) == "AI.sys" ? 1u : 0u);
        EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
        EXPECT_EQ(b.app().reports.ClearTotalsPending, 0);
    }
}

TEST(Printer, AReportFromTheWindowWaitsTenSecondsThenAsksForTheStatus) {
    Printer b;
    b.started();
    // The watcher is turned off first, so the timer coming back on marks the status that follows
    // the report.
    b.app().Form1.Timer.setEnabled(false);
    b.clock.pauses.clear();
    b.click([](App& a) { a.reports.order(0, "0", "0", false, true); });
    ASSERT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 30000));
    EXPECT_EQ(b.sim.journal().ofKind("report").size(), 1u);
    ASSERT_FALSE(b.clock.pauses.empty());
    // The first pause after the order is the 10000 ms wait before the status request.
    EXPECT_EQ(b.clock.pauses.front(), 10000);
    EXPECT_EQ(b.app().reports.ReportPending, 0);
}

TEST(Printer, SilencesEndWithTheOperatorOrAStoppedBridge) {
    {
        SCOPED_TRACE("the status request at Start: four times, then the bridge stops");
        Printer b;
        b.sim.command("silent 4");
        b.begin();
        b.run(13000);
        // Four status requests go unanswered, one communication dialog is shown, and the bridge
        // stops.
        EXPECT_EQ(b.frames(0x0D), 4);
        ASSERT_EQ(b.dialogs().size(), 1u);
        EXPECT_EQ(b.dialogs()[0].text, "Doslo je do greske u komunikaciji!");
        EXPECT_EQ(b.app().Form1.Running, 0);
    }
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "a receipt frame over TCP" : "a receipt frame over the serial line");
        Printer b(tcp);
        b.started();
        b.sim.command("silent 4");
        b.op.answers = {2};
        b.drop("00017.bon", receipt({kHleb}));
        b.run(14000);
        // The login goes out four times: the first send and three resends. Choice 2 then moves the
        // receipt to IzKase and leaves the reports button enabled.
        EXPECT_EQ(b.frames(0x01), 4) << "the login, three times resent";
        ASSERT_EQ(b.dialogs().size(), 1u);
        EXPECT_EQ(b.dialogs()[0].text, "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.");
        EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
        EXPECT_TRUE(b.app().Form1.BtnIzvestaji.enabled);
    }
}

}  // namespace kestora::test
