/*
 * Shows the article table as grid rows: a cached list of row handles, rebuilt when the table's
 * version or generation moves, plus at most one pending change, either a copy of an existing
 * record (editRow_ with edit_) or a new row placed past the last one. setText edits only the
 * buffer; post, which moveTo and insertRow call first, writes it to the table. version_ counts
 * changes to what is shown and layout_ changes to which rows exist or their order, so a front end
 * can choose between redrawing and rebuilding.
 */
#include "articles/article_grid.h"

#include <algorithm>
#include <charconv>

#include "base/ports.h"

namespace kestora {

namespace {

// Indexed by Column, so the order must match the enum.
const char* const kFields[] = {"KSIFRA", "SIFRA", "BARKOD", "NAZIV", "CENA", "PORESKA_GRUPA"};

std::string whole(const std::optional<int>& v) { return v ? std::to_string(*v) : ""; }

// The shortest text that reads back as the same number: 100, 12.5, 0.99.
std::string decimal(const std::optional<double>& v) {
    if (!v) return "";
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
    return ec == std::errc() ? std::string(buf, end) : "";
}

std::string cell(const Article& a, int column) {
    switch (column) {
        case ArticleGrid::KSIFRA: return a.KSIFRA;
        case ArticleGrid::SIFRA: return whole(a.SIFRA);
        case ArticleGrid::BARKOD: return a.BARKOD;
        case ArticleGrid::NAZIV: return a.NAZIV;
        case ArticleGrid::CENA: return decimal(a.CENA);
        case ArticleGrid::PORESKA_GRUPA: return whole(a.PORESKA_GRUPA);
        default: return "";
    }
}

bool digitsOnly(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const char* ArticleGrid::title(int column) {
    if (column == PORESKA_GRUPA) return "POREZ";
    return column >= 0 && column < kColumns ? kFields[column] : "";
}

// The table's changes and the grid's own both raise the sum.
std::uint64_t ArticleGrid::version() { return table_.version() + version_; }

// seen values start at ~0, so the first call always rebuilds. The current row is found again by
// its handle; when it has gone, the old index is clamped. Index 7 of 8 rows after two deletions
// becomes 5, the last row.
void ArticleGrid::refresh(bool force) {
    if (!force && table_.version() == seenVersion_ && table_.generation() == seenGeneration_) return;
    if (table_.generation() != seenGeneration_) {
        // Emptied or loaded: nothing the grid held is there any more.
        editRow_.reset();
        current_.reset();
        newRow_.reset();
        currentIndex_ = 0;
        ++layout_;
    }
    seenVersion_ = table_.version();
    seenGeneration_ = table_.generation();
    std::vector<ArticleTable::Row> rows = table_.rows();
    if (rows != rows_) ++layout_;
    rows_ = std::move(rows);
    // The edited record was deleted under the grid: its edits are dropped.
    if (editRow_ && indexOf(*editRow_) < 0) editRow_.reset();
    if (newRow_) {
        // The new row sits at index rows_.size(), one past the last record.
        currentIndex_ = static_cast<int>(rows_.size());
    } else {
        const int at = current_ ? indexOf(*current_) : -1;
        currentIndex_ = at >= 0 ? at : std::clamp(currentIndex_, 0, std::max(0, static_cast<int>(rows_.size()) - 1));
        current_ = rows_.empty() ? std::nullopt : std::optional(rows_[static_cast<std::size_t>(currentIndex_)]);
    }
    ++version_;
}

int ArticleGrid::indexOf(ArticleTable::Row r) const {
    const auto it = std::find(rows_.begin(), rows_.end(), r);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int ArticleGrid::rowCount() {
    refresh();
    return static_cast<int>(rows_.size()) + (onNewRow() ? 1 : 0);
}

int ArticleGrid::currentRow() {
    refresh();
    return currentIndex_;
}

// The new row shows its buffer, the edited record shows edit_, and every other row shows the
// table.
std::string ArticleGrid::text(int row, int column) {
    refresh();
    if (row < 0 || row >= rowCount()) return "";
    if (onNewRow() && row == static_cast<int>(rows_.size())) return cell(*newRow_, column);
    const ArticleTable::Row r = rows_[static_cast<std::size_t>(row)];
    return cell(editRow_ && *editRow_ == r ? edit_ : table_.at(r), column);
}

// Starting a buffer for a different row overwrites edit_, which is why setText calls moveTo, and
// so post, before it gets here.
Article& ArticleGrid::editBuffer(int row) {
    if (onNewRow() && row == static_cast<int>(rows_.size())) return *newRow_;
    const ArticleTable::Row r = rows_[static_cast<std::size_t>(row)];
    if (!editRow_ || !(*editRow_ == r)) {
        editRow_ = r;
        edit_ = table_.at(r);
    }
    return edit_;
}

// Validation runs on a copy and is written back only when every check passes. "9" in PORESKA_GRUPA
// parses but exceeds 8, so the reason returns and the buffer keeps its old value. An empty KSIFRA
// passes the digit test, so the code can be cleared.
std::optional<std::string> ArticleGrid::setText(int row, int column, const std::string& text) {
    if (!editable) return "Tabela se ne menja dok traje rad sa kasom.";
    moveTo(row);
    // moveTo clamps, so a row outside the grid lands elsewhere and is refused here.
    if (row != currentRow() || column < 0 || column >= kColumns) return "Nema tog polja.";
    if (column == KSIFRA && (!digitsOnly(text) || text.size() > kKsifraLength))
        return "KSIFRA: najvise 13 cifara.";
    Article& a = editBuffer(row);
    Article value = a;
    try {
        setArticleField(value, kFields[column], text);
    } catch (const PlatformError& e) {
        return e.what();
    }
    if (column == PORESKA_GRUPA && value.PORESKA_GRUPA &&
        (*value.PORESKA_GRUPA < 0 || *value.PORESKA_GRUPA > kMaxTaxGroup))
        return "PORESKA_GRUPA: od 0 do 8.";
    a = std::move(value);
    // Only a typed-into new row is later appended by post.
    if (onNewRow()) newTouched_ = true;
    ++version_;
    return std::nullopt;
}

// "4711" gets nine zeros to make 13 digits; an empty or full-length code is left alone, and
// setText still checks the result.
void ArticleGrid::leaveKsifra(int row) {
    if (!editable || row < 0 || row >= rowCount()) return;
    const std::string code = text(row, KSIFRA);
    if (code.empty() || code.size() >= kKsifraLength) return;
    setText(row, KSIFRA, std::string(kKsifraLength - code.size(), '0') + code);
}

// The target handle is taken before post, since posting may append or reorder rows. Landing on the
// new row's place gives no handle, and once post has removed the new row the index becomes 0.
void ArticleGrid::moveTo(int row) {
    refresh();
    const int count = rowCount();
    if (count == 0) return;
    row = std::clamp(row, 0, count - 1);
    if (row == currentIndex_) return;
    // The row to land on, wherever posting moves it.
    const std::optional<ArticleTable::Row> target =
        row < static_cast<int>(rows_.size()) ? std::optional(rows_[static_cast<std::size_t>(row)]) : std::nullopt;
    post();
    refresh();
    current_ = target;
    currentIndex_ = target ? indexOf(*target) : 0;
    ++version_;
}

// Posting first settles the earlier edit or new row. The new row starts untouched, so leaving it
// without typing drops it.
void ArticleGrid::insertRow() {
    if (!editable) return;
    post();
    refresh();
    newRow_ = Article{};
    newTouched_ = false;
    ++layout_;
    current_.reset();
    currentIndex_ = static_cast<int>(rows_.size());
    ++version_;
}

bool ArticleGrid::deleteRow() {
    refresh();
    if (!editable || rowCount() == 0) return false;
    // Deleting the new row only drops it and asks nothing.
    if (onNewRow()) {
        cancel();
        return true;
    }
    if (!op_.confirm("Potvrda", "Obrisati izabrani artikal?")) return false;
    // The current row is found again after the question and may be gone, which gives false.
    refresh();  // the question may have let the table change
    if (!current_) return false;
    editRow_.reset();
    table_.makeCurrent(*current_);
    table_.deleteCurrent();
    current_.reset();
    refresh();
    return true;
}

// A touched new row is appended first and becomes current, then the edited record goes through the
// table's own edit buffer. The forced refresh rebuilds even when the table's version did not move,
// as when an untouched new row was simply dropped.
void ArticleGrid::post() {
    refresh();
    if (!newRow_ && !editRow_) return;  // nothing to post
    if (newRow_) {
        const bool keep = newTouched_;
        const Article a = std::move(*newRow_);
        newRow_.reset();
        newTouched_ = false;
        ++layout_;
        if (keep) {
            table_.append(a);
            current_ = table_.currentRow();
        }
        ++version_;
    }
    if (editRow_) {
        table_.makeCurrent(*editRow_);
        editRow_.reset();
        table_.editing() = edit_;
        table_.post();
        ++version_;
    }
    refresh(true);
}

void ArticleGrid::cancel() {
    editRow_.reset();
    if (newRow_) ++layout_;
    newRow_.reset();
    newTouched_ = false;
    ++version_;
    refresh(true);
}

}  // namespace kestora
