// What intake takes from a folder and when: polled with the two-tick rule,
// or watched, where a file is taken once its writer closed it and the folder
// is listed only when something changed.
#include <gtest/gtest.h>

#include <fstream>

#include "fakes.h"
#include "intake/folder_scan.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// A temporary folder with a FolderScan over it. The scan starts polled; a test switches it to
// watched only by calling watch(true).
struct Folder {
    TempDir dir;
    // Declared after dir because members are initialised in declaration order, so the directory
    // already exists when the scan is built over its path.
    FolderScan scan{dir.path.string(), true};
    void put(const std::string& name, const std::string& body = "x") {
        // The temporary stream closes at the end of this statement, so the whole body is on disk
        // before the next tick looks. Writing again under the same name replaces the body, which
        // is how the tests make a file change.
        std::ofstream(dir.path / name, std::ios::binary) << body;
    }
    // The file taken at this tick, "" for none.
    std::string tick() {
        std::string name;
        // next fills name only when it returns true; name starts empty, so a tick that takes
        // nothing yields "".
        return scan.next(name) ? name : "";
    }
};

TEST(FolderScan, PolledAFileIsTakenOnceItLookedTheSameOnTwoTicks) {
    Folder f;
    f.put("b.bon");
    f.put("a.txt");  // not a receipt
    f.put(".c.bon");  // hidden
    // This first listing only records b.bon. a.txt is skipped for its extension and .c.bon for its
    // leading dot, so neither is ever returned below.
    EXPECT_EQ(f.tick(), "") << "seen once";
    EXPECT_EQ(f.tick(), "b.bon");
    f.put("a.bon", "half");
    // b.bon comes back on every tick because nothing removes it: taking a file does not hide it
    // while it stays in the folder.
    EXPECT_EQ(f.tick(), "b.bon") << "the new one is not settled yet; names in order once it is";
    f.put("a.bon", "whole receipt");
    EXPECT_EQ(f.tick(), "b.bon") << "it changed: not settled";
    // a.bon now matches what tick four saw, so both files are settled, and name order puts a.bon
    // before b.bon.
    EXPECT_EQ(f.tick(), "a.bon");
    // Five tick calls and five listings.
    EXPECT_EQ(f.scan.listings(), 5u) << "listed on every tick";
}

TEST(FolderScan, WatchedAFileIsTakenOnTheFirstTickAfterItsWriterClosedIt) {
    Folder f;
    f.scan.watch(true);
    EXPECT_EQ(f.tick(), "");
    f.put("a.bon", "being written");
    // changed() only says the folder changed. A file found this way still waits for ready, however
    // many ticks pass.
    f.scan.changed();  // it was created
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(f.tick(), "") << "never before its writer closes it, however long it waits (tick " << i << ")";
    // ready stands for the writer's close. The next tick takes the file at once, with no second
    // look to wait for.
    f.scan.ready("a.bon");
    EXPECT_EQ(f.tick(), "a.bon") << "no second tick to wait for";
    f.scan.ready("b.txt");  // not a receipt
    fs::remove(f.dir.path / "a.bon");
    // No removed() call came, yet nothing is returned, so the scan checks that the file is still
    // there before handing it out.
    EXPECT_EQ(f.tick(), "") << "moved away before its event came: not taken again";
    f.put("a.bon", "a new one under the same name");
    f.scan.changed();
    // Re-created under a name already taken once, the file is new again: changed() alone does not
    // make it ready.
    EXPECT_EQ(f.tick(), "") << "announced, not finished";
}

TEST(FolderScan, WatchedAndIdleTheFolderIsListedOnlyWhenSomethingChanged) {
    Folder f;
    // A thousand non-receipts make a needless listing costly; the counts below show that none
    // happens.
    for (int i = 0; i < 1000; ++i) f.put("x" + std::to_string(i) + ".txt");
    f.scan.watch(true);
    // The count after the first watched tick is read rather than assumed, so the test does not
    // depend on how many listings watch(true) itself costs.
    f.tick();
    const auto first = f.scan.listings();
    EXPECT_FALSE(f.scan.needsTicks()) << "the front end need not tick";
    for (int i = 0; i < 1000; ++i) f.tick();
    EXPECT_EQ(f.scan.listings(), first) << "no listing while nothing changed";
    // changed() sets needsTicks again, and the next tick lists exactly once more.
    f.scan.changed();
    EXPECT_TRUE(f.scan.needsTicks());
    f.tick();
    EXPECT_EQ(f.scan.listings(), first + 1);
    f.put("a.bon");
    // After lost events, a.bon has no event history. It is treated like a polled file and needs a
    // second look, so needsTicks stays true after this tick.
    f.scan.overflowed();
    f.tick();
    EXPECT_TRUE(f.scan.needsTicks()) << "a file found after lost events waits for its second tick";
}

// A backlog: thousands waiting cost the next pick nothing per file. Watched,
// the events keep the candidates; the folder is listed once, at the start.
TEST(FolderScan, WatchedABacklogIsTakenInOrderWithoutListingAgain) {
    // Both ways a backlog can arise must give the same order and the same single listing.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "each announced by its event" : "there before the watching began");
        Folder f;
        const auto name = [](int i) {
            char n[16];
            // Zero-padded to five digits so that name order equals numeric order: 00042.bon sorts
            // before 00100.bon.
            std::snprintf(n, sizeof n, "%05d.bon", i);
            return std::string(n);
        };
        if (!announced)
            for (int i = 0; i < 3000; ++i) f.put(name(i));
        f.scan.watch(true);
        // When the files already exist, this tick is the one listing and also the first of the two
        // looks they need.
        EXPECT_EQ(f.tick(), "");
        if (announced)
            for (int i = 2999; i >= 0; --i) {
                f.put(name(i));
                f.scan.created(name(i));
                f.scan.ready(name(i));
            }
        std::vector<std::string> taken;
        // At most 200 ticks for 50 files. Ticks that return "" are skipped, as when pre-existing
        // files still wait for their second look.
        for (int tick = 0; tick < 200 && taken.size() < 50; ++tick) {
            const std::string n = f.tick();
            if (n.empty()) continue;
            taken.push_back(n);
            // Removing the file and reporting it with removed() lets the next pick move on.
            // Otherwise the same file would be returned again, as in the polled test.
            fs::remove(f.dir.path / n);  // archived
            f.scan.removed(n);
        }
        ASSERT_EQ(taken.size(), 50u);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], name(i)) << "in name order";
        EXPECT_EQ(f.scan.listings(), 1u) << "no listing per receipt";
    }
}

TEST(FolderScan, WatchedEventsDecideWhatIsTaken) {
    struct Case {
        const char* what;
        void (*events)(Folder&);
        const char* taken;
    };
    // A ready event is cancelled by a later removed(). A symlink named like a receipt is not taken
    // even when announced ready.
    const Case cases[] = {
        {"created, not yet finished", [](Folder& f) { f.put("a.bon"); f.scan.created("a.bon"); }, ""},
        {"created, then closed by its writer",
         [](Folder& f) { f.put("a.bon"); f.scan.created("a.bon"); f.scan.ready("a.bon"); }, "a.bon"},
        {"finished, then removed", [](Folder& f) { f.put("a.bon"); f.scan.ready("a.bon"); fs::remove(f.dir.path / "a.bon"); f.scan.removed("a.bon"); }, ""},
        {"a link renamed in", [](Folder& f) { f.put("t.txt"); fs::create_symlink(f.dir.path / "t.txt", f.dir.path / "a.bon"); f.scan.ready("a.bon"); }, ""},
        {"not a receipt", [](Folder& f) { f.put("a.txt"); f.scan.ready("a.txt"); }, ""},
        {"hidden", [](Folder& f) { f.put(".a.bon"); f.scan.ready(".a.bon"); }, ""},
    };
    // Each case gets a fresh folder and one watched tick, so listings is 1 before its events. The
    // expectation below shows that none of created, ready or removed lists again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.scan.watch(true);
        f.tick();
        c.events(f);
        EXPECT_EQ(f.tick(), c.taken);
        EXPECT_EQ(f.scan.listings(), 1u);
    }
}

TEST(FolderScan, FilesNeverAnnouncedAreSettledByTwoTicks) {
    struct Case {
        const char* what;
        void (*before)(Folder&);  // puts the file, then whatever the watcher saw
    };
    const Case cases[] = {
        {"there before the watching began", [](Folder& f) {
             f.put("a.bon");
             f.scan.watch(true);
         }},
        {"arrived while events were lost", [](Folder& f) {
             f.scan.watch(true);
             f.tick();
             f.put("a.bon");
             f.scan.overflowed();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        c.before(f);
        // Neither case has a ready event, so a.bon falls back to the two-look rule.
        EXPECT_EQ(f.tick(), "");
        EXPECT_EQ(f.tick(), "a.bon");
    }
}

TEST(FolderScan, AFilePassedOverIsTakenAgainOnlyWhenItChanges) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "polled");
        Folder f;
        // watch(false) keeps the polled mode, so the same steps run under both modes.
        f.scan.watch(watched);
        f.put("a.bon");
        f.put("b.bon");
        if (watched) {
            f.scan.ready("a.bon");
            f.scan.ready("b.bon");
        } else {
            // Polled needs one look before the files count as settled; watched gets that from the
            // ready events.
            f.tick();
        }
        ASSERT_EQ(f.tick(), "a.bon");
        // The intake declines a.bon. The scan skips it for as long as it stays as it is.
        f.scan.passOver("a.bon");
        EXPECT_EQ(f.tick(), "b.bon") << "the others are taken";
        fs::remove(f.dir.path / "b.bon");
        f.scan.changed();
        EXPECT_EQ(f.tick(), "");
        // A second tick shows that even the polled two-look rule does not bring the unchanged file
        // back.
        EXPECT_EQ(f.tick(), "") << "not tried again while it is as it was";
        // Removing owner read permission changes neither size nor content, yet counts as a change
        // that ends the pass-over.
        fs::permissions(f.dir.path / "a.bon", fs::perms::owner_read, fs::perm_options::remove);
        f.scan.changed();  // its mode changed
        std::string taken = f.tick();
        // Watched takes the file on the first tick. Polled may only see the new state here and
        // settle on the following one.
        if (!watched && taken.empty()) taken = f.tick();  // polled: settled on the next tick
        EXPECT_EQ(taken, "a.bon");
    }
}

}  // namespace
}  // namespace kestora::test
