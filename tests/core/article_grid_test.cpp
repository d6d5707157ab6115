// The articles window's grid over the local table: edits held until the row
// is left, the new row, the KSIFRA padding, the tax group's list, deleting
// with a question, and what the window's buttons do with the edits.
#include <gtest/gtest.h>

#include "articles/article_grid.h"
#include "base/cp1251.h"
#include "fakes.h"

namespace kestora::test {
namespace {

// The fixture builds each member from the ones declared before it: the dialog talks through the
// fake port, the operator uses both, and the grid shows the table and asks the operator its
// questions.
struct Grid : ::testing::Test {
    FakeOperator port;
    OperatorDialog dialog{port};
    Operator op{dialog, port, nullptr};
    ArticleTable table;
    ArticleGrid grid{table, op};

    // The records go in out of number order (30, 10, 20), so a grid that lists them as PRVI,
    // DRUGI, TRECI shows it sorts by SIFRA and not by insertion.
    void fill() {
        table.append({"0000000000030", 30, "", "TRECI", 3.0, 1});
        table.append({"0000000000010", 10, "", "PRVI", 1.0, 2});
        table.append({"0000000000020", 20, "", "DRUGI", 2.5, 0});
    }
    // Reads one column down every grid row, top to bottom, so a test can compare a whole column in
    // one check.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < grid.rowCount(); ++r) out.push_back(grid.text(r, c));
        return out;
    }
    using Names = std::vector<std::string>;
};

TEST_F(Grid, ShowsTheTableInNumberOrderWithItsTitles) {
    fill();
    // Number 40 sorts last, and the name stays in the table's single-byte encoding through to the
    // grid's text.
    table.append({"", 40, "", utf8ToCp1251("ХЛЕБ"), 45.5, 8});
    EXPECT_EQ(column(ArticleGrid::NAZIV), (Names{"PRVI", "DRUGI", "TRECI", utf8ToCp1251("ХЛЕБ")}));
    // Prices lose trailing zeros: 1.0 shows as "1", 3.0 as "3".
    EXPECT_EQ(column(ArticleGrid::CENA), (Names{"1", "2.5", "3", "45.5"}));
    EXPECT_EQ(column(ArticleGrid::PORESKA_GRUPA), (Names{"2", "0", "1", "8"}));
    const Names titles{"KSIFRA", "SIFRA", "BARKOD", "NAZIV", "CENA", "POREZ"};
    for (int c = 0; c < ArticleGrid::kColumns; ++c) EXPECT_EQ(ArticleGrid::title(c), titles[c]);
}

// setText returns true when it refuses the text. By these cases, tax groups 0 to 8 or an empty
// cell are taken, a comma price "1,5" becomes 1.5, and a KSIFRA over 13 characters or with a
// letter is refused.
TEST_F(Grid, TextThatIsNotAValueOfItsColumnChangesNothing) {
    struct Case {
        int column;
        std::string text;
        bool taken;
        std::string shown;  // the cell afterwards
    } cases[] = {
        {ArticleGrid::PORESKA_GRUPA, "8", true, "8"},
        {ArticleGrid::PORESKA_GRUPA, "9", false, "2"},
        {ArticleGrid::PORESKA_GRUPA, "-1", false, "2"},
        {ArticleGrid::PORESKA_GRUPA, "", true, ""},
        {ArticleGrid::SIFRA, "12a", false, "10"},
        {ArticleGrid::CENA, "1,5", true, "1.5"},
        {ArticleGrid::CENA, "abc", false, "1"},
        {ArticleGrid::KSIFRA, "12a", false, "0000000000010"},
        {ArticleGrid::KSIFRA, "12345678901234", false, "0000000000010"},
        {ArticleGrid::NAZIV, utf8ToCp1251("МЛЕКО"), true, utf8ToCp1251("МЛЕКО")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ArticleGrid::title(c.column)) + " '" + c.text + "'");
        // The table is reset to one row each time, so one case's edit cannot show up in the next.
        table.empty();
        table.append({"0000000000010", 10, "", "PRVI", 1.0, 2});
        const auto refused = grid.setText(0, c.column, c.text);
        EXPECT_EQ(!refused, c.taken);
        EXPECT_EQ(grid.text(0, c.column), c.shown);
        grid.post();
        table.first();
        // A fresh grid over the posted table shows what was stored, not the first grid's held
        // edit.
        EXPECT_EQ(ArticleGrid(table, op).text(0, c.column), c.shown) << "what the table holds once posted";
    }
}

// Padding happens only when the cell is left, not in setText: "123" becomes ten zeros then 123,
// thirteen digits in all, and an empty code stays empty.
TEST_F(Grid, LeavingTheCodeColumnPadsItWithZeros) {
    const std::pair<std::string, std::string> cases[] = {
        {"123", "0000000000123"}, {"1234567890123", "1234567890123"}, {"", ""}, {"0", "0000000000000"}};
    for (const auto& [typed, stored] : cases) {
        table.empty();
        table.append({"", 5, "", "X", 1.0, 0});
        ASSERT_FALSE(grid.setText(0, ArticleGrid::KSIFRA, typed));
        grid.leaveKsifra(0);
        grid.post();
        table.first();
        EXPECT_EQ(table.current().KSIFRA, stored) << typed;
    }
}

// SIFRA 10 becomes 25, so once posted the row must sort between DRUGI (20) and TRECI (30).
TEST_F(Grid, EditsStayOnTheRowUntilItIsLeftAndTheRowFollowsItsNumber) {
    fill();
    grid.moveTo(0);
    ASSERT_FALSE(grid.setText(0, ArticleGrid::SIFRA, "25"));
    ASSERT_FALSE(grid.setText(0, ArticleGrid::NAZIV, "PRVI NOVI"));
    table.findKey(10);
    EXPECT_EQ(table.current().NAZIV, "PRVI") << "the table waits for the row to be left";
    EXPECT_EQ(grid.text(0, ArticleGrid::NAZIV), "PRVI NOVI") << "the grid shows the edits";

    grid.moveTo(2);  // onto TRECI, which moves up once the edit is posted
    EXPECT_EQ(column(ArticleGrid::NAZIV), (Names{"DRUGI", "PRVI NOVI", "TRECI"}));
    // The current row follows the record moved to, not the index; here TRECI keeps index 2 because
    // the edited row moves above it.
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.text(grid.currentRow(), ArticleGrid::NAZIV), "TRECI") << "the row the operator went to";
}

// next on the last row and prior on the first both leave the row where it is.
TEST_F(Grid, TheNavigatorWalksAndStopsAtTheEnds) {
    fill();
    grid.last();
    EXPECT_EQ(grid.currentRow(), 2);
    grid.next();
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.rowCount(), 3) << "next on the last row adds nothing";
    grid.prior();
    EXPECT_EQ(grid.currentRow(), 1);
    grid.first();
    grid.prior();
    EXPECT_EQ(grid.currentRow(), 0);
}

// The new row sits at the end (index 3) and leaves without a trace when the grid moves away before
// anything is typed.
TEST_F(Grid, AnUntouchedNewRowIsDroppedAndATypedOneTakesItsPlace) {
    fill();
    grid.insertRow();
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.currentRow(), 3);
    grid.moveTo(0);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(table.count(), 3u);

    grid.insertRow();
    ASSERT_FALSE(grid.setText(3, ArticleGrid::SIFRA, "15"));
    ASSERT_FALSE(grid.setText(3, ArticleGrid::NAZIV, "NOVI"));
    EXPECT_EQ(table.count(), 3u) << "not in the table while it is being typed";
    grid.post();
    EXPECT_EQ(table.count(), 4u);
    // SIFRA 15 places the posted record between 10 and 20, at index 1.
    EXPECT_EQ(column(ArticleGrid::NAZIV), (Names{"PRVI", "NOVI", "DRUGI", "TRECI"}));
    EXPECT_EQ(grid.currentRow(), 1) << "the new record stays current at its place";
}

TEST_F(Grid, DeletingAsksFirst) {
    fill();
    grid.moveTo(1);
    // Answers are button numbers in order: 1 is U redu, 2 is Otkaz.
    port.answers = {2};  // Otkaz
    EXPECT_FALSE(grid.deleteRow());
    EXPECT_EQ(table.count(), 3u);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].title, "Potvrda");
    EXPECT_EQ(port.shown[0].buttons, (Names{"U redu", "Otkaz"}));

    port.answers = {1};
    EXPECT_TRUE(grid.deleteRow());
    EXPECT_EQ(column(ArticleGrid::NAZIV), (Names{"PRVI", "TRECI"}));
    EXPECT_EQ(grid.currentRow(), 1) << "the following record becomes current";

    grid.insertRow();
    // The shown count stays at two, so removing an unposted new row opens no question.
    EXPECT_TRUE(grid.deleteRow()) << "a new row goes without a question";
    EXPECT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST_F(Grid, WhileADeviceOperationRunsTheGridOnlyShows) {
    fill();
    // With editing off, setText refuses, insertRow adds nothing and deleteRow reports false.
    grid.editable = false;
    EXPECT_TRUE(grid.setText(0, ArticleGrid::NAZIV, "X"));
    grid.insertRow();
    EXPECT_FALSE(grid.deleteRow());
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.text(0, ArticleGrid::NAZIV), "PRVI");
}

TEST_F(Grid, AReloadedTableDropsTheEdits) {
    TempDir dir;
    const auto file = dir.path / "artikli.dat";
    fill();
    table.save(file);
    ASSERT_FALSE(grid.setText(0, ArticleGrid::NAZIV, "IZMENJEN"));
    grid.insertRow();
    ASSERT_FALSE(grid.setText(3, ArticleGrid::NAZIV, "NOVI"));
    // Loading replaces the table's rows, and the grid drops both the held edit and the new row, so
    // a later post writes nothing.
    table.load(file);
    EXPECT_EQ(column(ArticleGrid::NAZIV), (Names{"PRVI", "DRUGI", "TRECI"}));
    grid.post();
    EXPECT_EQ(table.count(), 3u);
}

}  // namespace
}  // namespace kestora::test
