// The article text file import on any bytes, both number widths and any
// name length, into a table that already holds an article.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "articles/article_table.h"
#include "articles/article_text_file.h"
#include "base/ports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestora-fuzz-" + std::to_string(::getpid()) + ".txt");
    if (size < 1) return 0;
    std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    kestora::ArticleTable table;
    table.append({"8600000000011", 5, "8600000000011", "HLEB", 45.0, 2});
    try {
        kestora::importArticleText(table, file, data[0] & 1, data[0] >> 1);
    } catch (const kestora::PlatformError&) {
        // refused as a whole: allowed
    }
    return 0;
}
