// The articles window's operations on the simulated printer, on the
// virtual clock: read the memory, write the table, write all and delete
// the rest, empty the memory, set the clock, and the printer's refusal.
#include <gtest/gtest.h>

#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Gives every test a fresh bench built with the same argument, so no printer memory, table or
// dialog carries over from one test to the next.
struct Articles : ArticleWindowBench {
    Articles() : ArticleWindowBench(4) {}
};

}  // namespace

TEST(PrinterArticles, ReadingFillsTheTableFromThePrintersMemory) {
    Articles b;
    // The simulated printer keeps prices in hundredths, so the 4500 here is read back into the
    // table as 45.0.
    b.sim.putArticle({7, "HLEB", 4500, 2, "8600000000011"});
    // The barcode has 14 digits, so the read has to cut it down to fit the 13-digit code column
    // checked below.
    b.sim.putArticle({9, "MLEKO 2,8% 1L DUGACKO IME", 10000, 1, "12345678901234"});
    // A stale row (number 1, STARI) is put in first, so the read can be shown to replace the table
    // rather than add to it.
    b.app().setArtikli.append({"x", 1, "x", "STARI", 1.0, 1});
    b.press(&ArtForm::BtnKasaReadClick);
    // Checked straight after the press and before done(), while the read is still running.
    EXPECT_FALSE(b.app().frmArt.BtnPromeni.enabled) << "the buttons wait while it runs";
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.numbers(), (std::vector<int>{7, 9})) << "the old table is replaced";
    ArticleTable& t = b.app().setArtikli;
    ASSERT_TRUE(t.findKey(9));
    EXPECT_EQ(t.current().NAZIV, "MLEKO 2,8% 1L DUGACKO IME");
    // 10000 hundredths from the printer becomes 100.0 in the table.
    EXPECT_EQ(t.current().CENA, 100.0);
    EXPECT_EQ(t.current().PORESKA_GRUPA, 1);
    // "12345678901234" keeps its last 13 digits: "2345678901234".
    EXPECT_EQ(t.current().KSIFRA, "2345678901234") << "the last 13 digits";
    EXPECT_EQ(t.current().BARKOD, t.current().KSIFRA);
    // The counter label is cleared once the read ends.
    EXPECT_EQ(b.app().frmArt.LblCount.caption, "");
}

// Two records go out as three article-write frames: 7, 9, then 9 again. The mode flag must be back
// at 0 afterwards.
TEST(PrinterArticles, WritingTheTableSendsTheLastRecordTwice) {
    Articles b;
    b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
    b.app().setArtikli.append({"9", 9, "9", "MLEKO", 100.0, 1});
    b.press(&ArtForm::BtnKasaWriteClick);
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.sim.device().articleName(7), "HLEB");
    EXPECT_EQ(b.sim.device().articleName(9), "MLEKO");
    int writes = 0;
    // Two characters at offset 21 hold the command code, as Printer::frames in the printer tests
    // reads it. Here there is no "AA" prefix check, so every taken frame is scanned.
    for (const std::string& f : b.framesIn) writes += f.compare(21, 2, "13") == 0;
    EXPECT_EQ(writes, 3) << "7, 9 and 9 again";
    EXPECT_EQ(b.app().articleMemory.state.ArtWriteMode, 0);
}

// 12 and 60000 are on the printer but not in the table, so writing all must delete them. The
// 600000 budget gives the pass room to reach numbers as high as 60000.
TEST(PrinterArticles, WritingAllDeletesEveryOtherNumber) {
    Articles b;
    b.sim.putArticle({12, "STARI", 100, 1, ""});
    b.sim.putArticle({60000, "POSLEDNJI", 100, 1, ""});
    b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
    b.app().setArtikli.append({"9", 9, "9", "MLEKO", 100.0, 1});
    b.press(&ArtForm::BtnKWriteAllClick);
    ASSERT_TRUE(b.done(600000));
    EXPECT_EQ(b.sim.device().articleName(7), "HLEB");
    EXPECT_EQ(b.sim.device().articleName(9), "MLEKO");
    EXPECT_EQ(b.sim.device().articleName(12), "");
    EXPECT_EQ(b.sim.device().articleName(60000), "");
    EXPECT_EQ(b.app().articleMemory.state.ArtWriteAllMode, 0);
    // FillEmpty has to be cleared along with the write-all flag, or a later operation would find
    // it still set.
    EXPECT_EQ(b.app().articleMemory.state.FillEmpty, 0);
    EXPECT_EQ(b.numbers(), (std::vector<int>{7, 9}));
}

// The printer loses article 7, and the local table shrinks to one record numbered 1 that keeps the
// first row's name and has a price of 0.
TEST(PrinterArticles, EmptyingLeavesOneRecordWithTheFirstName) {
    Articles b;
    b.sim.putArticle({7, "HLEB", 4500, 2, ""});
    b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
    b.app().setArtikli.append({"9", 9, "9", "MLEKO", 100.0, 1});
    b.press(&ArtForm::BtnKEmptyClick);
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.sim.device().articleName(7), "");
    ASSERT_EQ(b.numbers(), (std::vector<int>{1}));
    EXPECT_EQ(b.app().setArtikli.current().NAZIV, "HLEB");
    EXPECT_EQ(b.app().setArtikli.current().CENA, 0.0);
}

// Both write paths skip a record with no price (5) or no tax group (8). They still send the good
// one (7), and they list the skipped ones in a message, each on its own line after a \r.
TEST(PrinterArticles, ARecordWithoutPriceOrTaxGroupIsPassedOverAndNamed) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "write all" : "write the table");
        Articles b;
        ArticleTable& t = b.app().setArtikli;
        t.append({"5", 5, "5", "BEZ CENE", std::nullopt, 1});
        t.append({"7", 7, "7", "HLEB", 45.0, 2});
        t.append({"8", 8, "8", "BEZ POREZA", 1.0, std::nullopt});
        b.press(all ? &ArtForm::BtnKWriteAllClick : &ArtForm::BtnKasaWriteClick);
        ASSERT_TRUE(b.done(600000));
        EXPECT_EQ(b.sim.device().articleName(7), "HLEB");
        EXPECT_EQ(b.sim.device().articleName(5), "");
        EXPECT_EQ(b.sim.device().articleName(8), "");
        ASSERT_FALSE(b.op.shown.empty());
        EXPECT_EQ(b.op.shown.back().text,
                  "Artikli bez broja, cene ili poreske grupe nisu upisani:\r5 BEZ CENE\r8 BEZ POREZA");
    }
}

// The message is checked before any virtual time runs, so it must appear during the press itself.
// The 500 ms run afterwards shows that no frame goes out and no write mode is left on.
TEST(PrinterArticles, ATableOfOnlyUnwritableRecordsIsNamedAndSendsNothing) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "write all" : "write the table");
        Articles b;
        b.app().setArtikli.append({"5", 5, "5", "BEZ CENE", std::nullopt, 1});
        const std::size_t framesBefore = b.framesIn.size();
        b.press(all ? &ArtForm::BtnKWriteAllClick : &ArtForm::BtnKasaWriteClick);
        EXPECT_TRUE(b.app().frmArt.BtnKasaRead.enabled) << "the buttons come back with the message";
        ASSERT_FALSE(b.op.shown.empty());
        EXPECT_EQ(b.op.shown.back().text, "Artikli bez broja, cene ili poreske grupe nisu upisani:\r5 BEZ CENE");
        b.run(500);
        EXPECT_EQ(b.framesIn.size(), framesBefore);
        EXPECT_EQ(b.app().articleMemory.state.writing(), false);
    }
}

// An empty IK.sys in the UKasu folder starts an emptying. The wait ends only when the file is
// archived and the watcher timer is on again, which means the command file has finished.
TEST(PrinterArticles, EmptyingByCommandFileEndsTheCommandFile) {
    Articles b;
    b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
    b.drop("IK.sys", "", "UKasu");
    ASSERT_TRUE(b.runUntil([&] { return fs::exists(b.archive() / "IK.sys") && b.app().Form1.Timer.enabled(); }));
    EXPECT_EQ(b.app().articleMemory.state.ArtEmptyMode, 0);
    EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
    ArticleTable saved;
    saved.load(b.dir.path / "artikli.dat");
    ASSERT_EQ(saved.count(), 1u);
    saved.first();
    EXPECT_EQ(saved.current().NAZIV, "HLEB");
    // A later receipt is printed as usual: no answer is taken for an emptying.
    b.article(7, "7", "HLEB", 4500, 2);
    b.drop("00001.bon", receipt({{"7", "HLEB", 4500, 1000, 2}}));
    EXPECT_TRUE(b.runUntil([&] { return fs::exists(b.archive() / "00001.1.bon"); }));
}

// The simulated clock's last field is not compared; only the date and time reach the system clock,
// and it is set exactly once.
TEST(PrinterArticles, TheClockIsSetFromThePrinters) {
    Articles b;
    b.sim.setClock([] { return sim::ClockReading{2009, 12, 31, 23, 59, 58, 4}; });
    b.press(&ArtForm::BtnSyncClick);
    ASSERT_TRUE(b.done());
    ASSERT_EQ(b.systemClock.set.size(), 1u);
    const LocalDateTime& t = b.systemClock.set[0];
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{2009, 12, 31, 23, 59, 58}));
}

// Each refusal reason maps to its own message, with the same title and a single OK button.
TEST(PrinterArticles, ARefusalIsShownAndTheButtonsComeBack) {
    struct Case {
        int reason;
        const char* text;
    };
    for (const Case& c : {Case{0x10, "Pogresan parametar"}, Case{0x32, "Brisanje baze artikala u toku."},
                          Case{0x01, "Stampac trenutno nije u mogucnosti da izvrsi zadatu operaciju."}}) {
        SCOPED_TRACE(c.text);
        Articles b;
        b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
        // The refusal is armed before the press, so the very first read request is the one
        // refused.
        b.sim.command("refuse " + std::to_string(c.reason));
        b.press(&ArtForm::BtnKasaReadClick);
        ASSERT_TRUE(b.done());
        EXPECT_EQ(b.numbers(), std::vector<int>{7}) << "a refused read leaves the table as it was";
        ASSERT_FALSE(b.op.shown.empty());
        EXPECT_EQ(b.op.shown.back().title, "Obavestenje!");
        EXPECT_EQ(b.op.shown.back().text, c.text);
        EXPECT_EQ(b.op.shown.back().buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(b.app().articleMemory.state.ArtReadMode, 1) << "the mode flag is left as it was";
    }
}

// The read sizes the bar to 60000 whatever the printer holds, while the write sizes it to the
// table's 40 records.
TEST(PrinterArticles, TheProgressBarCountsWhileAnOperationRuns) {
    Articles b;
    for (int n = 1; n <= 40; ++n) b.sim.putArticle({n, "A" + std::to_string(n), 100, 1, ""});
    const Progress& bar = b.app().frmArt.ProgressBar1;
    EXPECT_FALSE(bar.visible);
    b.press(&ArtForm::BtnKasaReadClick);
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.maximum, 60000) << "the printer's numbers";
    // What the window shows each time a request goes out.
    std::vector<std::pair<int, std::string>> seen;
    // The original hook is kept so the spy can pass each line on, and so it can be put back before
    // the write below.
    const auto log = b.sim.log;
    b.sim.log = [&](const std::string& line) {
        // Each request the simulator logs records the bar value and label text at that moment. For
        // article n the pair (n, "n") must appear.
        seen.emplace_back(bar.value, b.app().frmArt.LblCount.caption);
        EXPECT_FALSE(b.app().frmArt.grid.editable) << "the table is the operation's while it runs";
        log(line);
    };
    ASSERT_TRUE(b.done());
    EXPECT_FALSE(bar.visible);
    EXPECT_TRUE(b.app().frmArt.grid.editable);
    EXPECT_EQ(b.app().frmArt.grid.rowCount(), 40);
    b.sim.log = log;
    // There are 40 articles, so there are at least 40 requests.
    ASSERT_GE(seen.size(), 40u);
    for (int n = 1; n <= 40; ++n)
        EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair(n, std::to_string(n))), seen.end()) << n;

    b.press(&ArtForm::BtnKasaWriteClick);
    EXPECT_EQ(bar.maximum, 40) << "writing the table counts its records";
    ASSERT_TRUE(b.done());
}

// The table is saved first so artikli.dat starts out holding HLEB. The cancel button
// (BtnPonistiClick) is tried before BtnPromeniClick. If the order were swapped, the saved edit
// would already read "HLEB BELI" when the cancel round expects "HLEB".
TEST(PrinterArticles, ClosingKeepsTheGridsEditsAndOtkazDropsThem) {
    Articles b;
    ArtForm& w = b.app().frmArt;
    b.app().setArtikli.append({"7", 7, "7", "HLEB", 45.0, 2});
    b.click([](App& a) { a.artikli.save(); });
    const auto savedName = [&] {
        ArticleTable t;
        t.load(b.dir.path / "artikli.dat");
        t.first();
        return t.current().NAZIV;
    };
    for (void (ArtForm::*leave)() : {&ArtForm::BtnPonistiClick, &ArtForm::BtnPromeniClick}) {
        // Each round activates the window again, so the grid is reloaded from the table before it
        // is edited.
        b.click([](App& a) { a.frmArt.FormActivate(); });
        b.click([&](App&) { ASSERT_FALSE(w.grid.setText(0, ArticleGrid::NAZIV, "HLEB BELI")); });
        b.press(leave);
        const bool otkaz = leave == &ArtForm::BtnPonistiClick;
        // The cancel round must leave both the file and the grid at the old name. The other round
        // must save the edit to both.
        EXPECT_EQ(savedName(), otkaz ? "HLEB" : "HLEB BELI");
        EXPECT_EQ(w.grid.text(0, ArticleGrid::NAZIV), otkaz ? "HLEB" : "HLEB BELI");
    }
}

}  // namespace kestora::test
