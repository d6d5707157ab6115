/*
 * Converts between the article table and the fixed-width text file. Each line holds the number
 * zero-padded to four or five places, the barcode to 13 (thirteen zeros when empty), the name cut
 * or space-padded to nameLength, the price in hundredths to 9, the internal code to 13 and the tax
 * group to 2. Import reads the same columns back. Export walks the table with first/next, so it
 * moves the table's current record.
 */
#include "articles/article_text_file.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/ports.h"
#include "base/text.h"

namespace kestora {

namespace {

// Pads on the left only: "42" at width 4 gives "0042", while a string already as wide or wider
// comes back unchanged.
std::string leftPad(std::string s, std::size_t width, char c) {
    return s.size() < width ? std::string(width - s.size(), c) + s : s;
}

// The price × 100 as the general number format writes it.
std::string hundredths(const std::optional<double>& price) {
    // The multiplication can land a hair off a whole number; snapping values within 1e-9 of one
    // prints "1234" for 12.34. No price prints "0".
    const double v = price.value_or(0) * 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(v - std::round(v)) < 1e-9 ? std::round(v) : v);
    return buf;
}

// The price field as a number; 0 when it is not one.
double hundredthsValue(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty()) return 0;
    std::size_t used = 0;
    try {
        const double v = std::stod(t, &used);
        // The whole field must be a finite number: "12a" reads as 0, not 12.
        return used == t.size() && std::isfinite(v) ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Characters from..from+width-1 (1-based), as far as the line reaches.
std::string field(const std::string& line, std::size_t from, std::size_t width) {
    // A short line gives what it has: from 9 with width 4 on a 10-character line yields 2
    // characters, and from past the end yields "".
    return from - 1 < line.size() ? line.substr(from - 1, width) : "";
}

}  // namespace

std::string articleTextFileName(const std::string& ibfm) { return "ARTBON_" + ibfm + ".TXT"; }

std::string articleTextLine(const Article& a, bool five, int nameLength) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, nameLength));
    std::string name = trim(a.NAZIV);
    name.resize(n, ' ');
    const std::string barcode = trim(a.BARKOD);
    return leftPad(a.SIFRA ? std::to_string(*a.SIFRA) : "", five ? 5 : 4, '0') +
           (barcode.empty() ? std::string(13, '0') : leftPad(barcode, 13, '0')) + name +
           leftPad(hundredths(a.CENA), 9, '0') + leftPad(trim(a.KSIFRA), 13, '0') +
           leftPad(a.PORESKA_GRUPA ? std::to_string(*a.PORESKA_GRUPA) : "", 2, '0');
}

void exportArticleText(ArticleTable& table, const std::filesystem::path& file, bool five, int nameLength) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw PlatformError("Datoteka " + file.string() + " ne moze da se upise.");
    // The loop stops once next() steps past the last record, which sets Eof and leaves that record
    // current. Records without a SIFRA are skipped.
    for (table.first(); table.hasCurrent() && !table.Eof(); table.next())
        if (table.current().SIFRA) out << articleTextLine(table.current(), five, nameLength) << "\r\n";
    if (!out.flush()) throw PlatformError("Datoteka " + file.string() + " nije upisana do kraja.");
}

void importArticleText(ArticleTable& table, const std::filesystem::path& file, bool five, int nameLength) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PlatformError("Datoteka " + file.string() + " ne moze da se otvori.");
    const std::size_t n = static_cast<std::size_t>(std::max(0, nameLength)), w = five ? 5 : 4;
    // The table is emptied only after the file has opened, so a file that cannot be opened leaves
    // it as it was. empty() also makes the next save rewrite every row.
    table.empty();
    for (std::string line; std::getline(in, line);) {
        // Stripping the CR makes CR LF and LF files read alike. Every remaining line, even a short
        // one, is appended; its missing fields read as empty text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!five && field(line, 1, 4) == "0704") continue;
        Article a;
        a.SIFRA = parseInt(field(line, 1, w));
        a.BARKOD = trim(field(line, w + 1, 13));
        a.NAZIV = trim(field(line, w + 14, n));
        // The column holds hundredths: "000001234" gives 12.34, and an unreadable price gives 0.
        a.CENA = hundredthsValue(field(line, w + 14 + n, 9)) / 100.0;
        a.KSIFRA = trim(field(line, w + 23 + n, 13));
        a.PORESKA_GRUPA = parseInt(field(line, w + 36 + n, 2));
        table.append(a);
    }
}

}  // namespace kestora
