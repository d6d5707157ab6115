#pragma once
// artikli.dat, the file behind the article table: an SQLite database with the
// table artikli (KSIFRA TEXT, SIFRA INTEGER, BARKOD TEXT, NAZIV TEXT, CENA
// REAL, PORESKA_GRUPA INTEGER; NULL where empty; text in UTF-8). Support staff
// open it with sqlite3, so its layout stays as it is. A row is known by its
// rowid, which lets a save write only what changed; the store remembers which
// file the rowids it handed out belong to.
//
// The file stays open between saves (a save after every answer of a device
// loop costs no open), in write-ahead-log mode with synchronous=NORMAL: a
// commit is not forced to the disk, so a power cut may lose the last saves
// (the device's memory still holds them; the next read brings them back)
// but never leaves a damaged file. The log is folded into artikli.dat by
// SQLite as it grows and when the file is closed; sqlite3 reads both.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "articles/article.h"

namespace kestora {

// One row of the file.
struct StoredArticle {
    std::int64_t rowid;
    Article article;
};

// What one save writes, in this order: the deletions, the updates, the new rows.
struct ArticleChanges {
    bool replaceAll = false;                  // every row is deleted first (deleted is passed over)
    std::span<const std::int64_t> deleted{};  // rowids
    struct Update {
        std::int64_t rowid;
        const Article* article;
    };
    std::vector<Update> updated{};
    std::vector<const Article*> inserted{};  // rowids grow in this order
};

class ArticleStore {
public:
    ArticleStore();
    ~ArticleStore();
    ArticleStore(const ArticleStore&) = delete;
    ArticleStore& operator=(const ArticleStore&) = delete;

    // Every row of file, in no promised order. A missing file has no rows
    // and is not created; a file without the table is given it. Numbers kept
    // as text or as whole-valued reals (a file filled by hand) are read as
    // numbers. Throws PlatformError when the file cannot be read; nothing
    // changes then.
    std::vector<StoredArticle> load(const std::filesystem::path& file);

    // True when the rowids handed out by the last load or save are rows of
    // file: the file they came from (by its real path), still there, and not
    // one that was missing when it was loaded.
    bool holdsRowsOf(const std::filesystem::path& file) const;

    // Writes the changes in one transaction, creating the file and the table
    // where they are missing, and returns the rowids of the new rows in their
    // order. Throws PlatformError; the transaction is rolled back then.
    std::vector<std::int64_t> save(const std::filesystem::path& file, const ArticleChanges& changes);

    // Closes the file (the log folded in); the next load or save opens it.
    void close();

private:
    class Connection;
    // The open file for path, opened (and created when create) where it is
    // not open yet or the file under the name was replaced.
    Connection& open(const std::filesystem::path& file, bool create);
        // Which file a name leads to (any spelling, through links): its device
    // and inode; none for a missing file.
    struct FileId {
        unsigned long long dev = 0, ino = 0;
        bool operator==(const FileId&) const = default;
    };
    static std::optional<FileId> identity(const std::filesystem::path& file);
    std::unique_ptr<Connection> db_;
    std::optional<FileId> file_;  // the file the rowids refer to, when it held them
};

}  // namespace kestora
