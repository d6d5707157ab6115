#pragma once
// The article text file ("ARTBON_" + module number + ".TXT"): one
// fixed-width line per article, CR LF, Windows-1251 as the table holds it.
// The printer and model 5 give the article number five places, the other
// cash registers four; nameLength is the configured name width.
#include <filesystem>
#include <string>

#include "articles/article_table.h"

namespace kestora {

std::string articleTextFileName(const std::string& ibfm);
// One article's line, without its CR LF.
std::string articleTextLine(const Article& a, bool fiveDigitNumber, int nameLength);
// Writes every record with a number. Throws PlatformError when the file
// cannot be written.
void exportArticleText(ArticleTable& table, const std::filesystem::path& file, bool fiveDigitNumber, int nameLength);
// Replaces the table's records by the file's lines (on four-digit models
// a line numbered "0704" is left out). Throws PlatformError, with the
// table unchanged, when the file cannot be opened.
void importArticleText(ArticleTable& table, const std::filesystem::path& file, bool fiveDigitNumber, int nameLength);

}  // namespace kestora
