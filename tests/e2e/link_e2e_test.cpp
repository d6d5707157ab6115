// A cable pulled in the middle of a receipt, with the real programs: the
// device's path disappears and comes back at the same place 10 s later; the
// bridge says so, opens it again by itself, prints the receipt once and takes
// the next one without a restart, with nobody to answer or with an operator.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

struct PulledCase {
    const char* what;
    int model;
    // Dialog title -> the button typed; none: standard input closed.
    std::vector<std::pair<std::string, std::string>> answers;
};

void PrintTo(const PulledCase& c, std::ostream* os) { *os << c.what; }

class PulledCable : public ::testing::TestWithParam<PulledCase> {};

TEST_P(PulledCable, TheReceiptPrintsOnceAndTheNextIsTakenWithoutARestart) {
    const PulledCase& c = GetParam();
    const fs::path dir = shopFolder();
    const fs::path link = dir / "ttyKASA";
    auto device = startDevice(dir, c.model, {{5, "HLEB", 4500, 2, "8600000000011"}}, false, {"--link", link.string()});
    writeShopConfig(dir, c.model, link.string());
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    if (c.answers.empty()) kestora.closeInput();
    dropReceipt(dir, "00017.bon", tenLines());
    const int saleCode = c.model == 1 ? 0x0B : 0x03;
    ASSERT_TRUE(waitUntil([&] {
        device->waitFor("\x01", 10);
        return framesOfCode(device->output, saleCode) >= 4;
    })) << device->output << kestora.output;
    device->write("unplug 10000\n");
    ASSERT_TRUE(device->waitFor("unplugged", 5000)) << device->output;

    std::size_t from = 0;
    for (const auto& [title, button] : c.answers) {
        ASSERT_TRUE(kestora.waitFor("== " + title + " ==", 30000, from)) << kestora.output << device->output;
        from = kestora.output.find("== " + title + " ==", from) + 1;
        kestora.write(button + "\n");
    }
    const fs::path archived = archiveToday(dir);
    ASSERT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00017.bon", 45000)) << kestora.output << device->output;
    dropReceipt(dir, "00018.bon");
    EXPECT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00018.bon", 45000)) << kestora.output;
    kestora.signal(SIGTERM);
    kestora.closeInput();
    EXPECT_EQ(kestora.wait(), 0);
    device->signal(SIGTERM);
    device->wait();

    const std::string journal = slurp(dir / "journal.txt");
    EXPECT_EQ(occurrences(journal, "receipt "), 2) << journal;
    EXPECT_EQ(occurrences(journal, "SALE 5 \"HLEB\" 1.000"), 10) << "the ten lines once each\n" << journal;
    EXPECT_EQ(occurrences(kestora.output, "link to " + link.string() + " lost"), 1) << kestora.output;
    EXPECT_NE(kestora.output.find("link to " + link.string() + " is back"), std::string::npos) << kestora.output;
    EXPECT_TRUE(fs::is_empty(dir / "IzKase")) << kestora.output;
    EXPECT_EQ(std::distance(fs::directory_iterator(archived), fs::directory_iterator{}), 2);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Models, PulledCable,
    ::testing::Values(PulledCase{"model1_nobody", 1, {}}, PulledCase{"model2_nobody", 2, {}},
                      PulledCase{"printer_nobody", 4, {}}, PulledCase{"model1_ponovi", 1, {{"Greska!", "3"}}}),
    [](const ::testing::TestParamInfo<PulledCase>& i) { return std::string(i.param.what); });

// The printer's connection cut in the middle of a receipt (the printer
// reboots): the bridge connects again by itself and the receipt prints once.
TEST(DroppedNetwork, ThePrinterIsConnectedAgainAndTheReceiptPrintsOnce) {
    Shop shop(4, {{5, "HLEB", 4500, 2, "8600000000011"}}, true);
    const fs::path& dir = shop.dir;
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    kestora.closeInput();
    dropReceipt(dir, "00017.bon", tenLines());
    ASSERT_TRUE(waitUntil([&] {
        shop.device->waitFor("\x01", 10);
        return framesOfCode(shop.device->output, 0x03) >= 4;
    })) << shop.device->output << kestora.output;
    shop.device->write("refuse-connect 5\ndrop\n");
    ASSERT_TRUE(shop.device->waitFor("connection dropped", 5000)) << shop.device->output;
    ASSERT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00017.bon", 45000)) << kestora.output << shop.device->output;
    dropReceipt(dir, "00018.bon");
    EXPECT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00018.bon")) << kestora.output;
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
    const std::string place = devicePlace(*shop.device);
    shop.stopDevice();
    const std::string journal = slurp(dir / "journal.txt");
    EXPECT_EQ(occurrences(journal, "receipt "), 2) << journal;
    EXPECT_EQ(occurrences(journal, "SALE 5 \"HLEB\" 1.000"), 10) << journal;
    EXPECT_EQ(occurrences(kestora.output, " lost: "), 1) << kestora.output;
    EXPECT_NE(kestora.output.find(place + " is back"), std::string::npos) << kestora.output;
    EXPECT_TRUE(fs::is_empty(dir / "IzKase")) << kestora.output;
}

// A device switched on 5 s after the bridge: found by itself, and the
// receipt waiting for it is printed without Stop and Start.
TEST(LateDevice, ADeviceThatAppearsAfterTheStartIsFound) {
    const fs::path dir = shopFolder();
    const fs::path link = dir / "ttyKASA";
    auto device = startDevice(dir, 1, {{5, "HLEB", 4500, 2, "8600000000011"}}, false,
                              {"--link", link.string(), "--unplug", "5000"});
    writeShopConfig(dir, 1, link.string());
    dropReceipt(dir, "00017.bon");
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    kestora.closeInput();
    EXPECT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00017.bon", 30000)) << kestora.output << device->output;
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
    device->signal(SIGTERM);
    device->wait();
    EXPECT_EQ(occurrences(slurp(dir / "journal.txt"), "receipt "), 1);
    EXPECT_NE(kestora.output.find("link to " + link.string() + " is back"), std::string::npos) << kestora.output;
    fs::remove_all(dir);
}

// Out of paper for 10 s with nobody at a terminal: the paper dialog is
// shown once, the traffic log grows by a handful of lines, and once paper is
// back the receipt prints once.
TEST(PaperOut, WithNobodyToAnswerTheBridgeWaitsQuietlyAndPrintsOnce) {
    const fs::path dir = shopFolder();
    auto device = startDevice(dir, 1, {{5, "HLEB", 4500, 2, "8600000000011"}});
    writeShopConfig(dir, 1, devicePlace(*device));
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()}, true);
    kestora.closeInput();
    device->write("paper-out on\n");
    ::usleep(200000);
    dropReceipt(dir, "00017.bon", tenLines());
    ASSERT_TRUE(kestora.waitFor("Namestite papir i pritisnite OK.", 10000)) << kestora.output << device->output;
    const auto logSize = [&] { return fs::exists(dir / "kestora.log") ? fs::file_size(dir / "kestora.log") : 0; };
    ASSERT_TRUE(fs::exists(dir / "kestora.log"));
    const std::uintmax_t before = logSize();
    ::sleep(10);
    const std::uintmax_t grown = logSize() - before;
    EXPECT_TRUE(fs::exists(dir / "Bon" / "00017.bon")) << "not given up";
    device->write("paper-out off\n");
    ASSERT_TRUE(waitUntilGone(kestora, dir / "Bon" / "00017.bon", 30000)) << kestora.output << device->output;
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
    device->signal(SIGTERM);
    device->wait();
    EXPECT_EQ(occurrences(kestora.output, "Namestite papir i pritisnite OK."), 1) << kestora.output;
    EXPECT_LT(grown, 4000u) << "a handful of lines in 10 s, not a flood";
    const std::string journal = slurp(dir / "journal.txt");
    EXPECT_EQ(occurrences(journal, "receipt "), 1) << journal;
    EXPECT_EQ(occurrences(journal, "SALE 5 \"HLEB\" 1.000"), 10) << journal;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestora::test
