#pragma once
// The idempotency keys of files posted over HTTP and what became of each,
// in a small SQLite file in the working folder: a caller that lost its
// connection, or a bridge that was killed, still answers for every key.
// Records are kept 30 days.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/sqlite_db.h"

namespace kestora {

inline constexpr const char* kKeyStoreFileName = "kestora-api.db";

struct KeyRecord {
    std::string key;
    bool command = false;     // a command file, else a receipt
    std::string digest;       // of the body, to tell a repeat from a conflict
    std::string name;         // the file's name in its input folder
    std::string state;        // queued, printing, printed, refused, interrupted; done for commands
    long long number = -1;    // the device's receipt number, where it gave one
    std::string archive;      // where the file went
    std::string errors;       // the description's lines, for refused
    long long at = 0;         // when the state was reached (seconds since the epoch)
};

// A digest of a body: its length and two 64-bit hashes.
std::string bodyDigest(const std::string& body);

class KeyStore {
public:
    explicit KeyStore(const std::filesystem::path& file);
    std::optional<KeyRecord> find(const std::string& key) const;
    void insert(const KeyRecord& r);
    void remove(const std::string& key);
    // The record of the newest key for this file whose file has not reached
    // its place yet, moved on to a new state.
    bool update(const KeyRecord& r);
    std::optional<KeyRecord> byName(bool command, const std::string& name) const;
    std::vector<KeyRecord> recent(int count) const;
    // Records not yet in a final state.
    std::vector<KeyRecord> unfinished() const;
    // The next number of the receipt counter, kept on disk.
    long long nextNumber();
    void forgetBefore(long long seconds);

private:
    std::vector<KeyRecord> select(const char* where, const std::string& arg, int limit) const;
    mutable SqliteDb db_;
};

}  // namespace kestora
