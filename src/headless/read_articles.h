#pragma once
// `kestora --read-articles`: the first run of a service. The device's
// article memory is read into artikli.dat by the same conversation as the
// articles window's "read" button, headless, and the program ends saying
// how many articles the table holds.
#include <filesystem>

namespace kestora::headless {

// 0 when the read ended with articles in the table, 1 otherwise.
int readArticles(const std::filesystem::path& workdir);

}  // namespace kestora::headless
