#pragma once
// A working folder for the real programs: the four folders and a local
// article table that knows bread under number 5.
#include <stdlib.h>

#include <filesystem>

#include "articles/article_table.h"

namespace kestora::test {

inline std::filesystem::path shopFolder() {
    char tmpl[] = "/tmp/kestora-e2e-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directories(dir / f);
    ArticleTable t;
    t.append({"8600000000011", 5, "8600000000011", "HLEB", 45.0, 2});
    t.save(dir / "artikli.dat");
    return dir;
}

}  // namespace kestora::test
