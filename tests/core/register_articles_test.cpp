// The articles window's operations on the four simulated cash registers, on
// the virtual clock: read, write the table, write all, empty with the probe,
// "IK.sys", and what happens when the device refuses or falls silent.
#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Opens the articles window through FormActivate as a click would, then marks the window as
// showing, so each test starts from an open window on the given model.
struct Register : ArticleWindowBench {
    explicit Register(int model) : ArticleWindowBench(model) {
        click([](App& a) { a.frmArt.FormActivate(); });
        app().frmArt.window.showing = true;
    }
    // The article numbers of the frames of these codes the device received,
    // in order: long frames by their command byte, model 2's short ones by
    // their code (high byte first).
    std::vector<int> requested(std::initializer_list<int> longCodes, int shortCode = -1) {
        std::vector<int> out;
        for (const std::string& f : framesIn) {
            // Frames are kept as hex text with two digits and a space per byte, so byte i starts
            // at character i*3.
            const auto byte = [&](std::size_t i) { return std::stoi(f.substr(i * 3, 2), nullptr, 16); };
            // The last byte has no trailing space, hence the +1: "5F 10 00 0D" is 11 characters,
            // giving 4 bytes.
            const std::size_t n = (f.size() + 1) / 3;
            // Only frames of more than 10 bytes that open with 0xAA are read as long frames, so a
            // short frame never has bytes 7 to 10 read.
            const bool isLong = n > 10 && byte(0) == 0xAA;
            // The command byte sits at index 7 and the number at 9 and 10, low byte first: bytes
            // C1 02 give 0x02C1, that is 705.
            if (isLong && std::find(longCodes.begin(), longCodes.end(), byte(7)) != longCodes.end())
                out.push_back(byte(9) | byte(10) << 8);
            // With the default shortCode of -1 no byte value from 0 to 255 matches, so short
            // frames count only when a code is passed.
            if (n > 5 && byte(0) == 0x5F && byte(1) == shortCode) out.push_back(byte(3) << 8 | byte(4));
        }
        return out;
    }
    // Counts both long-frame command bytes and model 2's short code 0x85 as writes, so one list
    // serves every model.
    std::vector<int> writes() { return requested({0x74, 0x15}, 0x85); }
    // The highest article number each model holds: 3999 for model 1, 11999 for model 5 and 3000
    // for models 2 and 3.
    int last() const { return model == 1 ? 3999 : model == 5 ? 11999 : 3000; }
    // Read from the simulator after the base has been built, so last() and the tests can branch on
    // the model.
    int model = sim.model();
};

// Runs each test below on models 1, 2, 3 and 5, as instantiated further down.
struct Models : ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(Models, ReadingCopiesTheMemoryIntoTheTable) {
    Register b(GetParam());
    const std::string milk = utf8ToCp1251("МЛЕКО 1Л");
    b.sim.putArticle({1, "HLEB", 4500, 2, "8600000000011"});
    b.sim.putArticle({7, milk, 12999, 1, ""});
    b.sim.putArticle({b.last(), "ZADNJI", 100, 0, ""});
    // Number 500 is absent from the device, so the expected numbers {1, 7, last} show the read
    // replaces the table and does not merge into it.
    b.app().setArtikli.append({"x", 500, "x", "STARI", 1.0, 1});
    b.press(&ArtForm::BtnKasaReadClick);
    EXPECT_FALSE(b.app().frmArt.BtnPromeni.enabled);
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.numbers(), (std::vector<int>{1, 7, b.last()}));
    ArticleTable& t = b.app().setArtikli;
    ASSERT_TRUE(t.findKey(7));
    EXPECT_EQ(t.current().NAZIV, milk);
    // 12999 cents read back as 129.99.
    EXPECT_EQ(t.current().CENA, 129.99);
    EXPECT_EQ(t.current().PORESKA_GRUPA, 1);
    ASSERT_TRUE(t.findKey(1));
    EXPECT_EQ(t.current().BARKOD, "8600000000011");
    // For an article that has a barcode, the code field is filled with the same barcode.
    EXPECT_EQ(t.current().KSIFRA, t.current().BARKOD);
    EXPECT_EQ(b.app().articleMemory.state.ArtDeviceReady, 0) << "model 2 left article mode";
}

TEST_P(Models, APriceWithHundredthsIsReadExactly) {
    // Model 3 sends whole units and hundredths apart: 0x39 0x30 0 0 and 0x05.
    Register b(GetParam());
    // 1234505 cents must come back as exactly 12345.05, with tax group 3.
    b.sim.putArticle({2, "SKUPO", 1234505, 3, ""});
    b.press(&ArtForm::BtnKasaReadClick);
    ASSERT_TRUE(b.done());
    ArticleTable& t = b.app().setArtikli;
    ASSERT_TRUE(t.findKey(2));
    EXPECT_EQ(t.current().CENA, 12345.05);
    EXPECT_EQ(t.current().PORESKA_GRUPA, 3);
}

TEST_P(Models, ClosingTheWindowStopsTheRead) {
    Register b(GetParam());
    b.sim.command("wire on");
    b.press(&ArtForm::BtnKasaReadClick);
    // Waits until the read is under way, so the close interrupts it instead of coming before or
    // after it.
    ASSERT_TRUE(b.runUntil([&] { return b.app().articleMemory.state.Step >= 5; }));
    b.click([](App& a) { a.frmArt.FormClose(); });
    ASSERT_TRUE(b.done(5000));
    // A read left to finish would go past step 10; stopping earlier shows the close ended it.
    EXPECT_LT(b.app().articleMemory.state.Step, 10);
    if (GetParam() == 2) {
        EXPECT_EQ(b.framesIn.back(), "5F 10 00 0D") << "article mode is switched off";
    }
}

TEST_P(Models, WritingTheTableAndWritingAll) {
    Register b(GetParam());
    b.sim.putArticle({9, "STARI", 100, 1, ""});
    for (int n : {1, 2, 3}) b.app().setArtikli.append({"", n, "", "A" + std::to_string(n), 1.0 * n, 1});
    b.press(&ArtForm::BtnKasaWriteClick);
    ASSERT_TRUE(b.done());
    for (int n : {1, 2, 3}) EXPECT_EQ(b.sim.device().articleName(n), "A" + std::to_string(n));
    EXPECT_EQ(b.sim.device().articleName(9), "STARI") << "write-table leaves the rest";

    // Cleared so that writes() below counts only the frames of write-all.
    b.framesIn.clear();
    b.press(&ArtForm::BtnKWriteAllClick);
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.sim.device().articleName(9), "") << "write-all leaves only the table";
    EXPECT_EQ(b.sim.device().articleName(3), "A3");
    // Write-all sends the table's numbers and then every number from 4 to last; on models other
    // than 3 the write of article 3 appears twice in the frames.
    std::vector<int> expected = GetParam() == 3 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2, 3, 3};
    for (int n = 4; n <= b.last(); ++n) expected.push_back(n);
    EXPECT_EQ(b.writes(), expected);
    // Both mode flags must drop back to 0 once write-all ends, or the next operation would start
    // in the wrong mode.
    EXPECT_EQ(b.app().articleMemory.state.ArtWriteAllMode, 0);
    EXPECT_EQ(b.app().articleMemory.state.FillEmpty, 0);
}

TEST_P(Models, EmptyingClearsTheMemoryAfterTheProbe) {
    Register b(GetParam());
    b.sim.putArticle({5, "PET", 500, 1, ""});
    b.sim.putArticle({b.last(), "ZADNJI", 100, 0, ""});
    b.app().setArtikli.append({"", 5, "", "PET", 5.0, 1});
    b.press(&ArtForm::BtnKEmptyClick);
    ASSERT_TRUE(b.done());
    EXPECT_EQ(b.sim.device().articleName(5), "");
    EXPECT_EQ(b.sim.device().articleName(b.last()), "");
    EXPECT_EQ(b.app().articleMemory.state.ArtEmptyMode, 0);
    EXPECT_EQ(b.app().Form1.Labela.caption, "");
    // The record of a number emptied goes; model 2 leaves its test record.
    EXPECT_EQ(b.numbers(), GetParam() == 2 ? std::vector<int>{0} : std::vector<int>{});
    ArticleTable saved;
    saved.load(b.dir.path / "artikli.dat");
    // Reloading artikli.dat from disk checks that the saved file holds as many records as the
    // table in memory.
    EXPECT_EQ(saved.count(), b.app().setArtikli.count()) << "the file follows";
}

TEST_P(Models, AProbeRefusedBeforeTheDailyReportChangesNothing) {
    Register b(GetParam());
    b.sim.putArticle({5, "PET", 500, 1, ""});
    // With the daily report pending, the device refuses the probe, so neither memory nor table may
    // change.
    b.sim.command("daily-report on");
    b.press(&ArtForm::BtnKEmptyClick);
    // The longer 20000 ms limit allows for the warning dialog before the buttons return.
    ASSERT_TRUE(b.done(20000));
    EXPECT_EQ(b.sim.device().articleName(5), "PET");
    EXPECT_EQ(b.app().articleMemory.state.ArtEmptyMode, 0) << "no receipt's article write is taken for the emptying";
    ASSERT_FALSE(b.op.shown.empty());
    const Shown& s = b.op.shown.back();
    EXPECT_EQ(s.title, "Upozorenje!");
    // Model 5 shows a differently worded text with only one button; the others also offer Otkaz.
    if (GetParam() == 5) {
        EXPECT_EQ(s.text, "Morate uraditi dnevni izvestaj da bi ispraznili kasu!");
        EXPECT_EQ(s.buttons, std::vector<std::string>{"U redu"});
    } else {
        EXPECT_EQ(s.text, "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!");
        EXPECT_EQ(s.buttons, (std::vector<std::string>{"U redu", "Otkaz"}));
    }
}

TEST_P(Models, IkSysEmptiesAndEndsOnEveryModel) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "emptied");
        Register b(GetParam());
        b.sim.putArticle({5, "PET", 500, 1, ""});
        if (refused) b.sim.command("daily-report on");
        b.click([](App& a) { a.frmArt.FormClose(); });  // a window closed long ago does not stop it
        b.drop("IK.sys", "", "UKasu");
        // Allows up to 600000 ms of virtual time for IK.sys to leave UKasu, whether it is archived
        // or refused.
        ASSERT_TRUE(b.runUntil([&] { return !fs::exists(b.folder("UKasu") / "IK.sys"); }, 600000));
        ASSERT_TRUE(b.runUntil([&] { return b.app().Form1.Timer.enabled(); }, 10000)) << "intake resumes";
        EXPECT_EQ(b.app().commandFiles.CmdFileActive, 0);
        EXPECT_EQ(b.sim.device().articleName(5), refused ? "PET" : "");
        // Success archives IK.sys; refusal leaves IK.err and a reason file in IzKase instead,
        // never both.
        EXPECT_EQ(fs::exists(b.archive() / "IK.sys"), !refused);
        EXPECT_EQ(fs::exists(b.folder("IzKase") / "IK.err"), refused);
        if (refused) {
            std::ifstream in(b.folder("IzKase") / "IK.sys.opis");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("dnevni izvestaj"), std::string::npos) << text;
        }
    }
}

TEST_P(Models, AReadGivenUpLeavesTheTableAsItWas) {
    Register b(GetParam());
    // Twenty filled slots keep the read going long enough for the device to fall silent partway
    // through.
    for (int n = 1; n <= 20; ++n) b.sim.putArticle({n, "N" + std::to_string(n), 100, 1, ""});
    b.app().setArtikli.append({"", 77, "", "MOJ", 7.0, 1});
    b.sim.command("wire on");
    b.press(&ArtForm::BtnKasaReadClick);
    ASSERT_TRUE(b.runUntil([&] { return b.app().articleMemory.state.Step >= 10; }));
    b.sim.command("silent 1000");
    ASSERT_TRUE(b.done(60000));
    // Only the local record 77 is left: a read that fails partway writes none of what it had
    // already read into the table.
    EXPECT_EQ(b.numbers(), std::vector<int>{77});
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().text.rfind("Doslo je do greske u komunikaciji!\r", 0), 0u) << b.op.shown.back().text;
    EXPECT_NE(b.op.shown.back().text.find("tabela artikala"), std::string::npos);
}

// Names each instance ModelN after its parameter, such as Model5.
INSTANTIATE_TEST_SUITE_P(Registers, Models, ::testing::Values(1, 2, 3, 5),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

TEST(RegisterArticles, Model1NeverReadsOrWritesTheReservedNumber) {
    Register b(1);
    b.app().setArtikli.append({"", 703, "", "A", 1.0, 1});
    b.app().setArtikli.append({"", 704, "", "B", 1.0, 1});
    b.app().setArtikli.append({"", 705, "", "C", 1.0, 1});
    b.press(&ArtForm::BtnKasaWriteClick);
    ASSERT_TRUE(b.done());
    // Number 704 is skipped on write while its neighbours 703 and 705 still go.
    EXPECT_EQ(b.writes(), (std::vector<int>{703, 705}));
    b.framesIn.clear();
    b.press(&ArtForm::BtnKasaReadClick);
    ASSERT_TRUE(b.done());
    const std::vector<int> reads = b.requested({0x73});
    // Numbers 0 to 3999 make 4000 reads, minus 704 leaves 3999.
    ASSERT_EQ(reads.size(), 3999u) << "0 to 3999 but 704";
    // Positions 702 to 704 hold 702, 703 and 705, so the gap sits exactly at 704.
    EXPECT_EQ(std::vector<int>(reads.begin() + 702, reads.begin() + 705), (std::vector<int>{702, 703, 705}));
}

TEST(RegisterArticles, Model2HandshakeSilenceIsGivenUp) {
    Register b(2);
    b.sim.command("silent 1000");
    b.press(&ArtForm::BtnKasaReadClick);
    ASSERT_TRUE(b.done(60000)) << "the buttons come back";
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().text.rfind("Doslo je do greske u komunikaciji!", 0), 0u);
    // One opening frame plus three resends, after which the operation is given up and the buttons
    // return.
    EXPECT_EQ(b.framesIn.size(), 4u) << "the opening frame and three resends";
}

TEST(RegisterArticles, Model2ReadsInLimitedModeBeforeTheDailyReport) {
    Register b(2);
    b.sim.putArticle({4, "HLEB", 4500, 2, ""});
    b.sim.command("daily-report on");
    b.press(&ArtForm::BtnKasaReadClick);
    ASSERT_TRUE(b.done());
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.front().title, "Greska");
    EXPECT_EQ(b.op.shown.front().text, "Nije uradjen dnevni izvestaj.Ogranicene mogucnosti!!");
    // The warning does not stop the read; article 4 still reaches the table.
    EXPECT_EQ(b.numbers(), std::vector<int>{4}) << "the read goes on";
    EXPECT_EQ(b.app().articleMemory.state.ArtDeviceReady, 0) << "the next operation opens the mode again";
}

TEST(RegisterArticles, Model3RefusalNamesTheArticle) {
    Register b(3);
    for (int n : {1, 2}) b.app().setArtikli.append({"", n, "", "A", 1.0, 1});
    b.sim.command("wire on");
    b.press(&ArtForm::BtnKasaWriteClick);
    ASSERT_TRUE(b.runUntil([&] { return !b.writes().empty(); }));
    // The refusal is armed after the first write frame is seen, so it falls on article 2, which
    // the message must name.
    b.sim.command("refuse 1");
    ASSERT_TRUE(b.done(20000));
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().text, "Kasa je odbila upis artikla 2.");
    EXPECT_EQ(b.app().articleMemory.state.ArtWriteMode, 0);
}

}  // namespace kestora::test
