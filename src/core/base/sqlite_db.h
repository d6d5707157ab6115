#pragma once
// An SQLite file held open, whose failures throw a PlatformError that
// names what the file is ("Baza artikala <path>: <why>").
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "base/ports.h"

namespace kestora {

class SqliteDb {
public:
    SqliteDb(const std::filesystem::path& file, int flags, std::string what) : file_(file), what_(std::move(what)) {
        const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            fail(why);
        }
        // A person looking at the file with sqlite3 may hold a lock briefly.
        sqlite3_busy_timeout(db_, 1000);
    }
    ~SqliteDb() { sqlite3_close(db_); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* handle() const { return db_; }
    [[noreturn]] void fail() const { fail(sqlite3_errmsg(db_)); }
    [[noreturn]] void fail(const std::string& why) const { throw PlatformError(what_ + " " + file_.string() + ": " + why); }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }

private:
    std::filesystem::path file_;
    std::string what_;
    sqlite3* db_ = nullptr;
};

// One prepared statement of an open file; a failure throws as the file does.
class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &s_, nullptr) != SQLITE_OK) db.fail();
    }
    ~SqliteStatement() { sqlite3_finalize(s_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* get() const { return s_; }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) db_.fail();
        return false;
    }

protected:
    void check(int rc) {
        if (rc != SQLITE_OK) db_.fail();
    }
    SqliteDb& db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace kestora
