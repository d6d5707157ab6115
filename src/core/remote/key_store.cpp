/*
 * Keeps idempotency records and a receipt counter in SQLite, through a small Query wrapper that
 * binds parameters and reads columns by index. select builds the SELECT behind the lookups that
 * return lists, and read turns a row into a KeyRecord. update moves the newest still-open record
 * of a file name on to a new state. The counter lives in its own one-row table and is advanced
 * inside a write transaction.
 */
#include "remote/key_store.h"

#include <cstdint>
#include <cstdio>

namespace kestora {

namespace {

class Query : public SqliteStatement {
public:
    using SqliteStatement::SqliteStatement;
    Query& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string need not outlive the
        // call; the explicit length keeps any embedded NUL bytes.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    bool row() { return step(); }
    std::string text(int i) const {
        const auto* t = sqlite3_column_text(s_, i);
        // A NULL column gives an empty string; the length comes from sqlite3_column_bytes rather
        // than a search for a terminator.
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : "";
    }
    long long whole(int i) const { return sqlite3_column_int64(s_, i); }
};

// This order is the one read relies on for its indexes, and it also follows KeyRecord's field
// order.
constexpr const char* kColumns = "key, command, digest, name, state, number, archive, errors, at";

KeyRecord read(const Query& q) {
    return {q.text(0), q.whole(1) != 0, q.text(2), q.text(3), q.text(4), q.whole(5), q.text(6), q.text(7), q.whole(8)};
}

std::uint64_t fnv(const std::string& s, std::uint64_t h) {
    for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

}  // namespace

std::string bodyDigest(const std::string& body) {
    char buf[64];
    // The two hashes run the same xor-then-multiply loop from different seeds, and the length
    // leads: a 5-byte body's digest begins "5-", so bodies of different lengths never match.
    std::snprintf(buf, sizeof buf, "%zu-%016llx-%016llx", body.size(),
                  static_cast<unsigned long long>(fnv(body, 0xcbf29ce484222325ULL)),
                  static_cast<unsigned long long>(fnv(body, 0x84222325cbf29ce4ULL)));
    return buf;
}

KeyStore::KeyStore(const std::filesystem::path& file)
    : db_(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, "Baza kljuceva") {
    // WAL with synchronous FULL makes each committed write durable when it commits; the index on
    // (command, name) serves the lookups in update and byName.
    db_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
             "CREATE TABLE IF NOT EXISTS keys (key TEXT PRIMARY KEY, command INTEGER, digest TEXT, name TEXT,"
             " state TEXT, number INTEGER, archive TEXT, errors TEXT, at INTEGER);"
             "CREATE INDEX IF NOT EXISTS keys_name ON keys (command, name);"
             "CREATE TABLE IF NOT EXISTS counter (next INTEGER);");
}

std::vector<KeyRecord> KeyStore::select(const char* where, const std::string& arg, int limit) const {
    const std::string sql = std::string("SELECT ") + kColumns + " FROM keys " + where + " LIMIT " + std::to_string(limit);
    Query q(db_, sql.c_str());
    // Callers whose clause has no placeholder pass an empty arg, and nothing is bound. An empty
    // key in find therefore leaves ?1 unbound, which SQLite treats as NULL, so no row matches.
    if (!arg.empty()) q.bind(1, arg);
    std::vector<KeyRecord> out;
    while (q.row()) out.push_back(read(q));
    return out;
}

std::optional<KeyRecord> KeyStore::find(const std::string& key) const {
    auto r = select("WHERE key = ?1", key, 1);
    if (r.empty()) return std::nullopt;
    return r.front();
}

void KeyStore::insert(const KeyRecord& r) {
    Query q(db_, "INSERT INTO keys (key, command, digest, name, state, number, archive, errors, at)"
                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    q.bind(1, r.key).bind(2, r.command ? 1LL : 0LL).bind(3, r.digest).bind(4, r.name).bind(5, r.state);
    q.bind(6, r.number).bind(7, r.archive).bind(8, r.errors).bind(9, r.at).row();
}

void KeyStore::remove(const std::string& key) { Query(db_, "DELETE FROM keys WHERE key = ?1").bind(1, key).row(); }

bool KeyStore::update(const KeyRecord& r) {
    // A key whose file has reached its place keeps its answer: a later file
    // of the same name (another program's, or a command file's usual name)
    // is not its.
    Query q(db_, "UPDATE keys SET state = ?1, number = ?2, archive = ?3, errors = ?4, at = ?5 WHERE key ="
                 " (SELECT key FROM keys WHERE command = ?6 AND name = ?7 AND (state IN ('queued', 'printing')"
                 " OR archive = '') ORDER BY rowid DESC LIMIT 1)");
    // Of the records with the same command flag and name that are still queued or printing, or
    // have no archive yet, only the newest by rowid changes. Example: with an earlier a.bon
    // already archived and a later one queued, only the later one moves on.
    q.bind(1, r.state).bind(2, r.number).bind(3, r.archive).bind(4, r.errors).bind(5, r.at);
    q.bind(6, r.command ? 1LL : 0LL).bind(7, r.name).row();
    // sqlite3_changes counts the rows changed by the last statement on this connection, so false
    // means no open record of that name existed.
    return sqlite3_changes(db_.handle()) > 0;
}

std::optional<KeyRecord> KeyStore::byName(bool command, const std::string& name) const {
    // Unlike update, this takes the newest record of the name whatever its state.
    Query q(db_, (std::string("SELECT ") + kColumns + " FROM keys WHERE command = ?1 AND name = ?2 ORDER BY rowid DESC LIMIT 1").c_str());
    q.bind(1, command ? 1LL : 0LL).bind(2, name);
    if (!q.row()) return std::nullopt;
    return read(q);
}

std::vector<KeyRecord> KeyStore::recent(int count) const { return select("ORDER BY rowid DESC", "", count); }

std::vector<KeyRecord> KeyStore::unfinished() const {
    // At most 1000 rows are returned.
    return select("WHERE state IN ('queued', 'printing')", "", 1000);
}

long long KeyStore::nextNumber() {
    // BEGIN IMMEDIATE takes the write lock before the read, so two connections cannot both read
    // the same next value.
    db_.exec("BEGIN IMMEDIATE");
    long long n = 1;
    {
        Query q(db_, "SELECT next FROM counter LIMIT 1");
        // An empty table starts the count at 1, and 2 is stored for the next call.
        if (q.row()) n = q.whole(0);
    }
    // Deleting and then inserting keeps the table to a single row.
    Query(db_, "DELETE FROM counter").row();
    Query(db_, "INSERT INTO counter (next) VALUES (?1)").bind(1, n + 1).row();
    db_.exec("COMMIT");
    return n;
}

// Removes records whose at is earlier than the given moment in seconds since the epoch; the
// cut-off is chosen by the caller.
void KeyStore::forgetBefore(long long seconds) { Query(db_, "DELETE FROM keys WHERE at < ?1").bind(1, seconds).row(); }

}  // namespace kestora
