// A bridge a shop can leave running, with the real programs: one bridge per
// folder, no file that blocks the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/instance_lock.h"
#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// Until the bridge started on this folder holds its lock.
void waitForLock(const fs::path& folder) {
    // Polls 250 times 20 ms, about 5 s; a non-empty lock file for the folder means the bridge
    // holds it. After 5 s it returns with no failure.
    std::error_code ec;
    for (int i = 0; i < 250; ++i) {
        const auto size = fs::file_size(InstanceLock().lockFile(folder), ec);
        if (!ec && size > 0) return;
        ::usleep(20000);
    }
}

// A bridge with no window and no clock setting, working in the given folder.
std::unique_ptr<Process> bridge(const fs::path& workdir) {
    return std::make_unique<Process>(
        std::vector<std::string>{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", workdir.string()}, true);
}

TEST(OneBridgePerFolder, ASecondBridgeRefusesToStartAndNamesTheFirst) {
    // The second bridge uses either the same folder or a subfolder whose copied configuration
    // names the same four absolute folders.
    for (const bool sameWorkdir : {true, false}) {
        SCOPED_TRACE(sameWorkdir ? "the same working folder" : "another working folder naming the same four folders");
        Shop shop(1);
        const fs::path& dir = shop.dir;
        fs::path second = dir;
        if (!sameWorkdir) {
            second = dir / "second";
            fs::create_directory(second);
            // The copied configuration holds the first folder's absolute paths, so both bridges
            // would work on the same receipt folder.
            fs::copy_file(dir / "Konfiguracija.dat", second / "Konfiguracija.dat");
        }
        auto first = bridge(dir);
        waitForLock(dir / "Bon");
        Process other({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", second.string()}, true);
        // The second bridge must exit within 10 s with status 3.
        EXPECT_EQ(other.wait(10000), 3);
        // Waiting 200 ms for a byte not expected in the output serves as a pause that reads in
        // what the program wrote.
        other.waitFor("\x01", 200);
        // The refusal names the first bridge's process id.
        EXPECT_NE(other.output.find("in use by another kestora (pid " + std::to_string(first->pid()) + ")"),
                  std::string::npos)
            << other.output;
        dropReceipt(dir, "00017.bon");
        EXPECT_TRUE(waitUntilGone(dir / "Bon" / "00017.bon"));
        first->signal(SIGTERM);
        first->wait();
        shop.stopDevice();
        // One receipt dropped, one "receipt " in the journal: the refused bridge printed nothing.
        EXPECT_EQ(occurrences(slurp(dir / "journal.txt"), "receipt "), 1) << "printed once";
    }
}

TEST(OneBridgePerFolder, ALockLeftByAKilledBridgeDoesNotBlock) {
    Shop shop(1);
    const fs::path& dir = shop.dir;
    {
        auto first = bridge(dir);
        waitForLock(dir);
        // SIGKILL gives the bridge no chance to clean up, so its lock file stays behind.
        first->signal(SIGKILL);
        first->wait();
    }
    auto again = bridge(dir);
    dropReceipt(dir, "00017.bon");
    // The new bridge takes the receipt despite the leftover lock file.
    EXPECT_TRUE(waitUntilGone(dir / "Bon" / "00017.bon")) << again->output;
    again->signal(SIGTERM);
    EXPECT_EQ(again->wait(), 0);
    shop.stopDevice();
}

TEST(NoFileBlocksTheOthers, AnUnreadableReceiptIsPassedOverUntilItChanges) {
    // setpriv needs root to switch to uid and gid 65534.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run the bridge as nobody";
    Shop shop(1);
    const fs::path& dir = shop.dir;
    // Read and write for everyone on the device's pseudo-terminal, so the unprivileged bridge can
    // open it.
    fs::permissions(devicePlace(*shop.device), fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    // All three receipts are in place before the bridge starts.
    for (const char* name : {"00016.bon", "00017.bon", "00018.bon"}) dropReceipt(dir, name);
    fs::permissions(dir, fs::perms::all);
    // Every path in the folder is opened to everyone so that uid 65534 can read, rename and
    // archive.
    for (const auto& e : fs::recursive_directory_iterator(dir)) fs::permissions(e.path(), fs::perms::all);
    // No permissions at all, so the bridge cannot open 00017.bon.
    fs::permissions(dir / "Bon" / "00017.bon", fs::perms::none);
    Process bridge({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", KESTORA_BIN,
                    "--headless", "--no-set-clock", "--workdir", dir.string()},
                   true);
    // The bridge gets end of file on standard input.
    bridge.closeInput();
    // 00018 is taken even though 00017 could not be opened.
    EXPECT_TRUE(waitUntilGone(dir / "Bon" / "00018.bon")) << bridge.output;
    EXPECT_FALSE(fs::exists(dir / "Bon" / "00016.bon"));
    EXPECT_TRUE(fs::exists(dir / "Bon" / "00017.bon"));
    bridge.waitFor("\x01", 500);
    // The problem message appears once, though 00017 stays in the folder throughout.
    EXPECT_EQ(occurrences(bridge.output, "Doslo je do problema sa otvaranjem bon fajla!"), 1) << "asked once, not again and again";
    // The reason line names the full path and the system's error text.
    EXPECT_NE(bridge.output.find((dir / "Bon" / "00017.bon").string() + " could not be read (Permission denied)"),
              std::string::npos)
        << bridge.output;
    // Made readable, it is taken.
    fs::permissions(dir / "Bon" / "00017.bon", fs::perms::all);
    // After its permissions change, 00017 is taken without a restart.
    EXPECT_TRUE(waitUntilGone(dir / "Bon" / "00017.bon")) << bridge.output;
    bridge.signal(SIGTERM);
    bridge.wait();
    shop.stopDevice();
    // All three receipts reach the journal, 00017 included.
    EXPECT_EQ(occurrences(slurp(dir / "journal.txt"), "receipt "), 3);
}

TEST(Signals, ASecondSignalWhileTheClosingQuestionWaitsTakesTheCautiousAnswer) {
    // Model 5 with an empty article memory.
    Shop shop(5, {});
    const fs::path& dir = shop.dir;
    auto b = bridge(dir);
    waitForLock(dir);
    b->waitFor("\x01", 500);
    // The first SIGTERM asks the closing question instead of exiting.
    b->signal(SIGTERM);
    ASSERT_TRUE(b->waitFor("Da li zelite da izadjete iz rezima fiskalnog stampaca?", 5000)) << b->output;
    // A second SIGTERM while the question is open answers it.
    b->signal(SIGTERM);
    EXPECT_EQ(b->wait(5000), 0) << b->output;
    b->waitFor("\x01", 100);
    // The answer chosen is "Ne", written to the output.
    EXPECT_NE(b->output.find("(izabrano: Ne)"), std::string::npos) << b->output;
    shop.stopDevice();
    // The device's journal shows no exit-printer-mode command.
    EXPECT_EQ(slurp(dir / "journal.txt").find("exit-printer-mode"), std::string::npos) << "the cautious answer sends nothing";
}

// A receipt written in place, with pauses longer than many ticks inside the
// write, is taken only once its writer has closed it.
TEST(Watcher, AReceiptWrittenInPlaceIsNotTakenBeforeItsWriterClosesIt) {
    Shop shop(1);
    const fs::path& dir = shop.dir;
    auto b = bridge(dir);
    waitForLock(dir);
    b->waitFor("\x01", 300);
    {
        // The receipt is written directly under its final name, without a rename.
        std::ofstream out(dir / "Bon" / "00017.bon", std::ios::binary);
        const std::string text = kReceipt;
        for (std::size_t at = 0; at < text.size(); at += 20) {
            // Each 20-byte piece is flushed so the bridge sees a partial file on disk.
            out << text.substr(at, 20) << std::flush;
            ::usleep(150000);  // five ticks and more between the pieces
        }
        // The file is still there after the last piece, while the stream is still open.
        EXPECT_TRUE(fs::exists(dir / "Bon" / "00017.bon")) << "not taken while being written";
    }
    // Closing the stream at the brace above lets the bridge take the file.
    EXPECT_TRUE(waitUntilGone(dir / "Bon" / "00017.bon")) << b->output;
    b->signal(SIGTERM);
    b->wait();
    shop.stopDevice();
    // No .err file for the receipt; on failure the .opis text is shown.
    EXPECT_FALSE(fs::exists(dir / "IzKase" / "00017.err")) << slurp(dir / "IzKase" / "00017.opis");
    EXPECT_EQ(occurrences(slurp(dir / "journal.txt"), "receipt "), 1);
}

// Each link that cannot be had says where and why, on standard error and in
// the traffic log.
TEST(LinkErrors, TheMessageNamesThePathOrAddressAndTheReason) {
    struct Case {
        const char* what;
        int model;
        // COM3 path or IP; "pty" is replaced with the device's pseudo-terminal path.
        std::string place;  // [Portovi] COM3 or the IP; "pty" for the device's pseudo-terminal
        bool tcp, locked, unprivileged;
        std::string reason;
    };
    // Each case expects its reason text in the bridge's output.
    const Case cases[] = {
        {"a missing port", 1, "/dev/kestora-no-such-port", false, false, false, "uredjaj ne postoji"},
        {"a port locked by another process", 1, "pty", false, true, false, "drzi drugi proces"},
        {"a port without permission", 1, "pty", false, false, true, "nemate pravo pristupa"},
        {"a refused connection", 4, "127.0.0.1:1", true, false, false, "veza odbijena"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = shopFolder();
        std::unique_ptr<Process> device;
        std::string place = c.place;
        if (place == "pty") {
            device = startDevice(dir, c.model, {});
            place = devicePlace(*device);
        }
        writeShopConfig(dir, c.model, place, c.tcp);
        std::vector<std::string> argv{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", dir.string()};
        if (c.unprivileged) {
            // GTEST_SKIP returns from the whole test body, so cases after this one would not run;
            // it is the last in cases.
            if (::getuid() != 0) GTEST_SKIP() << "needs root to run the bridge as nobody";
            fs::permissions(dir, fs::perms::all);
            for (const auto& e : fs::recursive_directory_iterator(dir)) fs::permissions(e.path(), fs::perms::all);
            argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        }
        // "/dev/" is cut off the path: /dev/pts/3 gives /run/lock/LCK..pts/3.
        const fs::path lockFile = "/run/lock/LCK.." + (place.rfind("/dev/", 0) == 0 ? place.substr(5) : place);
        std::string uucp = lockFile.string();
        // "/run/lock/LCK.." is 15 characters, so slashes after it become underscores:
        // /run/lock/LCK..pts/3 becomes /run/lock/LCK..pts_3.
        std::replace(uucp.begin() + 15, uucp.end(), '/', '_');
        // The lock file holds the test's own process id, a live process, padded with spaces.
        if (c.locked) std::ofstream(uucp) << "     " << ::getpid() << "\n";
        Process bridge(argv, true);
        bridge.closeInput();
        // Up to 10 s for the reason text before the bridge is stopped.
        const bool said = bridge.waitFor(c.reason, 10000);
        bridge.signal(SIGTERM);
        bridge.wait();
        if (c.locked) fs::remove(uucp);
        EXPECT_TRUE(said) << bridge.output;
        // The text before the reason must name the path or address.
        const auto line = bridge.output.substr(0, bridge.output.find(c.reason));
        EXPECT_NE(line.find(c.tcp ? place : place), std::string::npos) << bridge.output;
        if (c.locked) {
            // The message names the process holding the lock.
            EXPECT_NE(bridge.output.find("pid " + std::to_string(::getpid())), std::string::npos) << bridge.output;
        }
        if (c.unprivileged) {
            // A permission failure comes with a usermod -aG hint.
            EXPECT_NE(bridge.output.find("usermod -aG"), std::string::npos) << bridge.output;
        }
        if (!c.unprivileged) {
            // Except for the unprivileged case, the reason also appears in kestora.log.
            EXPECT_NE(slurp(dir / "kestora.log").find(c.reason), std::string::npos) << "in the traffic log too";
        }
        if (device) {
            device->signal(SIGTERM);
            device->wait();
        }
        // Each case uses its own folder, removed here.
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace kestora::test
