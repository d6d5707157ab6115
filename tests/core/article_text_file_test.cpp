// The article text file: the line layouts byte for byte, the import's
// rules, and a round trip through a real file.
#include <gtest/gtest.h>

#include <fstream>

#include "articles/article_text_file.h"
#include "base/cp1251.h"
#include "fakes.h"

namespace kestora::test {

// Each case builds one line from an Article, a flag for a five-place number or four places, and a
// name width n. The expected line reads: number, the third Article field padded to 13, the name
// padded with spaces or cut to n, the price in hundredths over 9 places, the first Article field
// padded to 13, and a two-digit tax group. For 85.5 the price is 8550 hundredths, written
// 000008550. For 12.345 it is 1234.5, so the fraction past the hundredth keeps its point.
TEST(ArticleTextFile, LinesOfBothLayouts) {
    struct Case {
        const char* what;
        Article a;
        bool five;
        int n;
        std::string line;
    };
    const Case cases[] = {
        {"the printer, name width 10", {"123", 12, "", "MLEKO", 85.5, 2}, true, 10,
         "00012" + std::string(13, '0') + "MLEKO     " + "000008550" + "0000000000123" + "02"},
        {"four places on model 1", {"123", 12, "", "MLEKO", 85.5, 2}, false, 10,
         "0012" + std::string(13, '0') + "MLEKO     " + "000008550" + "0000000000123" + "02"},
        {"a long name is cut; a bar code padded", {"", 7, "8600", "ABCDEFGHIJKL", 1.0, 8}, true, 5,
         "00007" "0000000008600" "ABCDE" "000000100" + std::string(13, '0') + "08"},
        {"a fraction of a hundredth stays", {"1", 1, "1", "A", 12.345, 1}, true, 1,
         "00001" "0000000000001" "A" "0001234.5" "0000000000001" "01"},
        {"Cyrillic stays in its Windows-1251 bytes", {"1", 1, "", utf8ToCp1251("ХЛЕБ"), 45.0, 1}, true, 4,
         "00001" + std::string(13, '0') + utf8ToCp1251("ХЛЕБ") + "000004500" + std::string(12, '0') + "1" + "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(articleTextLine(c.a, c.five, c.n), c.line);
    }
    // The export file name is the module number framed as ARTBON_<number>.TXT.
    EXPECT_EQ(articleTextFileName("123456"), "ARTBON_123456.TXT");
}

TEST(ArticleTextFile, ImportRules) {
    TempDir dir;
    const auto file = dir.path / "a.txt";
    // Three CRLF-ended lines in the four-place layout with a name width of 9: number 0704, a line
    // whose price has a letter in it, and a line that stops right after its name.
    std::ofstream(file, std::ios::binary) << "0704" + std::string(13, '0') + "SKRIVEN  " "000000100" + std::string(13, '0') + "01\r\n"
                                          << "0005" "0000000000000" "SLOVA    " "0001x2300" "0000000000005" "02\r\n"
                                          << "0006" "0000000000006" "KRATKA\r\n";
    ArticleTable t;
    // A record that is already in the table; the count of two below shows the import empties the
    // table before it reads, so this record is gone afterwards.
    t.append({"x", 99, "x", "STARI", 1.0, 1});
    // Four places and a name width of 9, matching the lines just written.
    importArticleText(t, file, false, 9);
    ASSERT_EQ(t.count(), 2u) << "0704 adds no record on the four-place models";
    t.first();
    EXPECT_EQ(t.current().SIFRA, 5);
    EXPECT_EQ(t.current().NAZIV, "SLOVA");
    EXPECT_EQ(t.current().CENA, 0.0) << "letters among the digits";
    EXPECT_EQ(t.current().PORESKA_GRUPA, 2);
    t.next();
    EXPECT_EQ(t.current().SIFRA, 6);
    EXPECT_EQ(t.current().NAZIV, "KRATKA");
    EXPECT_EQ(t.current().PORESKA_GRUPA, std::nullopt) << "a short line leaves fields empty";

    // On the printer the number has five places: 07041 is article 7041.
    std::ofstream(file, std::ios::binary) << "07041" + std::string(13, '0') + "A" + "000000100" + std::string(13, '0') + "01\r\n";
    // The same path is rewritten in the five-place layout with a name width of 1; the import again
    // replaces the two earlier records, leaving one.
    importArticleText(t, file, true, 1);
    ASSERT_EQ(t.count(), 1u);
    t.first();
    EXPECT_EQ(t.current().SIFRA, 7041);

    // A file that cannot be opened leaves the table as it was.
    EXPECT_THROW(importArticleText(t, dir.path / "nema.txt", true, 1), PlatformError);
    // The failed open throws PlatformError before the table is touched, so the single record from
    // the last import is still there.
    EXPECT_EQ(t.count(), 1u);
}

TEST(ArticleTextFile, ExportThenImportRestoresTheTable) {
    TempDir dir;
    const auto file = dir.path / articleTextFileName("123456");
    ArticleTable t;
    t.append({"8600000000011", 5, "8600000000011", utf8ToCp1251("ХЛЕБ БЕЛИ"), 45.0, 2});
    t.append({"42", 6, "", "MLEKO", 129.99, 1});
    t.append({"", std::nullopt, "", "BEZ BROJA", 1.0, 1});
    // Five places and a name width of 33, so the nine-byte Windows-1251 name fits without cutting;
    // the third record has no number.
    exportArticleText(t, file, true, 33);
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2) << "a record without a number is left out";
    EXPECT_NE(all.find("\r\n"), std::string::npos);

    ArticleTable back;
    importArticleText(back, file, true, 33);
    ASSERT_EQ(back.count(), 2u);
    ASSERT_TRUE(back.findKey(5));
    EXPECT_EQ(back.current().NAZIV, utf8ToCp1251("ХЛЕБ БЕЛИ"));
    EXPECT_EQ(back.current().KSIFRA, "8600000000011");
    EXPECT_EQ(back.current().CENA, 45.0);
    ASSERT_TRUE(back.findKey(6));
    EXPECT_EQ(back.current().BARKOD, "0000000000000") << "an empty bar code comes back as thirteen zeros";
    // The code 42 comes back padded with zeros to thirteen places, as the line layout writes it.
    EXPECT_EQ(back.current().KSIFRA, "0000000000042");
    // Near rather than equal: the price travels as hundredths text, 000012999, and is read back
    // from it.
    EXPECT_NEAR(*back.current().CENA, 129.99, 1e-9);
    EXPECT_EQ(back.current().PORESKA_GRUPA, 1);
}

// Model 5 with a name width of 10 typed into the configuration form; b.op.files supplies the path
// that the save dialog returns.
TEST(ArticleTextFile, TheWindowsButtonsProposeTheNameAndReport) {
    Bench b;
    b.writeWorkingConfig("", 5);
    b.activate();
    App& a = b.app();
    a.FrmKonf.EdtDuzina.text = "10";
    a.setArtikli.append({"123", 12, "", "MLEKO", 85.5, 2});
    const auto file = b.dir.path / "izvoz.txt";
    b.op.files = {file.string()};
    b.click([](App& x) { x.frmArt.BtnFileWriteClick(); });
    // The write shows two things in order: the save dialog with its proposed name, then the
    // closing message.
    ASSERT_EQ(b.op.shown.size(), 2u);
    EXPECT_EQ(b.op.shown[0].kind, "save");
    EXPECT_EQ(b.op.shown[0].title, "Upis u fajl");
    EXPECT_EQ(b.op.shown[0].text, "ARTBON_123456.TXT");
    EXPECT_EQ(b.op.shown[1].title, "Порука");
    EXPECT_EQ(b.op.shown[1].text, "Завршен упис података..");
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    // Model 5 writes the five-place layout: 12 as 00012, the name padded to 10, the price as 8550
    // hundredths, code 123 padded to 13 places, and group 02.
    EXPECT_EQ(all, "00012" + std::string(13, '0') + "MLEKO     000008550000000000012302\r\n") << "model 5: five places";

    // Cancelled: nothing is read; chosen: the table is the file's.
    a.setArtikli.append({"9", 9, "9", "DRUGI", 1.0, 1});
    b.click([](App& x) { x.frmArt.BtnFileReadClick(); });
    EXPECT_EQ(a.setArtikli.count(), 2u);
    b.op.files = {file.string()};
    b.click([](App& x) { x.frmArt.BtnFileReadClick(); });
    ASSERT_EQ(a.setArtikli.count(), 1u);
    // Only article 12 from the file remains; DRUGI, which was added after the write, is gone.
    EXPECT_TRUE(a.setArtikli.findKey(12));

    // A file that cannot be opened is reported; the table stays.
    b.op.files = {(b.dir.path / "nema" / "x.txt").string()};
    // Cleared so that back() is this click's message and not one left from the earlier clicks.
    b.op.shown.clear();
    b.click([](App& x) { x.frmArt.BtnFileReadClick(); });
    EXPECT_EQ(b.op.shown.back().kind, "error");
    EXPECT_EQ(a.setArtikli.count(), 1u);
}

}  // namespace kestora::test
