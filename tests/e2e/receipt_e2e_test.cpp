// A receipt from the folder to the device and on to the archive, with the
// real programs: kestora --headless against kestora-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "articles/article_table.h"
#include "process.h"
#include "shop_folder.h"
#include "simulator.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh shop folder and runs once per device model, 1 and 3; TearDown deletes the
// folder, so no receipt, archive or journal carries over between tests.
struct ReceiptEndToEnd : ::testing::TestWithParam<int> {
    void SetUp() override {
        dir = shopFolder();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The device, holding bread under number 5 when asked to.
    std::unique_ptr<Process> device(bool holdsBread) {
        const int model = GetParam();
        std::vector<sim::ArticleSpec> memory;
        if (holdsBread) memory.push_back({5, "HLEB", 4500, 2, "8600000000011"});
        // The device must be started before its config is written, because the config names the
        // place the device reports, and the bridge reads it at start.
        auto p = startDevice(dir, model, memory);
        EXPECT_FALSE(devicePlace(*p).empty()) << p->output;
        writeShopConfig(dir, model, devicePlace(*p));
        return p;
    }
    std::unique_ptr<Process> bridge() {
        return std::make_unique<Process>(std::vector<std::string>{KESTORA_BIN, "--headless", "--workdir", dir.string()});
    }
    // Writing under .tmp and renaming means the bridge never sees a half-written 00017.bon.
    void drop() {
        std::ofstream(dir / "Bon" / "00017.tmp", std::ios::binary) << kReceipt;
        fs::rename(dir / "Bon" / "00017.tmp", dir / "Bon" / "00017.bon");
    }
    fs::path archived() const {
        // The prefix test matches either archive name, 00017.bon or 00017.1.bon; a path named
        // "missing" stands for none found, so callers compare file names.
        for (const auto& e : fs::recursive_directory_iterator(dir / "Arhiva"))
            if (e.path().filename().string().rfind("00017", 0) == 0) return e.path();
        return dir / "Arhiva" / "missing";
    }
    fs::path dir;
};

TEST_P(ReceiptEndToEnd, ReceiptIsPrintedOnceAndArchived) {
    auto dev = device(true);
    auto kestora = bridge();
    drop();
    // Polls every 20 ms for up to 750 rounds, about 15 s.
    for (int i = 0; i < 750 && archived().filename() == "missing"; ++i) ::usleep(20000);
    const fs::path file = archived();
    ASSERT_NE(file.filename(), "missing") << kestora->output;
    // Model 1 archives under the receipt number the device gave, 1 in the journal below; model 3
    // keeps the file's own name.
    EXPECT_EQ(file.filename(), GetParam() == 1 ? "00017.1.bon" : "00017.bon");
    EXPECT_EQ(slurp(file), kReceipt);
    // The bridge is stopped before the device so it does not report a lost link on the way out.
    kestora->signal(SIGTERM);
    EXPECT_EQ(kestora->wait(), 0);
    dev->signal(SIGTERM);
    EXPECT_EQ(dev->wait(), 0);
    EXPECT_EQ(slurp(dir / "journal.txt"),
              "receipt 1\n"
              "  SALE 5 \"HLEB\" 2.000 x 45.00 = 90.00\n"
              "  PAY 0 90.00\n"
              "  TOTAL 90.00\n");
}

TEST_P(ReceiptEndToEnd, RefusedLineContinuedLandsInTheErrorFolder) {
    auto dev = device(false);  // the device does not hold the article the table promises
    auto kestora = bridge();
    drop();
    ASSERT_TRUE(kestora->waitFor("[1] Nastavi  [2] Zaustavi  [3] Ponovi\nIzbor:\n", 15000)) << kestora->output;
    EXPECT_NE(kestora->output.find("== Greska! ==\n"
                                   "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.\n"),
              std::string::npos)
        << kestora->output;
    // Choosing 1, Nastavi, gives the receipt up: its copy goes to IzKase as .err with the reason
    // in .opis.
    kestora->write("1\n");
    ASSERT_TRUE(waitForFile(dir / "IzKase" / "00017.opis"));
    ASSERT_TRUE(waitForFile(dir / "IzKase" / "00017.err"));
    EXPECT_EQ(slurp(dir / "IzKase" / "00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
    EXPECT_EQ(slurp(dir / "IzKase" / "00017.err"), kReceipt);
    kestora->signal(SIGTERM);
    EXPECT_EQ(kestora->wait(), 0);
    dev->signal(SIGTERM);
    dev->wait();
    EXPECT_EQ(slurp(dir / "journal.txt"), "") << "nothing was printed";
}

INSTANTIATE_TEST_SUITE_P(Models, ReceiptEndToEnd, ::testing::Values(1, 3), [](const auto& info) {
    return "Model" + std::to_string(info.param);
});

}  // namespace
}  // namespace kestora::test
