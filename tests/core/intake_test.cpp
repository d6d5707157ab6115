/*
 * Covers the intake side of App, from files in the Bon and UKasu folders to what is sent or
 * refused. Each tick of Form1.Timer takes command files before receipts. A command file is checked
 * against the configured model and its content, then either goes out as a frame or is answered by
 * an .opis text in IzKase. A receipt is parsed and announced through onReceiptChecked, after which
 * the timer stops. IntakeBench wraps a Bench with a fixed clock and counters, so each table case
 * can build its own fresh bench.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sender_probe.h"
#include "fakes.h"
#include "link/frame.h"

namespace kestora::test {

namespace fs = std::filesystem;

namespace {

// Read in binary so that CRLF line ends compare byte for byte with the expected .opis texts.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A receipt that passes checking. Its parsed lines are asserted in
// CheckedReceiptReachesSubmission: types 100, 200 and 300, then an empty line.
std::string goodReceipt() {
    // The name followed by 28 blanks, 33 characters in all.
    const std::string name = "MLEKO" + std::string(28, ' ');
    return "100050320091430ABCDEFG07\r\n200" + name + "    1000    1000008600123456789 2\r\n300    1000 0\r\n\r\n";
}

}  // namespace

// A plain struct rather than a fixture, so table-driven tests can make one per case; IntakeTest
// mixes it into a gtest fixture.
struct IntakeBench {
    Bench b;
    // Counts onReceiptChecked calls, the point at which a receipt has passed checking.
    int checked = 0;
    int emptied = 0;
    App& app() { return b.app(); }
    void start(int model) {
        // The date format is the one PI.sys dates are read in: 01.03.2010 is accepted and
        // 2010-03-01 is refused.
        b.writeWorkingConfig("DatumFormat=dd.MM.yyyy\n", model);
        b.activate();
        app().intake.onReceiptChecked = [this] { ++checked; };
        app().commandFiles.startEmptying = [this] { ++emptied; };
        app().Form1.Timer.setEnabled(true);  // the printer waits for its idle answer otherwise
        // Cleared so that written[0] is the first frame the intake sends.
        b.serial.written.clear();
        // The fixed clock decides the archive subfolder that archived() looks in.
        b.clock.current = {2009, 3, 5, 10, 0, 0, 0};
    }
    void put(const char* folder, const std::string& name, const std::string& body = "") {
        std::ofstream(b.folder(folder) / name, std::ios::binary) << body;
    }
    // Two ticks: a file is taken once it has stayed the same for one tick.
    void ticks(int n = 2) {
        for (int i = 0; i < n; ++i) b.click([](App& a) { a.Form1.Timer.fire(); });
    }
    std::string opis(const std::string& name) { return slurp(b.folder("IzKase") / name); }
    // The subfolder name follows the clock set in start.
    bool archived(const std::string& name) { return fs::exists(b.folder("Arhiva") / "5-3-2009" / name); }
};

struct IntakeTest : ::testing::Test, IntakeBench {};

TEST_F(IntakeTest, CommandFilesComeFirstAndFilesAreTakenInNameOrder) {
    start(1);
    put("Bon", "00002.bon", goodReceipt());
    put("Bon", "00001.BON", goodReceipt());
    put("Bon", ".00000.bon", goodReceipt());
    put("Bon", "00000.txt", "x");
    // A directory named like a receipt must be skipped as well.
    fs::create_directories(b.folder("Bon") / "00000.bon");
    put("UKasu", "notes.txt", "x");
    // After two ticks the command file and the receipts are all settled; the command file goes
    // first.
    ticks();
    // The stray command file goes first, to the error folder.
    EXPECT_EQ(opis("notes.txt.opis"), "\r\nNepoznata komanda!\r\n");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "no.err"));
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(app().Form1.Timer.enabled());  // a refused command does not stop watching
    // The next tick takes 00001.BON: the upper-case extension is accepted, and the hidden file,
    // the .txt and the directory are all skipped.
    ticks(1);
    EXPECT_EQ(app().receipt.BonFileName, "00001.BON");
    EXPECT_EQ(checked, 1);
    // With a receipt checked, the timer stops, so nothing more is taken while it is in work.
    EXPECT_FALSE(app().Form1.Timer.enabled());
}

TEST_F(IntakeTest, AFileStillChangingWaits) {
    start(1);
    put("Bon", "00001.bon", "100");
    ticks(1);
    EXPECT_EQ(checked, 0);
    put("Bon", "00001.bon", goodReceipt());  // grew since the last tick
    ticks(1);
    // The rewrite differs from what the last tick saw, so the two-look wait starts again and only
    // the third tick takes the file.
    EXPECT_EQ(checked, 0);
    ticks(1);
    EXPECT_EQ(checked, 1);
}

TEST_F(IntakeTest, TheReceiptInWorkIsNotTakenAgain) {
    start(1);
    put("Bon", "00001.bon", goodReceipt());
    put("Bon", "00002.bon", goodReceipt());
    // Marks 00001.bon as in work. Neither it nor 00002.bon is taken in three ticks.
    app().receipt.BonFileName = "00001.bon";
    ticks(3);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(app().receipt.BonFileName, "00001.bon");
}

TEST_F(IntakeTest, CommandFilesByModel) {
    // started means a frame went out and the file stays until its answer; refusal is the text its
    // .opis must hold otherwise.
    struct Case { const char* file; std::string body; int model; bool started; std::string refusal; };
    const Case cases[] = {
        {"of.SYS", "", 1, true, ""},
        {"OF.sys", "", 2, false, "Komandu za otvaranje fioke moguce je koristiti samo kod kase Vireo i Belvia i stampaca Tavor!"},
        {"OF.sys", "", 4, true, ""},
        {"PD1.sys", "Dobar dan\r\n", 4, true, ""},
        {"PD2.sys", "", 1, false, "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"PD0.sys", "tekst", 4, true, ""},
        {"FT.sys", "", 5, false, "Komandu za stampanje slobodnog teksta moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"DI.sys", "", 4, true, ""},
        {"DI.sys", "", 3, false, "Komandu za stampanje dnevnog izvestaja moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"PS.sys", "", 2, false, "Komandu za stampanje preseka stanja moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"PI.sys", "", 1, false, "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"AI.sys", "", 1, false, "Komandu za stampanje izvestaja po artiklima moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"AIB.sys", "", 1, false, "Komandu za izvestaj po artiklima moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"OI.sys", "", 5, false, "Komandu za stampanje izvestaja po odeljenjima moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"KI.sys", "", 5, false, "Komandu za stampanje izvestaja po kasirima moguce je koristiti samo kod stampaca Orvo Tavor!"},
        {"IK.sys", "", 2, true, ""},
    };
    // Each case uses a fresh bench, since a started command keeps CmdFileActive set and the timer
    // stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " on model " + std::to_string(c.model));
        IntakeBench t;
        t.start(c.model);
        t.put("UKasu", c.file, c.body);
        t.ticks();
        App& a = t.app();
        EXPECT_EQ(a.intake.CmdFileName, c.file);
        EXPECT_EQ(a.commandFiles.CmdFileActive, c.started ? 1 : 0);
        // A started command stops intake until it is answered; a refused one leaves the timer
        // running.
        EXPECT_EQ(a.Form1.Timer.enabled(), !c.started);
        if (c.started) {
            EXPECT_TRUE(fs::exists(t.b.folder("UKasu") / c.file));  // the answer moves it
        } else {
            // Refusals are written as the message between two CRLFs.
            EXPECT_EQ(t.opis(std::string(c.file) + ".opis"), "\r\n" + c.refusal + "\r\n");
        }
    }
}

TEST_F(IntakeTest, CommandFramesCarryTheFileContent) {
    start(4);
    put("UKasu", "PD1.sys", "Dobar dan   \r\n");
    ticks();
    ASSERT_EQ(b.serial.written.size(), 1u);
    const Bytes& f = b.serial.written[0];
    // A long frame is 12 bytes plus its data, with the data starting at byte 9. Here 33 = 12 + 21:
    // a leading zero, then the text zero-filled to 20.
    EXPECT_EQ(f.size(), 33u);
    EXPECT_EQ(f[7], 0x1D);
    EXPECT_EQ(f[9], 0x00);
    EXPECT_EQ(std::string(f.begin() + 10, f.begin() + 19), "Dobar dan");
    EXPECT_EQ(f[19], 0x00);  // trailing blanks removed

    IntakeBench clear;
    clear.start(4);
    clear.put("UKasu", "PD0.sys", "ignored text");
    clear.ticks();
    ASSERT_EQ(clear.b.serial.written.size(), 1u);
    // 13 = 12 + one data byte: PD0.sys sends no text, whatever the file holds.
    EXPECT_EQ(clear.b.serial.written[0].size(), 13u);
    EXPECT_EQ(clear.b.serial.written[0][9], 0x02);

    IntakeBench drawer;
    drawer.start(1);
    drawer.put("UKasu", "OF.sys");
    drawer.ticks();
    ASSERT_EQ(drawer.b.serial.written.size(), 1u);
    EXPECT_EQ(drawer.b.serial.written[0][7], 0x29);
    // The frame goes out plainly (no stored copy); its answer is watched.
    EXPECT_EQ(StoredFrameLength(SenderProbe::ServiceFrame(drawer.app().sender)), 0);
    EXPECT_TRUE(drawer.app().sender.watchdog().enabled());
    // DrawerWaiting marks that the drawer command's answer is still awaited.
    EXPECT_EQ(drawer.app().commandFiles.DrawerWaiting, 1);
}

TEST_F(IntakeTest, ReportParameters) {
    struct Case { const char* file; std::string body; bool accepted; int kind; int clearTotals; };
    // Per the table, AI needs a first line of at least 1, and a missing second line reads as empty
    // and is refused. OI allows up to 16 on the second line, KI up to 64 on the first, and PI
    // needs real dates in the configured format (31.02 fails).
    const Case cases[] = {
        {"AI.sys", "10\r\n5\r\n", true, 3, 1},
        {"AIB.sys", "  1\r\n60000\r\n", true, 3, 0},
        {"AI.sys", "0\r\n5\r\n", false, 0, 0},
        {"AI.sys", "-3\r\n5\r\n", false, 0, 0},
        {"AI.sys", "1\r\n", false, 0, 0},  // a missing line reads as empty
        {"OI.sys", "1\r\n16\r\n", true, 4, 0},
        {"OI.sys", "1\r\n17\r\n", false, 0, 0},
        {"KI.sys", "64\r\n1\r\n", true, 5, 0},
        {"KI.sys", "65\r\n1\r\n", false, 0, 0},
        {"PI.sys", "01.03.2010\r\n31.03.2010\r\n", true, 2, 0},
        {"PI.sys", "2010-03-01\r\n2010-03-31\r\n", false, 0, 0},
        {"PI.sys", "31.02.2010\r\n01.03.2010\r\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.body);
        IntakeBench t;
        t.start(4);
        t.put("UKasu", c.file, c.body);
        t.ticks();
        App& a = t.app();
        // Only the accepted AI case sets ClearTotalsPending; AIB and every refusal leave it at 0.
        EXPECT_EQ(a.reports.ClearTotalsPending, c.clearTotals);
        if (c.accepted) {
            ASSERT_EQ(t.b.serial.written.size(), 1u);
            const Bytes& f = t.b.serial.written[0];
            EXPECT_EQ(f[7], 0x08);
            EXPECT_EQ(f[9], c.kind);
            EXPECT_EQ(a.commandFiles.CmdFileActive, 1);
            if (c.kind == 2) {
                // PI carries two 4-byte fields, at bytes 10–13 and 14–17.
                const Bytes from{f.begin() + 10, f.begin() + 14}, to{f.begin() + 14, f.begin() + 18};
                EXPECT_EQ(from, (Bytes{0xCD, 0x87, 0x01, 0x00}));  // 100301
                EXPECT_EQ(to, (Bytes{0xEB, 0x87, 0x01, 0x00}));    // 100331
            }
        } else {
            EXPECT_TRUE(t.b.serial.written.empty());
            EXPECT_EQ(t.opis(std::string(c.file) + ".opis"), "\r\nLosi parametri u fajlu!\r\n");
            EXPECT_EQ(a.commandFiles.CmdFileActive, 0);
            EXPECT_TRUE(a.Form1.Timer.enabled());
        }
    }
}

TEST_F(IntakeTest, FreeText) {
    start(4);
    put("UKasu", "FT.sys", "");
    ticks();
    // An empty FT.sys is archived at once with no frame, and the timer keeps running.
    EXPECT_TRUE(archived("FT.sys"));  // empty: done, nothing sent
    EXPECT_TRUE(b.serial.written.empty());
    EXPECT_EQ(app().commandFiles.CmdFileActive, 0);
    EXPECT_TRUE(app().Form1.Timer.enabled());

    // The same name can be reused because the first file was already moved to the archive.
    put("UKasu", "FT.sys", "Hvala   \r\nna poseti\r\n");
    ticks();
    const auto& lines = app().commandFiles.FreeTextLines;
    // Lines are numbered from 1 with trailing blanks dropped. The entry after the last has
    // lineNumber 0.
    EXPECT_EQ(lines[0].lineNumber, 1);
    EXPECT_EQ(lines[0].text, "Hvala");
    EXPECT_EQ(lines[1].text, "na poseti");
    EXPECT_EQ(lines[2].lineNumber, 0);
    ASSERT_EQ(b.serial.written.size(), 1u);
    EXPECT_EQ(b.serial.written[0][7], 0x07);  // the document begins
    // Free text runs through the receipt's Step counter, which starts at 1 with the opening frame.
    EXPECT_EQ(app().receipt.Step, 1);
}

TEST_F(IntakeTest, FreeTextOfMoreThan256LinesIsRefused) {
    start(4);
    std::string body;
    // 257 lines, one more than allowed, refused before any frame is sent.
    for (int i = 0; i < 257; ++i) body += "red " + std::to_string(i) + "\r\n";
    put("UKasu", "FT.sys", body);
    ticks();
    EXPECT_TRUE(b.serial.written.empty());
    EXPECT_EQ(opis("FT.sys.opis"), "\r\nFajl sa slobodnim tekstom ima vise od 256 linija!\r\n");
    EXPECT_TRUE(app().Form1.Timer.enabled());
}

TEST_F(IntakeTest, FaultyReceiptGoesToTheErrorFolder) {
    start(1);
    put("Bon", "00017.bon", "");
    ticks();
    // Receipt errors are named by the file's stem (00017.opis), whereas command files keep their
    // extension (FT.sys.opis). An empty receipt gets three error lines.
    EXPECT_EQ(opis("00017.opis"), "\r\nBon je prazan\r\nU bonu ne postoji nijedan red.\r\nSuma ukupne prodaje u racunu je 0!\r\n");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(app().Form1.Timer.enabled());
    // ErrorText is emptied once written out, so the next receipt starts with none.
    EXPECT_TRUE(app().receipt.ErrorText.empty());
}

TEST_F(IntakeTest, CheckedReceiptReachesSubmission) {
    start(1);
    put("Bon", "00017.bon", goodReceipt());
    ticks();
    ASSERT_EQ(checked, 1);
    const auto& lines = app().receipt.ReceiptLines;
    EXPECT_EQ(lines[0].lineType, 100);
    EXPECT_EQ(lines[1].name, "MLEKO");
    EXPECT_DOUBLE_EQ(lines[1].price, 10.0);
    EXPECT_EQ(lines[2].paymentCents, 1000);
    EXPECT_EQ(lines[3].lineType, -1);
    // Checking leaves the receipt in Bon; it is not moved at this stage.
    EXPECT_TRUE(fs::exists(b.folder("Bon") / "00017.bon"));
}

TEST_F(IntakeTest, ReceiptThatCannotBeOpenedStaysAndIntakeGoesOn) {
    start(1);
    app().receipt.BonFileName = "missing.bon";
    // Calls Obrada directly with BonFileName naming a file that does not exist.
    b.click([](App& a) { a.intake.Obrada(); });
    // The error message comes after a 300 ms pause.
    EXPECT_EQ(b.clock.pauses.back(), 300);
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().title, "Greska!");
    EXPECT_EQ(b.op.shown.back().text, "Doslo je do problema sa otvaranjem bon fajla!");
    EXPECT_TRUE(app().Form1.Timer.enabled()) << "the other files are taken";
    EXPECT_EQ(app().receipt.BonFileName, "") << "no receipt in work";
}

TEST_F(IntakeTest, CapacityWarning) {
    struct Case { int model; int records; bool warned; const char* tail; };
    const Case cases[] = {
        {5, 11991, true, " artikala. Pozeljno je uraditi praznjenje kase!"},
        {5, 11990, false, ""},
        {4, 59991, true, " artikala. Pozeljno je uraditi praznjenje stampaca!"},
    };
    // Model 5 warns above 11990 stored articles and model 4 at 59991; the tail of the text differs
    // by model.
    for (const Case& c : cases) {
        IntakeBench t;
        t.start(c.model);
        for (int i = 1; i <= c.records; ++i) t.app().setArtikli.append({"", i, "", "A", 1.0, 0});
        t.put("Bon", "00001.bon", goodReceipt());
        // The single answer presses the OK button. The receipt is still checked after the warning.
        t.b.op.answers = {1};
        t.ticks();
        EXPECT_EQ(!t.b.op.shown.empty(), c.warned);
        if (c.warned) {
            EXPECT_EQ(t.b.op.shown[0].title, "UPOZORENJE");
            EXPECT_EQ(t.b.op.shown[0].text, "U bazi se nalazi " + std::to_string(c.records) + c.tail);
            EXPECT_EQ(t.b.op.shown[0].buttons, std::vector<std::string>{"OK"});
        }
        EXPECT_EQ(t.checked, 1);
    }
}

}  // namespace kestora::test
