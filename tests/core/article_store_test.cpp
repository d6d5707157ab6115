/*
 * Tests ArticleStore, which loads an SQLite file as StoredArticle rows (a rowid plus an Article)
 * and saves a batch of deletions, updates by rowid and insertions, returning the rowids it
 * inserted. The helpers build articles, read rows back through a second, fresh store, and run raw
 * SQL on the file to plant a trigger. The tests check what each kind of save leaves in the file,
 * and that a failed save is undone as a whole. They check that saves reach whichever file is
 * currently under the name, and when holdsRowsOf says the store's rowids still belong to a file.
 * Each test works in its own TempDir.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "articles/article_store.h"
#include "base/ports.h"
#include "fakes.h"

namespace kestora::test {

namespace fs = std::filesystem;

namespace {

// Only SIFRA and NAZIV are set; every other field keeps Article's default.
Article named(int sifra, std::string naziv) {
    Article a;
    a.SIFRA = sifra;
    a.NAZIV = std::move(naziv);
    return a;
}

using Rows = std::vector<std::pair<std::int64_t, std::string>>;

// rowid and NAZIV of every row, in rowid order, as another reader of the file sees them.
Rows rowsOf(const fs::path& file) {
    Rows out;
    for (const StoredArticle& r : ArticleStore().load(file)) out.emplace_back(r.rowid, r.article.NAZIV);
    // Pairs sort by rowid first, so the comparison does not depend on the order load returns rows
    // in.
    std::sort(out.begin(), out.end());
    return out;
}

// Uses a separate SQLite connection. ASSERT_EQ inside a void helper returns from the helper only,
// so the calling test goes on after a failed open.
void sql(const fs::path& file, const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

TEST(ArticleStore, SaveDeletesUpdatesAndInsertsByRowid) {
    TempDir dir;
    const fs::path file = dir.path / "artikli.dat";
    ArticleStore store;
    EXPECT_TRUE(store.load(file).empty());
    EXPECT_FALSE(fs::exists(file));  // loading never creates the file

    const Article a = named(1, "a"), b = named(2, "b"), c = named(3, "c");
    // The file does not exist yet. The test expects it to be created and three rowids back,
    // ascending, in the order of a, b and c.
    const std::vector<std::int64_t> first = store.save(file, {.inserted = {&a, &b, &c}});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_EQ(rowsOf(file), (Rows{{first[0], "a"}, {first[1], "b"}, {first[2], "c"}}));

    const Article b2 = named(2, "b2"), d = named(4, "d");
    const std::vector<std::int64_t> gone = {first[0]};
    // This deletes a's row, rewrites b's row as b2 under its own rowid, and adds d. Only the
    // insert yields a rowid, so the result has one entry.
    const std::vector<std::int64_t> added =
        store.save(file, {.deleted = gone, .updated = {{first[1], &b2}}, .inserted = {&d}});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(rowsOf(file), (Rows{{first[1], "b2"}, {first[2], "c"}, {added[0], "d"}}));

    // Replacing deletes every row, whatever deleted says.
    const std::vector<std::int64_t> again = store.save(file, {.replaceAll = true, .deleted = gone, .inserted = {&a}});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(rowsOf(file), (Rows{{again[0], "a"}}));
}

TEST(ArticleStore, AFailedSaveWritesNothingAndKeepsTheFileItKnew) {
    TempDir dir;
    const fs::path file = dir.path / "artikli.dat";
    const fs::path other = dir.path / "other.dat";
    ArticleStore store;
    const Article a = named(1, "a"), bad = named(2, "bad");
    store.save(file, {.inserted = {&a}});
    // The trigger aborts any insert whose NAZIV is 'bad', so a save can be made to fail in its
    // middle.
    sql(file, "CREATE TRIGGER refuse BEFORE INSERT ON artikli WHEN NEW.NAZIV = 'bad' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const Rows before = rowsOf(file);

    EXPECT_THROW(store.save(file, {.replaceAll = true, .inserted = {&a, &bad}}), PlatformError);
    EXPECT_EQ(rowsOf(file), before);  // the deletion went back with the rest
    // A failed save must not make the store forget that its rowids belong to file.
    EXPECT_TRUE(store.holdsRowsOf(file));

    fs::create_directories(other);  // a folder cannot be opened as a file
    EXPECT_THROW(store.save(other, {.inserted = {&a}}), PlatformError);
    // A save that cannot even open other leaves the store's claim on file as it was, and gives it
    // none on other.
    EXPECT_TRUE(store.holdsRowsOf(file));
    EXPECT_FALSE(store.holdsRowsOf(other));
}

// The file stays open between saves; one that a script put in its place is
// written, not the one it replaced, and no journal file is made per save.
TEST(ArticleStore, ASaveGoesToTheFileNowUnderTheName) {
    TempDir dir;
    const fs::path file = dir.path / "artikli.dat";
    ArticleStore store;
    const Article a = named(1, "a"), b = named(2, "b");
    store.save(file, {.inserted = {&a}});
    // A second store writes b into new.dat. The rename puts that file under the first store's name
    // while store still has the old one open.
    ArticleStore().save(dir.path / "new.dat", {.inserted = {&b}});
    fs::rename(dir.path / "new.dat", file);
    // If this went to the replaced, now unlinked file, the file under the name would still hold
    // only b and rowsOf would see one row.
    store.save(file, {.replaceAll = true, .inserted = {&a, &b}});
    EXPECT_EQ(rowsOf(file).size(), 2u);
    EXPECT_FALSE(fs::exists(dir.path / "artikli.dat-journal"));
    store.close();
    // "-wal" is the name SQLite gives a write-ahead log beside its database.
    EXPECT_FALSE(fs::exists(dir.path / "artikli.dat-wal")) << "the log folded in when the file closes";
    EXPECT_EQ(rowsOf(file).size(), 2u);
}

// Whether the rowids handed out last still name rows of a file.
TEST(ArticleStore, RowidsBelongToTheFileTheyCameFrom) {
    struct Case {
        const char* what;
        // act runs its steps on a fresh store inside a fresh folder.
        std::function<fs::path(ArticleStore&, const fs::path& dir)> act;  // returns the file asked about
        bool holds;
    };
    const Article a = named(1, "a");
    const Case cases[] = {
        {"nothing loaded or saved", [](ArticleStore&, const fs::path& d) { return d / "artikli.dat"; }, false},
        {"saved",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             return d / "artikli.dat";
         },
         true},
        {"saved, asked by another spelling",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             fs::create_directories(d / "sub");
             // The sub folder must exist for sub/.. to resolve. The expected true means the store
             // compares files, not path strings.
             return d / "sub" / ".." / "artikli.dat";
         },
         true},
        {"saved, asked through a link",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             fs::create_symlink(d / "artikli.dat", d / "link.dat");
             return d / "link.dat";
         },
         true},
        {"saved, then replaced under its name",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             ArticleStore().save(d / "new.dat", {.inserted = {&a}});
             // The rename leaves the name on a file the store never wrote, so the expected answer
             // is false.
             fs::rename(d / "new.dat", d / "artikli.dat");
             return d / "artikli.dat";
         },
         false},
        {"saved, another file asked",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             // The second save moves the store's rowids to copy.dat, so artikli.dat no longer
             // holds them.
             s.save(d / "copy.dat", {.inserted = {&a}});
             return d / "artikli.dat";
         },
         false},
        {"saved, then the file went away",
         [&](ArticleStore& s, const fs::path& d) {
             s.save(d / "artikli.dat", {.inserted = {&a}});
             fs::remove(d / "artikli.dat");
             return d / "artikli.dat";
         },
         false},
        {"a missing file loaded",
         [](ArticleStore& s, const fs::path& d) {
             s.load(d / "artikli.dat");
             return d / "artikli.dat";
         },
         false},
        {"an existing file loaded",
         [&](ArticleStore& s, const fs::path& d) {
             // The file is written by a separate store, so only the load can give store its
             // rowids.
             ArticleStore().save(d / "artikli.dat", {.inserted = {&a}});
             s.load(d / "artikli.dat");
             return d / "artikli.dat";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and store, so no state carries over from one case to the
        // next.
        TempDir dir;
        ArticleStore store;
        const fs::path asked = c.act(store, dir.path);
        EXPECT_EQ(store.holdsRowsOf(asked), c.holds);
    }
}

}  // namespace kestora::test
