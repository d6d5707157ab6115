// An archive that cannot be written after the device printed, with the real
// programs: the receipts stay where they are, each printed once, the others
// are taken meanwhile, and once the archive is repaired each goes there
// under its number, also across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

fs::path today(const fs::path& dir) {
    const std::time_t t = std::time(nullptr);
    const std::tm* lt = std::localtime(&t);
    return dir / "Arhiva" /
           (std::to_string(lt->tm_mday) + "-" + std::to_string(lt->tm_mon + 1) + "-" + std::to_string(lt->tm_year + 1900));
}

std::size_t filesIn(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

struct Breakage {
    const char* what;
    void (*breakIt)(const fs::path& dir);
    void (*repair)(const fs::path& dir);
    // The bridge can start while it is broken (a missing archive stops the
    // activation, which asks for the folders).
    bool startsBroken;
};

void PrintTo(const Breakage& b, std::ostream* os) { *os << b.what; }

class BrokenArchive : public ::testing::TestWithParam<Breakage> {};

TEST_P(BrokenArchive, EveryReceiptPrintsOnceAndIsArchivedWhenTheFolderIsBack) {
    Shop shop(1);
    const fs::path& dir = shop.dir;
    // Start empties the receipt folder: the held receipts must survive it.
    addShopConfig(dir, "IsprazniBonFolder=2\n");
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    kestora.closeInput();
    ::sleep(1);  // running: broken afterwards
    GetParam().breakIt(dir);
    // A till's counter gaining a digit: 1000.bon sorts before 998.bon.
    for (const char* name : {"998.bon", "999.bon", "1000.bon"}) dropReceipt(dir, name);
    const auto printed = [&] { return occurrences(slurp(dir / "journal.txt"), "receipt "); };
    ASSERT_TRUE(waitUntil([&] {
        kestora.waitFor("\x01", 10);
        return printed() == 3;
    })) << kestora.output;
    ::sleep(2);
    EXPECT_EQ(printed(), 3) << "none taken again";
    EXPECT_EQ(filesIn(dir / "Bon"), 3u);
    EXPECT_EQ(occurrences(kestora.output, "nije premestena"), 1) << kestora.output;
    EXPECT_NE(kestora.output.find("not moved to"), std::string::npos) << kestora.output;

    // A restart while it is still broken asks nothing and prints nothing.
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
    if (!GetParam().startsBroken) GetParam().repair(dir);
    Process again({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    again.closeInput();
    if (GetParam().startsBroken) {
        ::sleep(2);
        EXPECT_EQ(filesIn(dir / "Bon"), 3u) << "not emptied at Start: they were printed\n" << again.output;
        GetParam().repair(dir);
    }
    EXPECT_TRUE(waitUntil([&] {
        again.waitFor("\x01", 10);
        return filesIn(dir / "Bon") == 0;
    })) << again.output;
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
    EXPECT_EQ(printed(), 3);
    EXPECT_EQ(again.output.find("Prekinut racun"), std::string::npos) << again.output;
    // Each under its own number (the order they were taken in may vary).
    std::vector<std::string> archived;
    for (const auto& e : fs::directory_iterator(today(dir))) archived.push_back(e.path().filename().string());
    std::sort(archived.begin(), archived.end());
    ASSERT_EQ(archived.size(), 3u);
    std::set<std::string> numbers;
    for (const std::string& a : archived) numbers.insert(a.substr(6, a.size() - 10));
    EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3"})) << ::testing::PrintToString(archived);
    EXPECT_EQ(archived[0].substr(0, 5), "1000.");
    EXPECT_EQ(archived[1].substr(0, 5), "998.b");
    EXPECT_EQ(archived[2].substr(0, 5), "999.b");
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, BrokenArchive,
    ::testing::Values(Breakage{"DaysFolderTakenByAFile", [](const fs::path& d) { std::ofstream(today(d)) << "x"; },
                               [](const fs::path& d) { fs::remove(today(d)); }, true},
                      Breakage{"ArchiveReplacedByAFile",
                               [](const fs::path& d) {
                                   fs::remove_all(d / "Arhiva");
                                   std::ofstream(d / "Arhiva") << "x";
                               },
                               [](const fs::path& d) {
                                   fs::remove(d / "Arhiva");
                                   fs::create_directory(d / "Arhiva");
                               },
                               false}),
    [](const ::testing::TestParamInfo<Breakage>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace kestora::test
