// Folders that fail: an archive that cannot be written after the device
// printed, links planted in the error folder, names too long for a folder,
// and the order in which moves reach the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/durable_file.h"
#include "intake/pending_moves.h"
#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Model 1 with bread known to the device and the table.
struct Shop : SimBench {
    Shop() : SimBench(1) {
        start();
        article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
        outside = dir.path / "outside";
        fs::create_directories(outside);
        std::ofstream(outside / "precious") << "keep";
    }
    int printed() const { return static_cast<int>(sim.journal().ofKind("receipt").size()); }
    int dialogsSaying(const std::string& text) const {
        return static_cast<int>(std::count_if(op.shown.begin(), op.shown.end(),
                                              [&](const Shown& s) { return s.text.find(text) != std::string::npos; }));
    }
    fs::path outside;
};

struct Breakage {
    const char* what;
    void (*breakIt)(Shop&);
    void (*repair)(Shop&);
};

const Breakage kBreakages[] = {
    {"the day's folder name taken by a file",
     [](Shop& s) { std::ofstream(s.archive()) << "in the way"; },
     [](Shop& s) { fs::remove(s.archive()); }},
    {"the archive replaced by a file",
     [](Shop& s) {
         fs::remove_all(s.folder("Arhiva"));
         std::ofstream(s.folder("Arhiva")) << "in the way";
     },
     [](Shop& s) {
         fs::remove(s.folder("Arhiva"));
         fs::create_directory(s.folder("Arhiva"));
     }},
    {"the day's folder a link planted to outside",
     [](Shop& s) { fs::create_directory_symlink(s.outside, s.archive()); },
     [](Shop& s) { fs::remove(s.archive()); }},
};

}  // namespace

// Printed while the archive cannot take them: each receipt stays in the
// folder, is never taken again (a name that sorts first, 1000 before 998,
// must not bring 998 back), the others are taken meanwhile, and once the
// archive is repaired each goes there under its number.
TEST(BrokenArchive, PrintedReceiptsAreHeldAndArchivedOnceTheFolderIsBack) {
    for (const Breakage& k : kBreakages) {
        SCOPED_TRACE(k.what);
        Shop s;
        k.breakIt(s);
        for (const char* name : {"998.bon", "999.bon", "1000.bon"}) {
            s.drop(name, receipt({kHleb}));
            s.run(3000);
        }
        EXPECT_EQ(s.printed(), 3) << "each printed once";
        EXPECT_EQ(namesIn(s.folder("Bon")), (std::vector<std::string>{"1000.bon", "998.bon", "999.bon"}));
        EXPECT_EQ(s.dialogsSaying("nije premestena"), 1) << "one dialog for the folder, not one per file";
        ASSERT_FALSE(s.op.notes.empty());
        EXPECT_NE(s.op.notes.back().find("not moved to"), std::string::npos) << s.op.notes.back();
        EXPECT_FALSE(receiptInFlight(s.dir.path)) << "settled: no question at the next start";
        EXPECT_EQ(namesIn(s.outside), (std::vector<std::string>{"precious"})) << "nothing written outside";

        s.drop("1001.bon", receipt({kHleb}));
        s.run(3000);
        EXPECT_EQ(s.printed(), 4) << "intake goes on";

        k.repair(s);
        s.run(3000);
        EXPECT_EQ(s.printed(), 4) << "none printed again";
        EXPECT_TRUE(namesIn(s.folder("Bon")).empty());
        EXPECT_EQ(namesIn(s.archive()),
                  (std::vector<std::string>{"1000..3.bon", "1001..4.bon", "998.b.1.bon", "999.b.2.bon"}))
            << "each under its number";
        EXPECT_FALSE(fs::exists(s.dir.path / kPendingMovesFileName));
        EXPECT_TRUE(s.app().Form1.Timer.enabled());
    }
}

// A bridge restarted while a printed receipt waits for its move finds it
// on disk: archived under its number without a question, never printed,
// and not deleted by a Start that empties the receipt folder.
TEST(BrokenArchive, ARestartArchivesAHeldReceiptWithoutAQuestion) {
    SimBench b(1);
    b.writeConfig(read(b.dir.path / "Konfiguracija.dat") + "IsprazniBonFolder=2\n");
    b.drop("00017.bon", receipt({kHleb}));
    b.drop("00018.bon", receipt({kHleb}));  // a stale one, deleted at Start
    ReceiptRecord(b.dir.path / "RacunUToku.dat").sent(b.folder("Bon") / "00017.bon", {"00017.bon", 0, 0, 2, 3, true, 7});
    {
        PendingMoves kept(b.dir.path / kPendingMovesFileName);
        std::error_code ec;
        ASSERT_TRUE(kept.add({true, "00017.bon", 0, 0, false, "00017.42.bon", 42, "", false}, b.folder("Bon") / "00017.bon", ec));
    }
    fs::remove(b.dir.path / "RacunUToku.dat");  // settled before the stop
    b.start();
    b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.run(3000);
    EXPECT_TRUE(fs::exists(b.archive() / "00017.42.bon"));
    EXPECT_FALSE(fs::exists(b.folder("Bon") / "00018.bon"));
    EXPECT_TRUE(b.sim.journal().ofKind("receipt").empty());
    EXPECT_TRUE(std::none_of(b.op.shown.begin(), b.op.shown.end(), [](const Shown& s) { return s.title == "Prekinut racun"; }));
}

// The error folder broken: a refused receipt is held as well (taken again
// it would be refused again, a dialog each time), and arrives with its
// description once the folder is back.
TEST(BrokenArchive, ARefusedReceiptWaitsForTheErrorFolderWithItsDescription) {
    Shop s;
    fs::remove_all(s.folder("IzKase"));
    std::ofstream(s.folder("IzKase")) << "in the way";
    s.drop("00017.bon", "garbage\r\n");
    s.run(3000);
    EXPECT_TRUE(fs::exists(s.folder("Bon") / "00017.bon"));
    EXPECT_EQ(s.dialogsSaying("00017.bon"), 1);
    fs::remove(s.folder("IzKase"));
    fs::create_directory(s.folder("IzKase"));
    s.run(3000);
    EXPECT_TRUE(fs::exists(s.folder("IzKase") / "00017.err"));
    EXPECT_FALSE(read(s.folder("IzKase") / "00017.opis").empty());
    EXPECT_EQ(s.printed(), 0);
}

// Links planted in the error folder and the working folder under the names
// the bridge writes: replaced, never followed.
TEST(PlantedLinks, NothingOutsideTheFoldersIsWritten) {
    Shop s;
    const fs::path target = s.outside / "precious";
    fs::create_symlink(target, s.folder("IzKase") / "66666.opis");
    fs::create_symlink(target, s.folder("IzKase") / "XY.sys.opis");
    fs::create_symlink(target, s.dir.path / "RacunUToku.dat");
    s.drop("66666.bon", "garbage\r\n");
    s.drop("XY.sys", "", "UKasu");
    s.drop("00017.bon", receipt({kHleb}));
    s.run(5000);
    EXPECT_EQ(read(target), "keep");
    EXPECT_FALSE(fs::is_symlink(s.folder("IzKase") / "66666.opis"));
    EXPECT_FALSE(fs::is_symlink(s.folder("IzKase") / "XY.sys.opis"));
    EXPECT_NE(read(s.folder("IzKase") / "XY.sys.opis").find("Nepoznata komanda!"), std::string::npos);
    EXPECT_EQ(s.printed(), 1);
    EXPECT_TRUE(namesIn(s.folder("Bon")).empty());
}

// A command file whose name fills the folder's limit: its description's
// name is cut to fit, and it goes to the error folder without a dialog.
TEST(LongNames, ACommandFileWithTheLongestNameIsDescribed) {
    Shop s;
    const std::string name = "CC" + std::string(249, 'x') + ".sys";
    ASSERT_EQ(name.size(), 255u);
    std::ofstream(s.folder("UKasu") / name) << "";
    s.run(3000);
    EXPECT_TRUE(fs::exists(s.folder("IzKase") / "CC.err"));
    EXPECT_NE(read(s.folder("IzKase") / (name.substr(0, 250) + ".opis")).find("Nepoznata komanda!"), std::string::npos);
    EXPECT_TRUE(s.op.shown.empty());
    EXPECT_TRUE(namesIn(s.folder("UKasu")).empty());
}

TEST(LongNames, NamesAreCutToFitTheFolder) {
    EXPECT_EQ(durable::fitName("abc", ".opis"), "abc.opis");
    EXPECT_EQ(durable::fitName(std::string(255, 'a'), ".opis"), std::string(250, 'a') + ".opis");
    // Never inside a character: "č" is two bytes and would straddle the cut.
    const std::string name = std::string(249, 'a') + "č" + "b";
    EXPECT_EQ(durable::fitName(name, ".opis"), std::string(249, 'a') + ".opis");
}

// A file whose dialog waits is not taken again by the ticks that come
// meanwhile (the window's dialogs run the event loop): one dialog per file.
TEST(HeldFiles, ATickWhileADialogWaitsTakesNothing) {
    for (const bool command : {false, true}) {
        SCOPED_TRACE(command ? "a refused command file, the error folder broken" : "a printed receipt, the archive broken");
        Shop s;
        if (command) {
            fs::remove_all(s.folder("IzKase"));
            std::ofstream(s.folder("IzKase")) << "in the way";
        } else {
            std::ofstream(s.archive()) << "in the way";
        }
        int ticks = 0;
        s.op.whileShown = [&] {
            ++ticks;
            s.app().Form1.Timer.fire();
        };
        if (command) s.drop("XY.sys", "", "UKasu");
        else s.drop("00017.bon", receipt({kHleb}));
        s.run(3000);
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(s.printed(), command ? 0 : 1);
    }
}

// The order a move reaches the disk in: the file appears in its new folder
// and that folder is forced before the old one is, and the record that
// would start a question after a crash goes only after both.
TEST(DurableMoves, AnArchivedReceiptReachesTheDiskInAnOrderAPowerCutCannotBreak) {
    Shop s;
    std::vector<std::string> steps;
    durable::observe([&](const std::string& step, const fs::path& p) {
        const fs::path rel = fs::relative(p, s.dir.path);
        steps.push_back(step + " " + (rel.filename().string().rfind(".kestora-", 0) == 0 ? rel.parent_path() / "tmp" : rel).string());
    });
    s.drop("00017.bon", receipt({kHleb}));
    s.run(3000);
    durable::observe({});
    ASSERT_EQ(s.printed(), 1);
    const auto at = [&](const std::string& step) {
        const auto it = std::find(steps.begin(), steps.end(), step);
        return it == steps.end() ? -1 : static_cast<int>(it - steps.begin());
    };
    // The record: written in place and forced, never created or renamed per frame.
    const int write = at("pwrite RacunUToku.dat"), force = at("fdatasync RacunUToku.dat");
    EXPECT_TRUE(write >= 0 && write < force) << ::testing::PrintToString(steps);
    EXPECT_EQ(at("rename RacunUToku.dat"), -1) << ::testing::PrintToString(steps);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "pwrite RacunUToku.dat"), 5) << "header, sale, payment, end; cleared";
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "fdatasync RacunUToku.dat"), 1) << "forced once, at the first frame";
    // The day's folder made and its parent forced, then the move.
    const int mkdir = at("mkdir Arhiva/10-12-2026"), archiveDir = at("fsync-dir Arhiva");
    const int moved = at("rename Arhiva/10-12-2026/00017.1.bon");
    const int to = at("fsync-dir Arhiva/10-12-2026"), from = at("fsync-dir Bon");
    const int gone = static_cast<int>(std::find(steps.rbegin(), steps.rend(), "pwrite RacunUToku.dat").base() - steps.begin()) - 1;
    EXPECT_TRUE(mkdir >= 0 && mkdir < archiveDir && archiveDir < moved) << ::testing::PrintToString(steps);
    EXPECT_TRUE(moved < to && to < from && from < gone) << ::testing::PrintToString(steps);
}

}  // namespace kestora::test
