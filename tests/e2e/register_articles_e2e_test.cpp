// A cash register's article memory with the real programs: kestora
// --headless against kestora-sim over a pseudo-terminal. The console reads
// the memory into artikli.dat, and "IK.sys" empties it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "articles/article_table.h"
#include "process.h"
#include "shop_folder.h"
#include "simulator.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

struct RegisterArticlesEndToEnd : ::testing::TestWithParam<int> {
    void SetUp() override {
        shop = std::make_unique<Shop>(
            GetParam(), std::vector<sim::ArticleSpec>{{5, "HLEB", 4500, 2, "8600000000011"}, {9, "MLEKO", 12999, 1, "8600000000028"}});
        dir = shop->dir;
        device = shop->device.get();
        EXPECT_FALSE(devicePlace(*device).empty()) << device->output;
        kestora = std::make_unique<Process>(
            std::vector<std::string>{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
        ::usleep(300000);
    }
    void TearDown() override {
        kestora->signal(SIGTERM);
        EXPECT_EQ(kestora->wait(), 0);
        shop.reset();
    }
    // Waits while reading the device's log: it logs every frame, and a full
    // pipe would stop it answering.
    bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
        for (int waited = 0; waited < ms && !done(); waited += 20) device->waitFor("\x01", 20);
        return done();
    }
    std::vector<int> table() {
        ArticleTable t;
        t.load(dir / "artikli.dat");
        std::vector<int> out;
        for (const ArticleTable::Row r : t.rows()) out.push_back(t.at(r).SIFRA.value_or(-1));
        return out;
    }

    std::unique_ptr<Shop> shop;
    fs::path dir;
    Process* device = nullptr;
    std::unique_ptr<Process> kestora;
};

}  // namespace

TEST_P(RegisterArticlesEndToEnd, TheConsoleReadsTheMemoryAndIkSysEmptiesIt) {
    // The instructions shown at the first start are answered first.
    kestora->write("1\nclick BtnStart1\nclick BitBtn1\nclick BtnKasaRead\n");
    bool back = false;
    for (int i = 0; i < 150 && !back; ++i) {
        kestora->write("show TfrmArt\n");
        device->waitFor("\x01", 100);
        back = kestora->waitFor("BtnKasaRead enabled visible", 100);
    }
    ASSERT_TRUE(back) << kestora->output << device->output;
    kestora->write("close TfrmArt\n");
    ASSERT_TRUE(waitUntil([&] { return table() == std::vector<int>{5, 9}; })) << kestora->output;

    kestora->write("click BtnStart\n");
    waitUntil([] { return false; }, 200);
    std::ofstream(dir / "UKasu" / "IK.sys") << "";
    fs::path archived;
    ASSERT_TRUE(waitUntil([&] {
        if (fs::exists(dir / "Arhiva"))
            for (const auto& e : fs::recursive_directory_iterator(dir / "Arhiva"))
                if (e.path().filename() == "IK.sys") archived = e.path();
        return !archived.empty();
    }, 60000)) << kestora->output;
    EXPECT_FALSE(fs::exists(dir / "IzKase" / "IK.err"));
    // The local table followed the device: model 2 keeps its test record.
    EXPECT_EQ(table(), GetParam() == 2 ? std::vector<int>{0} : std::vector<int>{}) << slurp(dir / "kestora.log");
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterArticlesEndToEnd, ::testing::Values(1, 2),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace kestora::test
