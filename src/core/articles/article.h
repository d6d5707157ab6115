#pragma once
// One record of the article table and its fields read from text (the grid's
// edits, the command fields, the numbers a hand-filled artikli.dat holds as
// text).
#include <optional>
#include <string>

namespace kestora {

// One record. Text is Windows-1251 bytes; an empty field is nullopt for the
// numbers and the empty string for the texts.
struct Article {
    std::string KSIFRA;
    std::optional<int> SIFRA;
    std::string BARKOD;
    std::string NAZIV;
    std::optional<double> CENA;
    std::optional<int> PORESKA_GRUPA;
};

// Sets one field of a record from text: numbers from decimal text, "" empties.
// Throws PlatformError, changing nothing, when the text is not a value of the field.
void setArticleField(Article& a, const std::string& field, const std::string& text);

// A whole-number field (SIFRA, PORESKA_GRUPA) from text; blank text is empty.
// Throws PlatformError naming field when the text is not a whole number.
std::optional<int> wholeFromText(const std::string& text, const char* field);
// A decimal field (CENA) from text with "." or "," as the separator; blank
// text is empty; no "inf", "nan" or hex. Throws PlatformError naming field.
std::optional<double> decimalFromText(const std::string& text, const char* field);

}  // namespace kestora
