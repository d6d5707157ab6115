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
    const auto gone = [&](const char* name) {
        return waitUntil([&] {
            kestora.waitFor("\x01", 10);
            return !fs::exists(dir / "Bon" / name);
        }, 45000);
    };
    ASSERT_TRUE(gone("00017.bon")) << kestora.output << device->output;
    dropReceipt(dir, "00018.bon");
    EXPECT_TRUE(gone("00018.bon")) << kestora.output;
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

}  // namespace
}  // namespace kestora::test
