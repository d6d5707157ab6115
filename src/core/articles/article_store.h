#pragma once
// artikli.dat, the file behind the article table: an SQLite database with the
// table artikli (KSIFRA TEXT, SIFRA INTEGER, BARKOD TEXT, NAZIV TEXT, CENA
// REAL, PORESKA_GRUPA INTEGER; NULL where empty; text in UTF-8). Support staff
// open it with sqlite3, so its layout stays as it is. A row is known by its
// rowid, which lets a save write only what changed; the store remembers which
// file the rowids it handed out belong to.
#include <cstdint>
#include <filesystem>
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

private:
    std::filesystem::path file_;  // the file the rowids refer to
    bool inFile_ = false;         // that file exists and holds the rows
};

}  // namespace kestora
