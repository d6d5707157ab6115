// The bridge killed in the middle of a receipt, with the real programs: the
// receipt is printed at most once and its file ends in exactly one place.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

const char* kReceipt =
    "100101220260930ABCDEFG01\r\n"
    "200HLEB                                 4500    2000008600000000011 2\r\n"
    "300    9000 0\r\n"
    "400\r\n";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every place the receipt's file is, below the shop folder.
std::vector<fs::path> places(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind("00017.", 0) == 0 && e.path().extension() != ".opis") out.push_back(e.path());
    return out;
}

}  // namespace

TEST(CrashEndToEnd, KilledAfterTheReceiptPrintedItIsNotPrintedAgain) {
    const fs::path dir = shopFolder();
    auto device = startDevice(dir, 1, {{5, "HLEB", 4500, 2, "8600000000011"}});
    writeShopConfig(dir, 1, devicePlace(*device));
    device->write("drop-code 28\n");  // the end of the receipt, with its number, never arrives
    {
        Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
        std::ofstream(dir / "Bon" / "00017.tmp", std::ios::binary) << kReceipt;
        fs::rename(dir / "Bon" / "00017.tmp", dir / "Bon" / "00017.bon");
        ASSERT_TRUE(device->waitFor("lost on the way back", 15000)) << device->output << kestora.output;
        kestora.signal(SIGKILL);
        kestora.wait();
    }
    ASSERT_TRUE(fs::exists(dir / "Bon" / "00017.bon")) << "killed before it could move the file";
    // Started again with nobody to answer: the cautious choice.
    Process again({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
    again.closeInput();
    for (int i = 0; i < 500 && fs::exists(dir / "Bon" / "00017.bon"); ++i) again.waitFor("\x01", 20);
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
    device->signal(SIGTERM);
    device->wait();
    EXPECT_NE(again.output.find("== Prekinut racun =="), std::string::npos) << again.output;
    EXPECT_EQ(count(slurp(dir / "journal.txt"), "receipt "), 1) << slurp(dir / "journal.txt");
    const auto where = places(dir);
    ASSERT_EQ(where.size(), 1u);
    EXPECT_EQ(where[0], dir / "IzKase" / "00017.err");
    EXPECT_NE(slurp(dir / "IzKase" / "00017.opis").find("prekinut tokom stampe"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace kestora::test
