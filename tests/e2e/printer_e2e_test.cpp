// The fiscal printer with the real programs: kestora --headless against
// kestora-sim --model 4 over a pseudo-terminal and over loopback TCP.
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

struct PrinterEndToEnd : ::testing::TestWithParam<bool> {
    void SetUp() override {
        // The printer's memory: bread under 5, milk under 9; over TCP or serial.
        shop = std::make_unique<Shop>(
            4, std::vector<sim::ArticleSpec>{{5, "HLEB", 4500, 2, "8600000000011"}, {9, "MLEKO", 12999, 1, "8600000000028"}},
            GetParam());
        dir = shop->dir;
        device = shop->device.get();
        EXPECT_FALSE(devicePlace(*device).empty()) << device->output;
        kestora = std::make_unique<Process>(
            std::vector<std::string>{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()});
    }
    void TearDown() override {
        kestora->signal(SIGTERM);
        EXPECT_EQ(kestora->wait(), 0);
        shop.reset();
    }
    std::string journal() const { return slurp(dir / "journal.txt"); }

    std::unique_ptr<Shop> shop;
    fs::path dir;
    Process* device = nullptr;
    std::unique_ptr<Process> kestora;
};

TEST_P(PrinterEndToEnd, AReceiptIsArchivedUnderItsReceiptNumber) {
    std::ofstream(dir / "Bon" / "00017.tmp", std::ios::binary) << kReceipt;
    fs::rename(dir / "Bon" / "00017.tmp", dir / "Bon" / "00017.bon");
    fs::path archived;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& e : fs::recursive_directory_iterator(dir / "Arhiva"))
            if (e.path().filename() == "00017.1.bon") archived = e.path();
        return !archived.empty();
    })) << kestora->output;
    EXPECT_EQ(slurp(archived), kReceipt);
    EXPECT_FALSE(fs::exists(dir / "Bon" / "00017.bon"));
    EXPECT_EQ(journal(),
              "receipt 1\n"
              "  SALE 5 \"HLEB\" 2.000 x 45.00 = 90.00\n"
              "  PAY 0 90.00\n"
              "  TOTAL 90.00\n");
}

TEST_P(PrinterEndToEnd, AReportIsOrderedThroughTheConsole) {
    // Started: the printer's idle answer to the status request has come (it
    // would close the reports window and press Start again).
    ASSERT_TRUE(device->waitFor(" 23 10 FF 01 00 00 00 00 0D ", 10000)) << device->output;
    ::usleep(300000);  // the answer on its way through the link
    kestora->write("click BtnStart1\nclick BtnIzvestaji\nshow TfrmIzvestaji\n");
    ASSERT_TRUE(kestora->waitFor("BtnOdeljenja enabled visible \"IZVESTAJ PO ODELJENJIMA\" \"\"\n", 10000)) << kestora->output;
    kestora->write("set EdtOd 2\nset EdtDo 20\nclick BtnOdeljenja\n");
    ASSERT_TRUE(kestora->waitFor("Vrednost parametra mora biti izmedju 1 i 16!\n[1] U redu  [2] Otkaz\nIzbor:\n", 10000))
        << kestora->output;
    kestora->write("1\nset EdtDo 9\nclick BtnOdeljenja\n");
    EXPECT_TRUE(waitUntil([&] { return journal().find("report 4\n  FROM 2 TO 9\n") != std::string::npos; })) << journal();
}

// The printer's answer comes while a console command's message waits for its
// button: it is taken at once, so the watchdog never breaks a report that was
// answered.
TEST_P(PrinterEndToEnd, AnAnswerIsTakenWhileAConsoleMessageWaits) {
    ASSERT_TRUE(device->waitFor(" 23 10 FF 01 00 00 00 00 0D ", 10000)) << device->output;
    ::usleep(300000);
    kestora->write("click BtnStart1\nclick BtnIzvestaji\nset EdtOd 2\nset EdtDo 9\n");
    device->write("late 1500 1\n");
    ::usleep(200000);
    // The report's status request is answered 1.5 s late; meanwhile a bad
    // range opens a message that nobody answers for 5 s.
    kestora->write("click BtnOdeljenja\nset EdtDo 20\nclick BtnOdeljenja\n");
    ASSERT_TRUE(kestora->waitFor("Vrednost parametra mora biti izmedju 1 i 16!\n", 10000)) << kestora->output;
    // The report is printed before anyone answers the message.
    EXPECT_TRUE(waitUntil([&] { return journal().find("report 4\n  FROM 2 TO 9\n") != std::string::npos; })) << journal();
    ::sleep(4);
    kestora->write("2\n");
    EXPECT_EQ(kestora->output.find("Doslo je do greske u komunikaciji!"), std::string::npos) << kestora->output;
}

TEST_P(PrinterEndToEnd, TheConsoleReadsThePrintersMemoryIntoTheTable) {
    ASSERT_TRUE(device->waitFor(" 23 10 FF 01 00 00 00 00 0D ", 10000)) << device->output;
    ::usleep(300000);  // the answer on its way through the link
    kestora->write("click BtnStart1\nclick BitBtn1\nclick BtnKasaRead\n");
    // The read ends when the buttons come back.
    for (int i = 0; i < 100; ++i) {
        kestora->write("show TfrmArt\n");
        if (kestora->waitFor("BtnKasaRead enabled visible", 200)) break;
    }
    ASSERT_NE(kestora->output.find("BtnKasaRead enabled visible"), std::string::npos) << kestora->output;
    EXPECT_TRUE(kestora->waitFor("ProgressBar1 enabled hidden \"\" \"9/60000\"\n", 5000))
        << kestora->output << "the bar is shown only when asked, and it went as far as the last number read";
    kestora->write("close TfrmArt\nshow TForm1\n");
    ASSERT_TRUE(kestora->waitFor("BtnStart enabled visible", 5000)) << kestora->output;
    ArticleTable t;
    t.load(dir / "artikli.dat");
    ASSERT_EQ(t.count(), 2u);
    ASSERT_TRUE(t.findKey(9));
    EXPECT_EQ(t.current().NAZIV, "MLEKO");
    EXPECT_EQ(t.current().CENA, 129.99);
    EXPECT_EQ(t.current().KSIFRA, "8600000000028");
}

INSTANTIATE_TEST_SUITE_P(Links, PrinterEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "Serial"; });

}  // namespace
}  // namespace kestora::test
