/*
 * Keeps the article table in an SQLite file, converting texts between the table's Windows-1251
 * bytes and the UTF-8 the file holds. One Connection is cached and reopened when the path or the
 * file's device and inode change. load reads every row with its rowid, creating the table in a
 * file that lacks it, and save applies an ArticleChanges set inside one transaction and returns
 * the new rowids. file_ records which file the loaded or saved rows belong to, which holdsRowsOf
 * checks.
 */
#include "articles/article_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/cp1251.h"
#include "base/sqlite_db.h"
#include "base/ports.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

// Declared noreturn, so the column readers need no return after calling it.
[[noreturn]] void failDb(const fs::path& file, const std::string& why) {
    throw PlatformError("Baza artikala " + file.string() + ": " + why);
}

// The article table's file.
class Db : public SqliteDb {
public:
    Db(const fs::path& file, int flags) : SqliteDb(file, flags, "Baza artikala") {}
};

class Stmt : public SqliteStatement {
public:
    using SqliteStatement::SqliteStatement;
    // The reset lets the same prepared statement be bound and run again for the next record.
    void run() {
        step();
        sqlite3_reset(s_);
    }
    // An empty text is stored as NULL and reads back empty. SQLITE_TRANSIENT makes SQLite copy u,
    // which dies when the lambda returns.
    void text(int i, const std::string& cp1251) {
        const int rc = cp1251.empty()
                           ? sqlite3_bind_null(s_, i)
                           : [&] {
                                 const std::string u = cp1251ToUtf8(cp1251);
                                 return sqlite3_bind_text(s_, i, u.data(), static_cast<int>(u.size()),
                                                          SQLITE_TRANSIENT);
                             }();
        check(rc);
    }
    // nullopt is stored as NULL.
    void integer(int i, const std::optional<int>& v) { check(v ? sqlite3_bind_int(s_, i, *v) : sqlite3_bind_null(s_, i)); }
    void real(int i, const std::optional<double>& v) { check(v ? sqlite3_bind_double(s_, i, *v) : sqlite3_bind_null(s_, i)); }
    void rowid(int i, std::int64_t v) { check(sqlite3_bind_int64(s_, i, v)); }
};

constexpr const char* kCreate =
    "CREATE TABLE artikli (KSIFRA TEXT, SIFRA INTEGER, BARKOD TEXT, NAZIV TEXT, CENA REAL, PORESKA_GRUPA INTEGER)";
constexpr const char* kSelect = "SELECT rowid, KSIFRA, SIFRA, BARKOD, NAZIV, CENA, PORESKA_GRUPA FROM artikli";
constexpr const char* kInsert =
    "INSERT INTO artikli (KSIFRA, SIFRA, BARKOD, NAZIV, CENA, PORESKA_GRUPA) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kUpdate =
    "UPDATE artikli SET KSIFRA = ?1, SIFRA = ?2, BARKOD = ?3, NAZIV = ?4, CENA = ?5, PORESKA_GRUPA = ?6 "
    "WHERE rowid = ?7";
constexpr const char* kDelete = "DELETE FROM artikli WHERE rowid = ?1";

bool hasTable(Db& db) {
    // lower() matches a table name in any case, such as "Artikli".
    Stmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = 'artikli'");
    return s.step();
}

void bindArticle(Stmt& s, const Article& a) {
    s.text(1, a.KSIFRA);
    s.integer(2, a.SIFRA);
    s.text(3, a.BARKOD);
    s.text(4, a.NAZIV);
    s.real(5, a.CENA);
    s.integer(6, a.PORESKA_GRUPA);
}

// NULL reads as an empty string; the null-pointer guard keeps the string_view from pointing at
// nothing.
std::string textColumn(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return utf8ToCp1251(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
}

// Hand-filled files may hold numbers as text or as whole-valued reals.
std::optional<int> wholeColumn(const fs::path& file, sqlite3_stmt* s, int i, const char* field) {
    // Integer 42 gives 42, real 3.0 gives 3, while 3.5, 3e9 or text that wholeFromText refuses
    // fall to the error. Column 0 of kSelect is the rowid, which the message names.
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(s, i);
        if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(s, i);
        if (v == std::trunc(v) && v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
        break;
    }
    case SQLITE_TEXT:
        try {
            return wholeFromText(textColumn(s, i), field);
        } catch (const PlatformError&) {
        }
        break;
    default:
        break;
    }
    failDb(file, std::string(field) + " u redu " + std::to_string(sqlite3_column_int64(s, 0)) +
                   " nije ispravan ceo broj");
}

// Integers are widened to double; text goes through decimalFromText, so "12,5" is read as 12.5.
std::optional<double> decimalColumn(const fs::path& file, sqlite3_stmt* s, int i, const char* field) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, i);
    case SQLITE_TEXT:
        try {
            return decimalFromText(textColumn(s, i), field);
        } catch (const PlatformError&) {
        }
        break;
    default:
        break;
    }
    failDb(file, std::string(field) + " u redu " + std::to_string(sqlite3_column_int64(s, 0)) + " nije ispravan broj");
}

}  // namespace

// The open file, and which file it is (a script may replace artikli.dat).
class ArticleStore::Connection {
public:
    // The identity is taken after opening, so a file just made by SQLITE_OPEN_CREATE already has
    // one.
    Connection(const fs::path& file, int flags) : db(file, flags), path(file) {
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("PRAGMA synchronous=NORMAL");
        id = identity(file);
    }
    Db db;
    fs::path path;
    std::optional<FileId> id;
};

ArticleStore::ArticleStore() = default;
ArticleStore::~ArticleStore() = default;

void ArticleStore::close() { db_.reset(); }

// Device and inode together identify the file; a path that cannot be stat'ed gives nullopt.
std::optional<ArticleStore::FileId> ArticleStore::identity(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

ArticleStore::Connection& ArticleStore::open(const fs::path& file, bool create) {
    // A new connection is made when there is none, the path differs, or the identity is missing or
    // has changed, as when another file was put in place at the same path. The old one is closed
    // first.
    if (!db_ || db_->path != file || !db_->id || identity(file) != db_->id) {
        db_.reset();
        // One thread uses it: no mutex around every column read.
        db_ = std::make_unique<Connection>(
            file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0));
    }
    return *db_;
}

// A missing file yields no rows, clears file_ and closes the connection without making a file.
std::vector<StoredArticle> ArticleStore::load(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        close();
        file_.reset();
        return {};
    }
    std::vector<StoredArticle> rows;
    {
        Db& db = open(file, false).db;
        if (!hasTable(db)) db.exec(kCreate);
        Stmt s(db, kSelect);
        // A bad value throws in the middle of the loop: the rows gathered are dropped and file_
        // stays as it was.
        while (s.step()) {
            sqlite3_stmt* q = s.get();
            StoredArticle r;
            r.rowid = sqlite3_column_int64(q, 0);
            r.article.KSIFRA = textColumn(q, 1);
            r.article.SIFRA = wholeColumn(file, q, 2, "SIFRA");
            r.article.BARKOD = textColumn(q, 3);
            r.article.NAZIV = textColumn(q, 4);
            r.article.CENA = decimalColumn(file, q, 5, "CENA");
            r.article.PORESKA_GRUPA = wholeColumn(file, q, 6, "PORESKA_GRUPA");
            rows.push_back(std::move(r));
        }
    }
    // file_ changes only once every row has been read.
    file_ = db_->id;
    return rows;
}

bool ArticleStore::holdsRowsOf(const fs::path& file) const { return file_ && identity(file) == file_; }

std::vector<std::int64_t> ArticleStore::save(const fs::path& file, const ArticleChanges& changes) {
    std::vector<std::int64_t> rowids;
    rowids.reserve(changes.inserted.size());

    Db& db = open(file, true).db;
    // IMMEDIATE takes the write lock at the start, so the whole change set goes in or none of it
    // does.
    db.exec("BEGIN IMMEDIATE");
    try {
        if (!hasTable(db)) db.exec(kCreate);
        // replaceAll empties the table and makes the deleted list moot; otherwise deletions run
        // before updates and inserts.
        if (changes.replaceAll) {
            db.exec("DELETE FROM artikli");
        } else if (!changes.deleted.empty()) {
            Stmt del(db, kDelete);
            for (const std::int64_t rowid : changes.deleted) {
                del.rowid(1, rowid);
                del.run();
            }
        }
        if (!changes.updated.empty()) {
            Stmt upd(db, kUpdate);
            for (const ArticleChanges::Update& u : changes.updated) {
                bindArticle(upd, *u.article);
                upd.rowid(7, u.rowid);
                upd.run();
            }
        }
        if (!changes.inserted.empty()) {
            Stmt ins(db, kInsert);
            for (const Article* a : changes.inserted) {
                bindArticle(ins, *a);
                ins.run();
                // The rowids follow the order of changes.inserted, so the caller can match each
                // one to its record.
                rowids.push_back(sqlite3_last_insert_rowid(db.handle()));
            }
        }
        db.exec("COMMIT");
    } catch (...) {
        // The result of the rollback is ignored so that the original exception is the one
        // rethrown, and file_ is left unchanged.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    file_ = db_->id;
    return rowids;
}

}  // namespace kestora
