#pragma once
// The local article table together with its file artikli.dat: read at
// activation (a missing file is an empty table), written after every change
// the conversations make (only what changed).
#include <filesystem>

#include "articles/article_table.h"

namespace kestora {

class ArticleFile {
public:
    ArticleFile(ArticleTable& table, std::filesystem::path file) : table(table), file(std::move(file)) {}
    ArticleTable& table;
    const std::filesystem::path file;
    void load() { table.load(file); }
    void save() { table.save(file); }
};

}  // namespace kestora
