// The bridge killed in the middle of a receipt, with the real programs: the
// receipt is printed at most once and its file ends in exactly one place.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(occurrences(slurp(dir / "journal.txt"), "receipt "), 1) << slurp(dir / "journal.txt");
    const auto where = places(dir);
    ASSERT_EQ(where.size(), 1u);
    EXPECT_EQ(where[0], dir / "IzKase" / "00017.err");
    EXPECT_NE(slurp(dir / "IzKase" / "00017.opis").find("prekinut tokom stampe"), std::string::npos);
    fs::remove_all(dir);
}

// A ten-line receipt killed in the middle and at its close, on a cash
// register of each family and on the printer, the bridge started again with
// an operator or with nobody to ask.
enum class Kill { AfterThirdLine, AtTheClose };

struct CrashCase {
    const char* what;
    int model;
    Kill kill;
    // Dialog title -> the button typed; none: standard input closed.
    std::vector<std::pair<std::string, std::string>> answers;
    int printed;            // complete receipts in the device's journal
    const char* endsAs;     // below the shop folder; "Arhiva/" means today's folder there
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.what; }

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, TheReceiptIsPrintedAtMostOnceAndItsFileEndsInOnePlace) {
    const CrashCase& c = GetParam();
    const fs::path dir = shopFolder();
    auto device = startDevice(dir, c.model, {{5, "HLEB", 4500, 2, "8600000000011"}});
    writeShopConfig(dir, c.model, devicePlace(*device));
    // Answers come 300 ms after their frame: time enough to kill the bridge
    // after the device has acted on a frame and before the bridge hears of it.
    device->write("latency 300\n");
    {
        Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
        std::ofstream(dir / "Bon" / "00017.tmp", std::ios::binary) << tenLines();
        fs::rename(dir / "Bon" / "00017.tmp", dir / "Bon" / "00017.bon");
        const int saleCode = c.model == 1 ? 0x0B : 0x03;
        bool reached = false;
        for (int i = 0; i < 1500 && !reached; ++i) {
            device->waitFor("\x01", 10);
            reached = c.kill == Kill::AfterThirdLine ? framesOfCode(device->output, saleCode) >= 3
                                                     : slurp(dir / "journal.txt").find("receipt ") != std::string::npos;
        }
        ASSERT_TRUE(reached) << device->output << kestora.output;
        kestora.signal(SIGKILL);
        kestora.wait();
    }
    ASSERT_TRUE(fs::exists(dir / "Bon" / "00017.bon")) << "killed before it could move the file";
    device->waitFor("\x01", 400);  // its answer to the last frame goes out to nobody

    Process again({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
    if (c.answers.empty()) again.closeInput();
    std::size_t from = 0;
    for (const auto& [title, button] : c.answers) {
        const bool asked = again.waitFor("== " + title + " ==", 15000, from);
        if (!asked) device->waitFor("\x01", 300);
        ASSERT_TRUE(asked) << again.output << device->output;
        from = again.output.find("== " + title + " ==", from) + 1;
        again.write(button + "\n");
    }
    for (int i = 0; i < 1500 && fs::exists(dir / "Bon" / "00017.bon"); ++i) again.waitFor("\x01", 10);
    again.waitFor("\x01", 500);  // a second print would have begun by now
    again.signal(SIGTERM);
    again.closeInput();
    EXPECT_EQ(again.wait(), 0);
    device->signal(SIGTERM);
    device->wait();

    const std::string journal = slurp(dir / "journal.txt");
    EXPECT_EQ(occurrences(journal, "receipt "), c.printed) << journal;
    if (c.printed == 1) {
        const std::string printed = journal.substr(journal.find("receipt "));
        EXPECT_EQ(occurrences(printed, "SALE 5 \"HLEB\" 1.000"), 10) << "with the file's lines, once each\n" << journal;
    }
    EXPECT_NE(again.output.find("== Prekinut racun =="), std::string::npos) << again.output;
    const auto where = places(dir);
    ASSERT_EQ(where.size(), 1u) << again.output;
    const std::string endsAs = c.endsAs;
    const fs::path expected = endsAs.rfind("Arhiva/", 0) == 0 ? archiveToday(dir) / endsAs.substr(7) : dir / endsAs;
    EXPECT_EQ(where[0], expected) << again.output;
    if (where[0].parent_path() == dir / "IzKase") {
        EXPECT_NE(slurp(dir / "IzKase" / "00017.opis").find("prekinut tokom stampe"), std::string::npos);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Models, Crash,
    ::testing::Values(
        CrashCase{"model1_mid_nobody", 1, Kill::AfterThirdLine, {}, 0, "IzKase/00017.err"},
        CrashCase{"model1_mid_printed_again", 1, Kill::AfterThirdLine, {{"Prekinut racun", "3"}}, 1, "Arhiva/00017.1.bon"},
        CrashCase{"model2_mid_nobody", 2, Kill::AfterThirdLine, {}, 0, "IzKase/00017.err"},
        CrashCase{"model2_close_nobody", 2, Kill::AtTheClose, {}, 1, "IzKase/00017.err"},
        CrashCase{"model2_close_archived", 2, Kill::AtTheClose, {{"Prekinut racun", "1"}}, 1, "Arhiva/00017.bon"},
        CrashCase{"printer_mid_voided_printed_again", 4, Kill::AfterThirdLine,
                  {{"Greska!", "2"}, {"Prekinut racun", "3"}}, 1, "Arhiva/00017.1.bon"},
        CrashCase{"printer_close_nobody", 4, Kill::AtTheClose, {}, 1, "IzKase/00017.err"}),
    [](const ::testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.what); });

}  // namespace kestora::test
