#pragma once
// The articles window's grid (DBGrid1 with its navigator) over the local
// table: rows in SIFRA order, one row edited at a time and posted when the
// operator leaves it, a new row at the end that is dropped when left
// untouched, KSIFRA left-padded with "0" to 13 digits, tax groups 0 to 8,
// and a question before a record is deleted. Texts are the table's
// Windows-1251 bytes; a front end converts them only for display.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "articles/article_table.h"
#include "base/operator.h"

namespace kestora {

class ArticleGrid {
public:
    enum Column { KSIFRA, SIFRA, BARKOD, NAZIV, CENA, PORESKA_GRUPA, kColumns };
    static constexpr int kKsifraLength = 13;
    static constexpr int kMaxTaxGroup = 8;
    // The column titles: the field names, "POREZ" for the tax group.
    static const char* title(int column);

    ArticleGrid(ArticleTable& table, Operator& op) : table_(table), op_(op) {}

    // False while a device operation runs: the table is theirs then.
    bool editable = true;

    // Rows of the table, and the new row when there is one.
    int rowCount();
    // A cell as the table holds it; the row being edited shows its edits.
    std::string text(int row, int column);
    // The operator typed text into a cell: the row becomes the edited row.
    // Text that is not a value of the column changes nothing: the reason
    // comes back.
    std::optional<std::string> setText(int row, int column, const std::string& text);
    // Leaving the KSIFRA column: a shorter code gets leading zeros.
    void leaveKsifra(int row);

    int currentRow();
    // Going to another row posts the edited one, or drops an untouched new row.
    void moveTo(int row);
    void first() { moveTo(0); }
    void prior() { moveTo(currentRow() - 1); }
    void next() { moveTo(currentRow() + 1); }
    void last() { moveTo(rowCount() - 1); }
    // A new empty row at the end, made current.
    void insertRow();
    // Asks, then deletes the current row's record; true when it is gone.
    bool deleteRow();
    // The edited row into the table (a new row only when touched).
    void post();
    // The edits dropped; an edited new row too.
    void cancel();
    // Grows whenever what the grid shows may have changed.
    std::uint64_t version();
    // Grows when rows were added, removed or reordered.
    std::uint64_t layout() {
        refresh();
        return layout_;
    }

private:
    // Brings the rows in line with the table (force: after the grid's own
    // changes) and finds the current row again.
    void refresh(bool force = false);
    int indexOf(ArticleTable::Row r) const;
    bool onNewRow() const { return newRow_.has_value(); }
    // The row's record for editing: the edit buffer, started when needed.
    Article& editBuffer(int row);
    ArticleTable& table_;
    Operator& op_;
    std::vector<ArticleTable::Row> rows_;
    std::uint64_t seenVersion_ = ~0ull, seenGeneration_ = ~0ull;
    std::uint64_t version_ = 0, layout_ = 0;
    std::optional<ArticleTable::Row> current_;
    int currentIndex_ = 0;
    // The existing record being edited and its edits.
    std::optional<ArticleTable::Row> editRow_;
    Article edit_;
    // The new row at the end, and whether the operator typed into it.
    std::optional<Article> newRow_;
    bool newTouched_ = false;
};

}  // namespace kestora
