// A receipt the bridge was sending when it was killed: the record on disk
// follows every receipt frame, and at the next start the operator decides
// what happens to the file; nothing is printed a second time unasked.
#include <gtest/gtest.h>

#include <fstream>

#include "intake/receipt_record.h"
#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Model 1 with bread known to the device and the table, and the receipt
// 00017.bon in the folder as a killed run left it.
struct Restarted : SimBench {
    Restarted() : SimBench(1) {
        start();  // the timer runs from the first run()
        article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
        drop("00017.bon", receipt({kHleb}));
        ReceiptRecord(dir.path / "RacunUToku.dat").sent(folder("Bon") / "00017.bon", {"00017.bon", 0, 0, 2, 3, true, 7});
    }
};

}  // namespace

TEST(ReceiptRecord, AReceiptLeftByAKilledRunIsPutToTheOperator) {
    struct Case {
        const char* what;
        int answer;  // 0: closed without a choice (standard input closed takes "Greska" itself)
        const char* endsAs;
        int printed;
    } cases[] = {
        {"printed", 1, "Arhiva/10-12-2026/00017.0.bon", 0},
        {"to the error folder", 2, "IzKase/00017.err", 0},
        {"no choice", 0, "IzKase/00017.err", 0},
        {"printed again as asked", 3, "Arhiva/10-12-2026/00017.1.bon", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restarted b;
        b.op.answers = {c.answer};
        b.run(2000);
        ASSERT_FALSE(b.op.shown.empty());
        const Shown& s = b.op.shown[0];
        EXPECT_EQ(s.title, "Prekinut racun");
        EXPECT_NE(s.text.find("00017.bon"), std::string::npos);
        EXPECT_NE(s.text.find("poslat je red 3 od 3, i to zavrsetak racuna"), std::string::npos) << s.text;
        EXPECT_EQ(s.buttons, (std::vector<std::string>{"Odstampan", "Greska", "Ponovo"}));
        EXPECT_EQ(s.cautious, 2) << "a bridge that cannot ask sends it to the error folder";
        EXPECT_TRUE(fs::exists(b.dir.path / c.endsAs));
        EXPECT_FALSE(fs::exists(b.folder("Bon") / "00017.bon"));
        EXPECT_EQ(static_cast<int>(b.sim.journal().entries().size()), c.printed);
        EXPECT_FALSE(receiptInFlight(b.dir.path)) << "the record goes with the file";
        if (c.answer == 2 || c.answer == 0) {
            EXPECT_NE(read(b.folder("IzKase") / "00017.opis").find("prekinut tokom stampe"), std::string::npos);
        }
        EXPECT_TRUE(b.app().Form1.Timer.enabled()) << "intake goes on";
    }
}

TEST(ReceiptRecord, TheRecordFollowsTheReceiptAndGoesWithIt) {
    SimBench b(1);
    b.start();
    b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.sim.command("silent 1000");  // the device hears nothing: the header is the last frame
    b.drop("00017.bon", receipt({kHleb}));
    b.run(500);
    const auto r = ReceiptRecord(b.dir.path / "RacunUToku.dat").interrupted(b.folder("Bon") / "00017.bon");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->line, 0);
    EXPECT_EQ(r->lines, 4) << "header, sale, payment, end";
    EXPECT_FALSE(r->closing);

    // A file of that name but other content is not the one recorded.
    std::ofstream(b.folder("Bon") / "00017.bon", std::ios::app) << "x";
    EXPECT_FALSE(ReceiptRecord(b.dir.path / "RacunUToku.dat").interrupted(b.folder("Bon") / "00017.bon"));

    SimBench ok(1);
    ok.start();
    ok.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    ok.drop("00017.bon", receipt({kHleb}));
    ok.run(2000);
    ASSERT_TRUE(fs::exists(ok.archive() / "00017.1.bon"));
    EXPECT_FALSE(receiptInFlight(ok.dir.path));
}

}  // namespace kestora::test
