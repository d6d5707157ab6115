#pragma once
// The local copy of the device's article memory (setArtikli): records kept
// in ascending SIFRA order (the index setArtikliIndexSifra), a current
// record shared by the conversations, and the file artikli.dat (through
// ArticleStore, articles/article_store.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "articles/article.h"

namespace kestora {

class ArticleTable {
public:
    // A record's handle for a view of the whole table: valid until the
    // record is deleted, or the table is emptied or loaded (generation()).
    struct Row {
        const void* node;
        bool operator==(const Row&) const = default;
    };

    ArticleTable();
    ~ArticleTable();
    ArticleTable(const ArticleTable&) = delete;
    ArticleTable& operator=(const ArticleTable&) = delete;

    // artikli.dat (its layout: article_store.h). A missing file loads as an
    // empty table. Throws PlatformError when the file cannot be read; the
    // records stay as they were.
    void load(const std::filesystem::path& file);
    // Writes only what changed since the last load or save, in one
    // transaction; everything when the file is not the one the records were
    // last loaded from or saved to, or is gone. Throws PlatformError.
    void save(const std::filesystem::path& file);

    std::size_t count() const;
    bool isEmpty() const { return count() == 0; }
    void empty();  // removes every record

    // Walking in SIFRA order. Eof() is true only after next() moved past the
    // last record (that move leaves the last record current) or when the
    // table is empty; first() and last() clear it.
    void first();
    void next();
    void last();
    bool Eof() const;
    bool hasCurrent() const;
    const Article& current() const;  // requires hasCurrent()

    // Adds a record at its place in SIFRA order (after records with the same
    // SIFRA) and makes it current.
    void append(const Article& a);
    // Edit, set fields, post: changes the current record; posting a new
    // SIFRA moves the record to its new place and it stays current.
    void edit();
    void setField(const std::string& field, const std::string& text);  // numbers from decimal text; "" empties
    Article& editing();  // the record being edited
    void post();
    void cancel();
    // Removes the current record; the following record becomes current.
    void deleteCurrent();
    // Makes the first record with this SIFRA current; false (nothing current
    // to edit) when there is none.
    bool findKey(int sifra);
    // The first record in SIFRA order whose non-empty KSIFRA or BARKOD
    // equals code (both trimmed), made current. False when none.
    bool findCandidate(const std::string& code);
    // The first record in SIFRA order whose KSIFRA or BARKOD equals code
    // (both trimmed) and that accept() takes, made current. With
    // emptyMatchesEmpty an empty field equals an empty code (model 2's rule);
    // otherwise empty fields never match.
    bool findMatch(const std::string& code, const std::function<bool(const Article&)>& accept, bool emptyMatchesEmpty);

    // Every record in SIFRA order.
    std::vector<Row> rows() const;
    const Article& at(Row r) const;
    Row currentRow() const;  // requires hasCurrent()
    void makeCurrent(Row r);
    // Grows with every change to the records (also a posted edit).
    std::uint64_t version() const;
    // Grows when the table is emptied or loaded: every Row is gone.
    std::uint64_t generation() const;

private:
    struct Impl;
    Impl* d_;
};

}  // namespace kestora
