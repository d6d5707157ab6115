// What a receipt costs the bridge itself, as the real process against
// kestora-sim (model 1 on a pseudo-terminal, its wire at 57600 bit/s), read
// from /proc: the CPU time of all its threads (schedstat, to the ns) and
// its wake-ups (context switches), per ten-line receipt, while 10, 1000 and
// 5000 receipt files wait in the folder; the simulator's own CPU beside it,
// so that it cannot hide the bridge's. Then the bridge idle with 1000
// unrelated files in each input folder, and its start-up (until it tells
// systemd it is ready) with an empty article table and with 60000 articles.
//
// Given --vs OTHER, every figure is measured for both programs in the same
// run, one after the other (a build from before a change, for instance).
//
//   receipt_cost [--kestora PATH] [--vs PATH] [--receipts N] [--idle-seconds N]
//                [--only receipts|idle|start-up]
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "articles/article_table.h"
#include "process.h"
#include "real_bench.h"
#include "shop_folder.h"

namespace fs = std::filesystem;
using kestora::test::Process;
using namespace kestora::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kModel = 1, kLines = 10;

// CPU ns and context switches of all threads of a process.
struct Usage {
    double cpuNs = 0;
    long long wakeups = 0;
};
Usage usage(pid_t pid) {
    Usage u;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
        std::istringstream sched(kestora::test::slurp(t.path() / "schedstat"));
        double ns = 0;
        sched >> ns;
        u.cpuNs += ns;
        std::istringstream status(kestora::test::slurp(t.path() / "status"));
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos) u.wakeups += std::stoll(line.substr(line.find(':') + 1));
    }
    return u;
}
long long peakKb(pid_t pid) {
    std::istringstream status(kestora::test::slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

std::size_t filesIn(const fs::path& dir) {
    std::size_t n = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// A shop with its device and a running bridge; NOTIFY_SOCKET tells when
// the bridge is ready.
struct Shop {
    explicit Shop(const std::string& bridge, int articles = 0)
        : dir(kestora::test::shopFolder()),
          device(kestora::test::startDevice(dir, kModel, {{5, "HLEB", 4500, 2, "8600000000011"}}, false,
                                            {"--wire", "on"})) {
        kestora::test::writeShopConfig(dir, kModel, kestora::test::devicePlace(*device));
        if (articles > 0) {
            kestora::ArticleTable t;
            t.append({"8600000000011", 5, "8600000000011", "HLEB", 45.0, 2});
            for (int i = 1; i < articles; ++i)
                t.append({std::to_string(100000 + i), 100 + i, "", "ARTIKAL " + std::to_string(i), 10.0 + i % 100, 2});
            t.save(dir / "artikli.dat");
        }
        notify_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = (dir / "notify").string();
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ::bind(notify_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
        started = Clock::now();
        this->bridge = std::make_unique<Process>(
            std::vector<std::string>{bridge, "--headless", "--no-set-clock", "--workdir", dir.string(), "--http", "127.0.0.1:0"});
        ::unsetenv("NOTIFY_SOCKET");
    }
    ~Shop() {
        bridge->signal(SIGTERM);
        bridge->wait(10000);
        device->signal(SIGTERM);
        device->wait();
        ::close(notify_);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Seconds from the start until READY=1; negative when it never came.
    double ready(int ms = 20000) {
        const auto end = started + std::chrono::milliseconds(ms);
        for (char buf[512]; Clock::now() < end;) {
            timeval tv{0, 10000};
            ::setsockopt(notify_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            const ssize_t n = ::recv(notify_, buf, sizeof buf - 1, 0);
            pump();
            if (n <= 0) continue;
            buf[n] = 0;
            if (std::string(buf).find("READY=1") != std::string::npos)
                return std::chrono::duration<double>(Clock::now() - started).count();
        }
        return -1;
    }
    void pump() {
        device->drain();
        bridge->drain();
        dialogs += answerFirstButton(*bridge, answered_);
    }
    void idle(int ms) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
            pump();
            ::usleep(2000);
        }
    }
    // Receipts written under hidden names, then renamed in at once.
    void drop(int first, int count) {
        const std::string text = breadReceipt(0);
        for (int k = first; k < first + count; ++k) std::ofstream(dir / "Bon" / ("." + name(k))) << text;
        for (int k = first; k < first + count; ++k) fs::rename(dir / "Bon" / ("." + name(k)), dir / "Bon" / name(k));
    }
    static std::string name(int k) { return receiptName(k) + ".bon"; }
    // Waits until count files are in the archive's day folder.
    bool archived(std::size_t count, int ms = 120000) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
            if (filesIn(kestora::test::archiveToday(dir)) >= count) return true;
            if (filesIn(dir / "IzKase") > 0) return false;
            pump();
            ::usleep(1000);
        }
        return false;
    }

    fs::path dir;
    std::unique_ptr<Process> device, bridge;
    Clock::time_point started;
    int dialogs = 0;

private:
    int notify_ = -1;
    std::size_t answered_ = 0;
};

struct Cost {
    double bridgeMs = 0, simMs = 0, wakeups = 0, wallMs = 0;
};

// Per receipt, over `receipts` receipts printed while `waiting` more wait.
Cost receiptCost(const std::string& bridge, int waiting, int receipts) {
    Shop shop(bridge);
    if (shop.ready() < 0) return {};
    shop.drop(0, 1);  // the day's folder, and everything warmed up
    if (!shop.archived(1)) return {};
    shop.drop(1, receipts + waiting);
    if (!shop.archived(2)) return {};
    const Usage b0 = usage(shop.bridge->pid()), s0 = usage(shop.device->pid());
    const auto t0 = Clock::now();
    if (!shop.archived(2 + static_cast<std::size_t>(receipts))) return {};
    const Usage b1 = usage(shop.bridge->pid()), s1 = usage(shop.device->pid());
    const double n = receipts;
    return {(b1.cpuNs - b0.cpuNs) / 1e6 / n, (s1.cpuNs - s0.cpuNs) / 1e6 / n,
            static_cast<double>(b1.wakeups - b0.wakeups) / n,
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n};
}

// % of one core over seconds of idleness, with 1000 unrelated files in each
// input folder (text files among the receipts, hidden files among the
// commands: a visible one there would be refused, which is work).
double idleCpu(const std::string& bridge, int seconds) {
    Shop shop(bridge);
    if (shop.ready() < 0) return -1;
    for (int k = 1; k <= 1000; ++k) {
        char x[24], y[24];
        std::snprintf(x, sizeof x, "x%04d.txt", k);
        std::snprintf(y, sizeof y, ".y%04d.txt", k);
        std::ofstream(shop.dir / "Bon" / x) << "x";
        std::ofstream(shop.dir / "UKasu" / y) << "y";
    }
    shop.idle(4000);
    const Usage u0 = usage(shop.bridge->pid());
    const auto t0 = Clock::now();
    shop.idle(seconds * 1000);
    const Usage u1 = usage(shop.bridge->pid());
    return 100 * (u1.cpuNs - u0.cpuNs) / 1e9 / std::chrono::duration<double>(Clock::now() - t0).count();
}

// Median seconds to READY=1 over nine starts, and the peak memory (kB).
std::pair<double, long long> startUp(const std::string& bridge, int articles) {
    std::vector<double> times;
    long long kb = 0;
    for (int i = 0; i < 9; ++i) {
        Shop shop(bridge, articles);
        times.push_back(shop.ready());
        kb = peakKb(shop.bridge->pid());
    }
    std::sort(times.begin(), times.end());
    return {times[4], kb};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> bridges{KESTORA_BIN};
    int receipts = 20, idleSeconds = 30;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--kestora") bridges[0] = argv[i + 1];
        else if (a == "--vs") bridges.push_back(argv[i + 1]);
        else if (a == "--receipts") receipts = std::atoi(argv[i + 1]);
        else if (a == "--idle-seconds") idleSeconds = std::atoi(argv[i + 1]);
        else if (a == "--only") only = argv[i + 1];
        else {
            std::cerr << "usage: receipt_cost [--kestora PATH] [--vs PATH] [--receipts N] [--idle-seconds N] "
                         "[--only receipts|idle|start-up]\n";
            return 2;
        }
    }
    for (auto& b : bridges) b = fs::absolute(b).string();
    std::cout << "kestora-sim: " << KESTORA_SIM_BIN << "\n";
    for (const auto& b : bridges) {
        std::cout << "\n" << b << "\n" << std::flush;
        const auto part = [&](const char* p) { return only.empty() || only == p; };
        for (const int waiting : {10, 1000, 5000}) {
            if (!part("receipts")) break;
            const Cost c = receiptCost(b, waiting, receipts);
            std::cout << "  ten-line receipt with " << waiting << " waiting (" << receipts << " receipts): bridge CPU "
                      << fixed(c.bridgeMs, 2) << " ms, " << fixed(c.wakeups, 0) << " wake-ups; simulator CPU "
                      << fixed(c.simMs, 2) << " ms; wall " << fixed(c.wallMs, 0) << " ms\n"
                      << std::flush;
        }
        if (part("idle"))
            std::cout << "  idle over " << idleSeconds << " s with 2 x 1000 unrelated files: "
                  << fixed(idleCpu(b, idleSeconds), 4) << " % of one core\n"
                  << std::flush;
        for (const int articles : {0, 60000}) {
            if (!part("start-up")) break;
            const auto [seconds, kb] = startUp(b, articles);
            std::cout << "  start-up to ready with " << articles << " articles: " << fixed(seconds * 1000, 0)
                      << " ms (median of 9), peak memory " << kb / 1024 << " MB\n"
                      << std::flush;
        }
    }
    return 0;
}
