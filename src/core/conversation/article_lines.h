#pragma once
// What the receipt conversations share about article lines: the line types,
// the price comparison, whether the local table lets a receipt go out, and
// the bar code made from an article number.
#include <cmath>
#include <optional>
#include <string>

#include "articles/article_table.h"
#include "base/models.h"

namespace kestora {

inline constexpr int kHeaderLine = 100, kSaleLine = 200, kPaymentLine = 300, kEndLine = -1;

inline bool samePrice(const std::optional<double>& stored, double price) {
    return stored && std::fabs(*stored - price) < 1e-9;
}

// Why a receipt cannot go out with this local table: it is empty (never
// read from the device) or full (the device's memory has no room for one
// more article); nullptr when it can.
inline const char* tableStop(const ArticleTable& t, const ModelInfo& m) {
    if (t.isEmpty())
        return m.printer ? "Lokalna baza nije sinhronizovana sa bazom u fiskalnom stampacu.Uradite citanje artikala iz "
                           "fiskalnog stampaca."
                         : "Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase.";
    if (static_cast<int>(t.count()) >= m.capacity)
        return m.printer ? "Napunili ste bazu artikala. Uradite praznjenje fiskalnog stampaca!"
                         : "Napunili ste bazu artikala. Uraditi praznjenje kase!";
    return nullptr;
}

// Said on standard error and in the log when an empty table stops a receipt:
// a service has no window to read the articles with.
inline constexpr const char* kEmptyTableAdvice =
    "the article table is empty: read the device's articles first with kestora --read-articles (or the "
    "articles window's read); the receipts wait";

// An article number in decimal, left-padded with blanks to 13 characters.
inline std::string padded13(int number) {
    std::string s = std::to_string(number);
    return s.size() < 13 ? std::string(13 - s.size(), ' ') + s : s;
}

}  // namespace kestora
