// The traffic log: every frame of a receipt in order, byte for byte as the
// device saw it, with the answers, the file and the dialogs; rotation at its
// size; off by the configuration key.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/traffic_log.h"
#include "receipt_text.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Reads a log file line by line and drops the first 24 characters of each, the time stamp. Every
// line must be at least that long, or substr throws std::out_of_range.
std::vector<std::string> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(24));  // after the time stamp
    return out;
}

TEST(TrafficLog, AReceiptsFramesAreLoggedAsTheDeviceSawThem) {
    SimBench b(2);
    b.start();
    b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.sim.command("split 5");  // answers come in pieces
    b.drop("00017.bon", receipt({kHleb}));
    b.run(2000);
    ASSERT_TRUE(fs::exists(b.archive() / "00017.bon"));
    const auto log = lines(b.dir.path / "kestora.log");
    std::vector<std::string> out, names, answered;
    for (const auto& l : log) {
        // The colon is found once and used by both branches below. In an answer line it ends the
        // frame's name, as it does in a sent line.
        const auto colon = l.find(": ");
        if (l.rfind("-> ", 0) == 0 && colon != std::string::npos) {
            names.push_back(l.substr(3, colon - 3));
            out.push_back(l.substr(colon + 2));
        }
        // "<- answer to " is 13 characters. In "<- answer to OPEN RECEIPT: AA 02 11" the colon
        // sits at 25, so substr(13, 12) gives "OPEN RECEIPT".
        if (l.rfind("<- answer to ", 0) == 0) answered.push_back(l.substr(13, colon - 13));
    }
    // The text after ": " on each sent line must equal the bench's framesIn exactly, in the same
    // order and with nothing extra.
    EXPECT_EQ(out, b.framesIn) << "every frame, in order, byte for byte";
    const std::vector<std::string> frames{"OPEN RECEIPT", "SALE", "PAYMENT", "CLOSE RECEIPT"};
    EXPECT_EQ(names, frames) << "each frame's line names its command";
    EXPECT_EQ(answered, frames) << "an answer in five pieces is one line, named after the frame it answers";
    const auto has = [&](const std::string& what) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("receipt taken: 00017.bon"));
    EXPECT_TRUE(has("<- answer to OPEN RECEIPT: AA 02 11"));
    EXPECT_TRUE(has("answer accepted"));
    EXPECT_TRUE(has("00017.bon moved to " + (b.archive() / "00017.bon").string()));
}

TEST(TrafficLog, DialogsAndWhatBecameOfOddBytesAreLogged) {
    SimBench b(1);
    b.start();
    b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.sim.command("stray");
    b.sim.command("refuse 1");
    b.op.answers = {2};  // Zaustavi
    std::string atDialog;
    // The hook runs while a dialog is up. It snapshots the log on disk only the first time, so the
    // check below sees what was written before the dialog appeared.
    b.op.whileShown = [&] {
        if (atDialog.empty()) atDialog = read(b.dir.path / "kestora.log");
    };
    b.drop("00017.bon", receipt({kHleb}));
    b.run(2000);
    EXPECT_NE(atDialog.find("dialog \"Greska!\": "), std::string::npos) << "on disk before the dialog shows: " << atDialog;
    EXPECT_NE(atDialog.find("receipt taken: 00017.bon"), std::string::npos) << atDialog;
    const std::string log = read(b.dir.path / "kestora.log");
    // The stray byte sent by the simulator must end up named in the log along with the rule that
    // discarded it.
    EXPECT_NE(log.find("dropped by the reset rule: E5"), std::string::npos) << log;
    EXPECT_NE(log.find("dialog \"Greska!\": "), std::string::npos) << log;
    EXPECT_NE(log.find("dialog \"Greska!\" answered: Zaustavi"), std::string::npos) << log;
}

TEST(TrafficLog, TheKeyTurnsItOff) {
    SimBench b(1);
    // With the logging key at zero, no log file may be created at all, even after a receipt is
    // handled.
    b.writeWorkingConfig("Dnevnik=0\n", 1);
    b.start();
    b.drop("00017.bon", receipt({kHleb}));
    b.run(1000);
    EXPECT_FALSE(fs::exists(b.dir.path / "kestora.log"));
}

TEST(TrafficLog, RotatesAtItsSizeKeepingFiveFiles) {
    TempDir dir;
    FakeClock clock;
    TrafficLog log(clock);
    const fs::path file = dir.path / "kestora.log";
    log.open(file, true, 1000);
    // Each line is 74 x's plus one digit, 75 characters. With the 24-character stamp and a newline
    // that makes 100 bytes, so ten lines reach the 1000-byte limit exactly.
    const std::string event(74, 'x');  // 100 bytes a line: stamp, 75 characters, end of line
    for (int i = 0; i < 10; ++i) log.write(event + std::to_string(i % 10));
    EXPECT_EQ(fs::file_size(file), 0u) << "gathered until flushed";
    log.flush();
    EXPECT_EQ(fs::file_size(file), 1000u) << "ten lines fill it exactly";
    EXPECT_FALSE(fs::exists(dir.path / "kestora.log.1"));
    // This write no longer fits. The flush moves the full file to .1 and starts a new one holding
    // only this line.
    log.write("eleventh");
    log.flush();
    EXPECT_EQ(fs::file_size(dir.path / "kestora.log.1"), 1000u);
    EXPECT_NE(read(file).find("eleventh"), std::string::npos);
    // Another 6000 bytes forces several more rotations. Only .1 to .4 may exist afterwards, so the
    // oldest files beyond four are dropped.
    for (int i = 0; i < 60; ++i) log.write(event + "y");
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(fs::exists(dir.path / ("kestora.log." + std::to_string(i)))) << i;
    EXPECT_FALSE(fs::exists(dir.path / "kestora.log.5")) << "five files in all";
    // Reopened, it goes on where it was.
    log.open(file, true, 1000);
    const auto before = fs::file_size(file);
    log.write("again");
    log.flush();
    EXPECT_GT(fs::file_size(file), before);
}

// Over TCP the answer bytes come one at a time: each answer is still one
// line of the log, not a line a byte.
TEST(TrafficLog, AnAnswerOverTcpIsOneLine) {
    SimBench b(4);
    b.writeWorkingConfig("Konekcija=1\nIP=127.0.0.1\n", 4);
    b.start();
    b.article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
    b.drop("00017.bon", receipt({kHleb}));
    b.run(3000);
    ASSERT_TRUE(fs::exists(b.archive() / "00017.1.bon"));
    int received = 0, taken = 0;
    for (const auto& l : lines(b.dir.path / "kestora.log")) {
        // The comparison's bool counts as 0 or 1.
        received += l.rfind("<- answer to ", 0) == 0;
        taken += l == "answer accepted";
        // A line of "<- " with at most three more characters would hold a single byte. Each answer
        // has to be gathered into one line before it is logged.
        EXPECT_FALSE(l.rfind("<- ", 0) == 0 && l.size() <= 6) << "a byte alone on a line: " << l;
    }
    EXPECT_GE(taken, 4);
    // Each accepted answer must have exactly one answer line to go with it.
    EXPECT_EQ(received, taken) << "one line an answer";
}

}  // namespace
}  // namespace kestora::test
