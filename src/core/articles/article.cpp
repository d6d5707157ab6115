/*
 * Turns text into the fields of an Article. fieldNamed maps a field name, case ignored, to the
 * field, and setArticleField parses the text for that field, storing the texts as they are and the
 * numbers through wholeFromText or decimalFromText. Blank input gives an empty number, and text
 * that does not parse throws PlatformError naming the field.
 */
#include "articles/article.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/ports.h"
#include "base/text.h"

namespace kestora {

namespace {

enum class Field { KSIFRA, SIFRA, BARKOD, NAZIV, CENA, PORESKA_GRUPA };

// An unknown name throws instead of falling through, so setArticleField only reaches its switch
// with a real field.
Field fieldNamed(const std::string& name) {
    static const std::pair<const char*, Field> names[] = {
        {"KSIFRA", Field::KSIFRA}, {"SIFRA", Field::SIFRA}, {"BARKOD", Field::BARKOD},
        {"NAZIV", Field::NAZIV},   {"CENA", Field::CENA},   {"PORESKA_GRUPA", Field::PORESKA_GRUPA},
    };
    for (const auto& [n, f] : names)
        if (equalsIgnoreCase(name, n)) return f;
    throw PlatformError("Nepoznato polje artikla: " + name);
}

}  // namespace

// Blank means whitespace only; for any other text, what parseInt accepts decides between a value
// and the throw.
std::optional<int> wholeFromText(const std::string& text, const char* field) {
    if (trim(text).empty()) return std::nullopt;
    if (const auto v = parseInt(text)) return v;
    throw PlatformError(std::string(field) + ": '" + text + "' nije ispravan ceo broj");
}

std::optional<double> decimalFromText(const std::string& text, const char* field) {
    std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    // A comma separator is accepted: "12,5" becomes "12.5".
    for (char& c : t)
        if (c == ',') c = '.';
    std::string_view v = t;
    // One sign at most. "+1.5" parses as 1.5, "-.5" as -0.5, while "+-1" fails because the
    // character after '+' is '-'.
    const bool plus = v.front() == '+';  // from_chars takes no '+'; one sign at most
    if (plus) v.remove_prefix(1);
    const std::size_t lead = (!plus && !v.empty() && v.front() == '-') ? 1 : 0;
    double value = 0;
    // A digit or '.' must come right after the sign, which keeps out "inf" and "nan". Consuming
    // the whole text rejects "1.5x" and "0x1", and "1e400" fails through its out-of-range error
    // code.
    bool ok = v.size() > lead && (std::isdigit(static_cast<unsigned char>(v[lead])) || v[lead] == '.');
    if (ok) {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        ok = ec == std::errc() && end == v.data() + v.size() && std::isfinite(value);
    }
    if (!ok) throw PlatformError(std::string(field) + ": '" + text + "' nije ispravan broj");
    return value;
}

// The value is parsed before it is assigned, so a throw leaves the record's field as it was.
void setArticleField(Article& a, const std::string& field, const std::string& text) {
    const Field f = fieldNamed(field);
    switch (f) {
    case Field::KSIFRA: a.KSIFRA = text; break;
    case Field::SIFRA: a.SIFRA = wholeFromText(text, "SIFRA"); break;
    case Field::BARKOD: a.BARKOD = text; break;
    case Field::NAZIV: a.NAZIV = text; break;
    case Field::CENA: a.CENA = decimalFromText(text, "CENA"); break;
    case Field::PORESKA_GRUPA: a.PORESKA_GRUPA = wholeFromText(text, "PORESKA_GRUPA"); break;
    }
}

}  // namespace kestora
