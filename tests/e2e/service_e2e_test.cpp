// The bridge as systemd runs it: readiness, its state and the watchdog's
// pings on the notification socket, and priorities on standard error for
// the journal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// A datagram socket where the test plays systemd.
class NotifySocket {
public:
    explicit NotifySocket(const fs::path& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~NotifySocket() {
        ::close(fd_);
        std::error_code ec;
        fs::remove(path_, ec);
    }
    // The messages received within ms.
    std::vector<std::string> receive(int ms) {
        std::vector<std::string> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) out.emplace_back(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    fs::path path_;
    int fd_ = -1;
};

int count(const std::vector<std::string>& messages, const std::string& what) {
    int n = 0;
    for (const auto& m : messages) n += m.find(what) != std::string::npos;
    return n;
}

// The environment systemd gives a Type=notify service, for the bridge started in it.
struct UnderSystemd {
    explicit UnderSystemd(const fs::path& socket) {
        ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
        ::setenv("WATCHDOG_USEC", "1000000", 1);
        ::setenv("JOURNAL_STREAM", "8:12345", 1);
    }
    ~UnderSystemd() {
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
        ::unsetenv("JOURNAL_STREAM");
    }
};

TEST(Service, ReadyStatusAndWatchdogPingsUntilTheBridgeFreezes) {
    Shop shop(1);
    NotifySocket socket(shop.dir / "notify.sock");
    std::unique_ptr<Process> kestora;
    {
        UnderSystemd env(shop.dir / "notify.sock");
        kestora = std::make_unique<Process>(
            std::vector<std::string>{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string(), "--http",
                                     "127.0.0.1:0"},
            true);
    }
    kestora->closeInput();
    const auto first = socket.receive(3000);
    ASSERT_EQ(count(first, "READY=1"), 1) << ::testing::PrintToString(first);
    EXPECT_GE(count(first, "STATUS=link " + devicePlace(*shop.device) + " open, intake on"), 1)
        << ::testing::PrintToString(first);
    EXPECT_GE(count(first, "WATCHDOG=1"), 3) << "every half second";

    // A frozen bridge stops pinging: systemd would restart it.
    ::kill(kestora->pid(), SIGSTOP);
    socket.receive(100);  // what was on its way
    EXPECT_EQ(count(socket.receive(2000), "WATCHDOG=1"), 0);
    ::kill(kestora->pid(), SIGCONT);
    EXPECT_GE(count(socket.receive(1500), "WATCHDOG=1"), 1);

    // The device's link lost shows in the state.
    shop.stopDevice();
    const auto later = socket.receive(4000);
    EXPECT_GE(count(later, "lost"), 1) << ::testing::PrintToString(later);

    // Standard error is the journal: each line carries its priority.
    EXPECT_TRUE(kestora->waitFor("<4>kestora: link to ", 3000)) << kestora->output;
    EXPECT_NE(kestora->output.find("<6>kestora: HTTP on http://127.0.0.1:"), std::string::npos) << kestora->output;
    kestora->signal(SIGTERM);
    EXPECT_EQ(kestora->wait(), 0);
}

TEST(Service, NothingIsSentWithoutSystemd) {
    Shop shop(1);
    NotifySocket socket(shop.dir / "notify.sock");
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string(), "--http", "127.0.0.1:0"},
                    true);
    kestora.closeInput();
    EXPECT_TRUE(socket.receive(1500).empty());
    ASSERT_TRUE(kestora.waitFor("kestora: HTTP on", 5000)) << kestora.output;
    EXPECT_EQ(kestora.output.find("<6>"), std::string::npos) << "a terminal gets plain lines";
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
}


// One file for support: what it holds is said, the token is nowhere in it,
// and the running bridge's status and the folders are.
TEST(SupportBundle, HoldsTheStateOfTheShopAndNotTheToken) {
    Shop shop(1);
    const int port = 30000 + ::getpid() % 20000;
    addShopConfig(shop.dir, "HttpPort=" + std::to_string(port) + "\nHttpToken=s3cret-token-value\n");
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string()}, true);
    kestora.closeInput();
    dropReceipt(shop.dir, "00017.bon");
    ASSERT_TRUE(waitUntilGone(kestora, shop.dir / "Bon" / "00017.bon")) << kestora.output;

    const fs::path bundle = shop.dir / "bundle.tar.gz";
    Process make({KESTORA_BIN, "--support-bundle", bundle.string(), "--workdir", shop.dir.string()}, true);
    ASSERT_EQ(make.wait(), 0);
    make.waitFor("\x01", 100);
    EXPECT_NE(make.output.find("the configuration, the token blanked"), std::string::npos) << make.output;
    const fs::path out = shop.dir / "unpacked";
    fs::create_directories(out);
    ASSERT_EQ(std::system(("tar -xzf " + bundle.string() + " -C " + out.string()).c_str()), 0);
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) all += slurp(e.path());
    EXPECT_EQ(all.find("s3cret-token-value"), std::string::npos) << "the token is not in the bundle";
    const fs::path in = out / "kestora-support";
    EXPECT_NE(slurp(in / "Konfiguracija.dat").find("HttpToken=(redacted)"), std::string::npos);
    EXPECT_NE(slurp(in / "status.json").find("\"link\":{\"target\""), std::string::npos) << slurp(in / "status.json");
    EXPECT_NE(slurp(in / "folders.txt").find("00017."), std::string::npos) << "the archived receipt is listed";
    EXPECT_NE(slurp(in / "kestora.log").find("00017.bon"), std::string::npos);
    EXPECT_NE(slurp(in / "versions.txt").find("Qt 6"), std::string::npos);
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0);
}


// The HTTP server off: the metrics go to the file node_exporter reads, in a
// text promtool accepts, and a printed receipt is counted in it.
TEST(MetricsFile, WithTheServerOffTheMetricsAreWrittenForTheTextfileCollector) {
    Shop shop(1);
    addShopConfig(shop.dir, "HttpPort=0\nMetricsFajl=kestora.prom\n");
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string()}, true);
    kestora.closeInput();
    dropReceipt(shop.dir, "00017.bon");
    ASSERT_TRUE(waitUntilGone(kestora, shop.dir / "Bon" / "00017.bon")) << kestora.output;
    kestora.signal(SIGTERM);  // written once more at the start of the next run
    EXPECT_EQ(kestora.wait(), 0);
    Process again({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string()}, true);
    again.closeInput();
    const fs::path file = shop.dir / "kestora.prom";
    ASSERT_TRUE(waitForFile(file, 5000)) << again.waitFor("\x01", 500) << again.output;
    const std::string text = slurp(file);
    EXPECT_NE(text.find("kestora_up 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("kestora_device_link_up 1\n"), std::string::npos) << text;
    EXPECT_EQ(std::system(("promtool check metrics < " + file.string()).c_str()), 0) << text;
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

}  // namespace
}  // namespace kestora::test
