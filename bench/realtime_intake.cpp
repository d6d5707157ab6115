// The bridge in real time: kestora --headless against kestora-sim as model 1
// on a pseudo-terminal with its wire at 57600 bit/s, on the wall clock. What
// it prints:
//
//   - the simulator's own overhead: a frame written on its line until the
//     answer has been read back, beyond the wire time both ways;
//   - one ten-line receipt dropped alone (twenty times, one after the other):
//     wall time from the rename into the receipt folder until the file
//     appears in the archive, against the floor (below), and the time from
//     the rename to its first frame on the line;
//   - twenty receipts dropped at once: from the first rename until the last
//     file is archived, against the sum of their floors;
//   - the same receipt posted over HTTP, until it is archived and until a
//     long poll of its key answers "printed"; status requests a second; and
//     receipts dropped into the folder while a page polls as a browser does;
//   - the bridge's CPU while idle, with empty folders and with 1000 unrelated
//     files in each input folder.
//
// The floor of a receipt is what the line and the device cannot make faster:
// the wire time of every frame and every answer the device logged (10 bits a
// byte at 57600 bit/s, exactly), the pauses the bridge keeps on model 1 (50 ms
// before each sale and each payment, the closing payment of nothing
// included: Commands::ProdajaArt and Commands::Placanje; the sign-on has
// none, and this receipt needs no article writes, so the other pauses of
// src/core never occur), and the device's 20 ms between the closing
// payment's answer and the end of the receipt (0x1C). Everything above it is
// the bridge's own time (and the simulator's, measured first).
//
// The simulator is run with --log-times: every log line carries the
// monotonic clock in microseconds, the clock of std::chrono::steady_clock
// here, so its frames can be matched with the renames.
//
//   realtime_intake [--kestora PATH] [--idle-seconds N] [--singles N] [--batch N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <atomic>
#include <random>
#include <thread>

#include "process.h"
#include "real_bench.h"
#include "shop_folder.h"
#include "wire.h"

namespace fs = std::filesystem;
using kestora::test::Process;
using namespace kestora::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kModel = 1;
constexpr int kLines = 10;
constexpr long long kPriceCents = 4500;
// Model 1's codes: the sale and the payment frames (each after a 50 ms
// pause of the bridge), and the end of the receipt (20 ms after the line
// answer of the closing payment).
constexpr int kSaleCode = 0x0B, kPaymentCode = 0x15, kEndOfReceiptCode = 0x1C;
constexpr double kPauseUs = 50000, kCloseDelayUs = 20000;

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// 10 bits a byte at 57600 bit/s.
double wireUs(std::size_t bytes) { return static_cast<double>(bytes) * 10 * 1e6 / 57600; }

struct Stats {
    double median = 0, min = 0, max = 0;
};
Stats stats(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

// One frame or answer as the simulator logged it.
struct Traffic {
    std::int64_t us;
    bool in;  // "<-": from the bridge
    std::size_t bytes;
    int code;  // byte 7 of a long frame, -1 otherwise
};

// kestora-sim with its log read as it comes: it logs every frame, and a full
// pipe would stop it answering.
class Device {
public:
    explicit Device(std::vector<std::string> argv) : p_(argv, true) {
        p_.waitFor("\n");
        place_ = p_.output.substr(0, p_.output.find('\n'));
    }
    ~Device() { stop(); }
    // Ends it (it writes its memory file on the way out).
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        p_.signal(SIGTERM);
        p_.wait();
    }
    const std::string& place() const { return place_; }
    // Reads what it logged so far.
    void pump() {
        p_.drain();
        for (std::size_t nl; (nl = p_.output.find('\n', scanned_)) != std::string::npos; scanned_ = nl + 1) {
            const std::string line = p_.output.substr(scanned_, nl - scanned_);
            char* end = nullptr;
            const long long us = std::strtoll(line.c_str(), &end, 10);
            if (end == line.c_str() || *end != ' ') continue;
            const std::string rest(end + 1);
            const bool in = rest.rfind("<- ", 0) == 0;
            if (!in && rest.rfind("-> ", 0) != 0) continue;
            const std::string hex = rest.substr(3, rest.find("   (") - 3);
            const std::size_t bytes = (hex.size() + 1) / 3;
            const int code = bytes > 7 && hex.compare(0, 2, "AA") == 0 ? std::stoi(hex.substr(21, 2), nullptr, 16) : -1;
            traffic.push_back({us, in, bytes, code});
        }
    }
    std::vector<Traffic> traffic;

private:
    Process p_;
    std::string place_;
    std::size_t scanned_ = 0;
    bool stopped_ = false;
};

// The floor of what the device logged between two moments, in µs.
double floorUs(const std::vector<Traffic>& traffic, std::int64_t from, std::int64_t to) {
    double us = 0;
    for (const Traffic& t : traffic) {
        if (t.us < from || t.us > to) continue;
        us += wireUs(t.bytes);
        if (t.in && (t.code == kSaleCode || t.code == kPaymentCode)) us += kPauseUs;
        if (!t.in && t.code == kEndOfReceiptCode) us += kCloseDelayUs;
    }
    return us;
}

// Where the bridge's own time goes between two moments: after each answer
// until its next frame is read, less the pause it keeps before that frame
// (µs each, appended to steps); and from the end of the receipt (0x1C) to
// the moment given as `to` (returned, µs; -1 without an end).
double bridgeSteps(const std::vector<Traffic>& traffic, std::int64_t from, std::int64_t to, std::vector<double>& steps) {
    const Traffic* answer = nullptr;
    std::int64_t end = -1;
    for (const Traffic& t : traffic) {
        if (t.us < from || t.us > to) continue;
        if (!t.in) {
            answer = &t;
            if (t.code == kEndOfReceiptCode) end = t.us;
            continue;
        }
        if (answer) {
            const double pause = t.code == kSaleCode || t.code == kPaymentCode ? kPauseUs : 0;
            steps.push_back(static_cast<double>(t.us - answer->us) - pause);
        }
        answer = nullptr;
    }
    return end < 0 ? -1 : static_cast<double>(to - end);
}

// The first frame from the bridge at or after a moment; -1 if none.
std::int64_t firstFrame(const std::vector<Traffic>& traffic, std::int64_t from) {
    for (const Traffic& t : traffic)
        if (t.in && t.us >= from) return t.us;
    return -1;
}

// The simulator alone, as a bridge on its line sees it: 200 drawer frames,
// each written when the last answer has been read. Returns the overheads in
// µs (round trip less the wire time of 12 bytes out and 14 back: the
// simulator and the pseudo-terminal both ways), and fills in those its own
// log shows (answer logged less frame logged less wire: the simulator alone).
std::vector<double> simulatorOverhead(std::vector<double>& logged) {
    Device sim({KESTORA_SIM_BIN, "--model", std::to_string(kModel), "--pty", "--log-times", "--wire", "on"});
    const int fd = ::open(sim.place().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    std::vector<double> out;
    const double wire = wireUs(12) + wireUs(14);
    for (int i = 0; i < 200; ++i) {
        const auto frame = kestora::sim::longFrame(1, 0x11, kestora::sim::packModule("000000"),
                                                   static_cast<std::uint8_t>(2 * i + 1), 0x29, {});
        const std::int64_t t0 = nowUs();
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) break;
        // Read as soon as it is there: spun, so that this side's own wake-up
        // is not counted.
        std::size_t got = 0;
        for (const auto end = Clock::now() + std::chrono::seconds(1); got < 14 && Clock::now() < end;) {
            std::uint8_t buf[64];
            const auto n = ::read(fd, buf, sizeof buf);
            if (n > 0) got += static_cast<std::size_t>(n);
            else ::sched_yield();
        }
        if (got < 14) break;
        out.push_back(static_cast<double>(nowUs() - t0) - wire);
        sim.pump();
    }
    ::close(fd);
    sim.pump();
    const auto& tr = sim.traffic;
    for (std::size_t i = 0; i + 1 < tr.size(); ++i)
        if (tr[i].in && !tr[i + 1].in)
            logged.push_back(static_cast<double>(tr[i + 1].us - tr[i].us) - wireUs(tr[i].bytes) - wireUs(tr[i + 1].bytes));
    return out;
}

// The bridge's HTTP port for this run.
const int kHttpPort = 20000 + ::getpid() % 20000;

// One request on a fresh connection; the whole answer (head and body).
std::string http(const std::string& method, const std::string& path, const std::string& body = {},
                 const std::string& key = {}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(kHttpPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!key.empty()) req += "Idempotency-Key: " + key + "\r\n";
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (std::size_t sent = 0; sent < req.size();) {
            const ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        // The server may keep the connection: read the head, then its body's length.
        char buf[8192];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            out.append(buf, static_cast<std::size_t>(n));
            const auto head = out.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            const auto cl = out.find("Content-Length: ");
            const std::size_t length = cl < head ? std::stoul(out.substr(cl + 16)) : 0;
            if (out.size() >= head + 4 + length) break;
        }
    }
    ::close(fd);
    return out;
}

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
    std::istringstream in(kestora::test::slurp("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    std::getline(in, field, ')');  // past the command name, which may hold spaces
    std::vector<std::string> rest;
    for (std::string f; in >> f;) rest.push_back(f);
    // Fields 14 and 15 of the line; rest[0] is field 3.
    if (rest.size() < 13) return 0;
    return static_cast<double>(std::stoll(rest[11]) + std::stoll(rest[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class Shop {
public:
    explicit Shop(const std::string& kestoraBin) : dir(kestora::test::shopFolder()), device(deviceArgs(dir)) {
        kestora::test::writeShopConfig(dir, kModel, device.place());
        bridge = std::make_unique<Process>(
            std::vector<std::string>{kestoraBin, "--headless", "--no-set-clock", "--workdir", dir.string(), "--http",
                                     "127.0.0.1:" + std::to_string(kHttpPort)});
    }
    ~Shop() {
        bridge->signal(SIGTERM);
        bridge->wait(10000);
        device.stop();
        if (notify_ >= 0) ::close(notify_);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static std::vector<std::string> deviceArgs(const fs::path& dir) {
        kestora::sim::Simulator memory(kModel, "123456");
        memory.putArticle({5, "HLEB", kPriceCents, 2, "8600000000011"});
        memory.saveMemory(dir / "device.mem");
        std::vector<std::string> argv{KESTORA_SIM_BIN, "--model", std::to_string(kModel), "--ibfm", "123456", "--journal",
                                      (dir / "journal.txt").string(), "--memory", (dir / "device.mem").string(),
                                      "--pty", "--log-times", "--wire", "on"};
        return argv;
    }

    // Reads both programs' output; a dialog of the bridge is answered with
    // its first button and counted (none is expected).
    void pump() {
        device.pump();
        bridge->drain();
        dialogs += answerFirstButton(*bridge, answered_);
    }
    void idle(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pump();
            ::usleep(1000);
        }
    }

    // Watches the archive's dated folder and the error folder; the dated
    // folder must exist (after the first receipt).
    bool watch() {
        notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        int folders = 0;
        for (const auto& e : fs::directory_iterator(dir / "Arhiva"))
            if (e.is_directory() && ::inotify_add_watch(notify_, e.path().c_str(), IN_MOVED_TO | IN_CREATE) >= 0)
                ++folders;
        errors_ = ::inotify_add_watch(notify_, (dir / "IzKase").c_str(), IN_MOVED_TO | IN_CREATE);
        return folders == 1;
    }
    // Waits for files to arrive in the archive; returns the time each did
    // (µs), empty on a time-out or a file in the error folder.
    std::vector<std::int64_t> archived(std::size_t count, int timeoutMs = 60000) {
        std::vector<std::int64_t> at;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (at.size() < count && Clock::now() < end) {
            pollfd p{notify_, POLLIN, 0};
            ::poll(&p, 1, 1);
            const std::int64_t t = nowUs();
            alignas(inotify_event) char buf[4096];
            for (ssize_t n; (n = ::read(notify_, buf, sizeof buf)) > 0;) {
                for (char* q = buf; q < buf + n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(q);
                    if (e->wd == errors_) {
                        std::cerr << "a receipt went to the error folder: " << e->name << "\n";
                        return {};
                    }
                    if (e->len) at.push_back(t);
                    q += sizeof(inotify_event) + e->len;
                }
            }
            pump();
        }
        pump();
        return at.size() == count ? at : std::vector<std::int64_t>{};
    }

    // Written under another name, then renamed in; returns the moment of the
    // rename (µs, just before it).
    void write(int k) { std::ofstream(dir / "Bon" / (receiptName(k) + ".tmp"), std::ios::binary) << breadReceipt(k); }
    std::int64_t drop(int k) {
        const std::int64_t t = nowUs();
        fs::rename(dir / "Bon" / (receiptName(k) + ".tmp"), dir / "Bon" / (receiptName(k) + ".bon"));
        return t;
    }

    fs::path dir;
    Device device;
    std::unique_ptr<Process> bridge;
    int dialogs = 0;

private:
    int notify_ = -1, errors_ = -1;
    std::size_t answered_ = 0;
};

// The bridge's CPU over seconds of idleness, in % of one core.
double idleCpu(Shop& shop, int seconds) {
    shop.idle(1000);
    const double before = cpuSeconds(shop.bridge->pid());
    const auto t0 = Clock::now();
    shop.idle(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return 100 * (cpuSeconds(shop.bridge->pid()) - before) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kestoraBin = KESTORA_BIN;
    int idleSeconds = 60, singles = 20, batch = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--kestora") kestoraBin = argv[i + 1];
        else if (a == "--idle-seconds") idleSeconds = std::atoi(argv[i + 1]);
        else if (a == "--singles") singles = std::atoi(argv[i + 1]);
        else if (a == "--batch") batch = std::atoi(argv[i + 1]);
        else {
            std::cerr << "usage: realtime_intake [--kestora PATH] [--idle-seconds N] [--singles N] [--batch N]\n";
            return 2;
        }
    }
    kestoraBin = fs::absolute(kestoraBin).string();
    std::cout << "kestora: " << kestoraBin << "\nkestora-sim: " << KESTORA_SIM_BIN << "\n";

    std::vector<double> logged;
    const Stats sim = stats(simulatorOverhead(logged));
    const Stats simLogged = stats(logged);
    std::cout << "simulator overhead beyond the wire time, frame written to answer read (200 frames): median "
              << fixed(sim.median, 0) << " us, min " << fixed(sim.min, 0) << " us, max " << fixed(sim.max, 0) << " us\n"
              << "  as its log shows it (frame read to answer written): median " << fixed(simLogged.median, 0)
              << " us, max " << fixed(simLogged.max, 0) << " us\n"
              << std::flush;

    Shop shop(kestoraBin);
    shop.idle(1000);

    // A first receipt makes the archive's dated folder and warms everything up.
    shop.write(0);
    shop.drop(0);
    for (int waited = 0; waited < 30000 && fs::exists(shop.dir / "Bon" / (receiptName(0) + ".bon")); waited += 5) shop.idle(5);
    if (!shop.watch()) {
        std::cerr << "the first receipt was not archived\n" << shop.bridge->output;
        return 1;
    }
    shop.idle(200);
    const int dialogsAtStart = shop.dialogs;  // the instructions of a first start

    // One at a time, each after the last was archived and a pause of 50 to
    // 150 ms, so that the drops fall on every phase of the bridge's timer.
    std::mt19937 rng(20261212);
    std::vector<double> ratios, wallsMs, floorsMs, toFirstMs, stepsMs, toArchiveMs;
    for (int k = 1; k <= singles; ++k) {
        shop.write(k);
        shop.idle(std::uniform_int_distribution<>(50, 150)(rng));
        const std::int64_t t0 = shop.drop(k);
        const auto done = shop.archived(1);
        if (done.empty()) {
            std::cerr << "receipt " << k << " was not archived\n";
            return 1;
        }
        shop.idle(5);  // the device's last log lines
        const double floor = floorUs(shop.device.traffic, t0, done[0]);
        const double wall = static_cast<double>(done[0] - t0);
        ratios.push_back(wall / floor);
        wallsMs.push_back(wall / 1000);
        floorsMs.push_back(floor / 1000);
        toFirstMs.push_back(static_cast<double>(firstFrame(shop.device.traffic, t0) - t0) / 1000);
        std::vector<double> steps;
        toArchiveMs.push_back(bridgeSteps(shop.device.traffic, t0, done[0], steps) / 1000);
        for (double us : steps) stepsMs.push_back(us / 1000);
    }
    const Stats ratio = stats(ratios), wall = stats(wallsMs), floor = stats(floorsMs), first = stats(toFirstMs);
    std::cout << "one receipt alone (" << kLines << " lines, " << singles << " times): wall/floor median "
              << fixed(ratio.median, 3) << " (min " << fixed(ratio.min, 3) << ", max " << fixed(ratio.max, 3)
              << "); wall median " << fixed(wall.median, 1) << " ms, floor " << fixed(floor.median, 1) << " ms\n"
              << "rename to first frame on the line: median " << fixed(first.median, 2) << " ms (min "
              << fixed(first.min, 2) << ", max " << fixed(first.max, 2) << ")\n";
    const Stats step = stats(stepsMs), toArchive = stats(toArchiveMs);
    std::cout << "  the bridge's own time from an answer to its next frame, beyond its pause: median "
              << fixed(step.median, 2) << " ms (min " << fixed(step.min, 2) << ", max " << fixed(step.max, 2) << ", "
              << stepsMs.size() / std::max(1, singles) << " a receipt)\n"
              << "  from the end of the receipt (0x1C) to the file in the archive: median " << fixed(toArchive.median, 2)
              << " ms (min " << fixed(toArchive.min, 2) << ", max " << fixed(toArchive.max, 2) << ")\n"
              << std::flush;

    // Over HTTP: posted, then archived; and a long poll of its key.
    std::vector<double> httpRatios, polledMs, httpFloorsMs;
    for (int k = 1; k <= singles / 2; ++k) {
        shop.idle(std::uniform_int_distribution<>(50, 150)(rng));
        const std::string key = "bench-" + std::to_string(k);
        const std::int64_t t0 = nowUs();
        if (http("POST", "/api/v1/receipts", breadReceipt(200 + k), key).find(" 202 ") == std::string::npos) {
            std::cerr << "receipt " << key << " was not taken over HTTP\n";
            return 1;
        }
        const auto done = shop.archived(1);
        const std::string polled = http("GET", "/api/v1/receipts/" + key + "?wait=30");
        const std::int64_t t1 = nowUs();
        if (done.empty() || polled.find("\"state\":\"printed\"") == std::string::npos) {
            std::cerr << "receipt " << key << " was not printed: " << polled << "\n";
            return 1;
        }
        shop.idle(5);
        const double floor = floorUs(shop.device.traffic, t0, done[0]);
        httpRatios.push_back(static_cast<double>(done[0] - t0) / floor);
        httpFloorsMs.push_back(floor / 1000);
        polledMs.push_back(static_cast<double>(t1 - t0) / 1000);
    }
    const Stats hr = stats(httpRatios), hp = stats(polledMs), hf = stats(httpFloorsMs);
    std::cout << "one receipt over HTTP (" << singles / 2 << " times): POST to archived / floor median " << fixed(hr.median, 3)
              << " (min " << fixed(hr.min, 3) << ", max " << fixed(hr.max, 3) << "); POST to the long poll's \"printed\" "
              << "median " << fixed(hp.median, 1) << " ms against a floor of " << fixed(hf.median, 1) << " ms\n"
              << std::flush;
    {
        const auto start = Clock::now();
        int n = 0;
        while (Clock::now() - start < std::chrono::seconds(2)) {
            if (http("GET", "/api/v1/status").find(" 200 ") == std::string::npos) break;
            ++n;
            if (n % 50 == 0) shop.pump();
        }
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        std::cout << "status over HTTP, one connection each: " << fixed(n / secs, 0) << " requests a second\n" << std::flush;
    }
    // Folder receipts while a page polls its three resources every 700 ms.
    std::atomic<bool> polling{true};
    std::thread page([&] {
        while (polling) {
            for (const char* r : {"/api/v1/status", "/api/v1/receipts", "/api/v1/log"}) http("GET", r);
            for (int i = 0; i < 70 && polling; ++i) ::usleep(10000);
        }
    });
    std::vector<double> pageRatios;
    for (int k = 1; k <= singles / 2; ++k) {
        shop.write(300 + k);
        shop.idle(std::uniform_int_distribution<>(50, 150)(rng));
        const std::int64_t t0 = shop.drop(300 + k);
        const auto done = shop.archived(1);
        if (done.empty()) break;
        shop.idle(5);
        pageRatios.push_back(static_cast<double>(done[0] - t0) / floorUs(shop.device.traffic, t0, done[0]));
    }
    polling = false;
    page.join();
    const Stats pr = stats(pageRatios);
    std::cout << "one receipt with the page open and polling (" << pageRatios.size() << " times): wall/floor median "
              << fixed(pr.median, 3) << " (max " << fixed(pr.max, 3) << ")\n"
              << std::flush;

    // All at once.
    shop.idle(200);
    for (int k = 0; k < batch; ++k) shop.write(100 + k);
    const std::int64_t t0 = shop.drop(100);
    for (int k = 1; k < batch; ++k) shop.drop(100 + k);
    const auto done = shop.archived(static_cast<std::size_t>(batch), 120000);
    if (done.empty()) {
        std::cerr << "the batch was not archived\n";
        return 1;
    }
    shop.idle(5);
    const double batchFloor = floorUs(shop.device.traffic, t0, done.back());
    const double batchWall = static_cast<double>(done.back() - t0);
    std::cout << batch << " receipts at once: wall/floor " << fixed(batchWall / batchFloor, 3) << "; wall "
              << fixed(batchWall / 1000, 1) << " ms, floor " << fixed(batchFloor / 1000, 1) << " ms\n"
              << std::flush;

    // Idle, then with unrelated files: text files among the receipts, and in
    // the command folder hidden files (a visible file there that is no known
    // command is refused into the error folder, which is work, not idleness).
    std::cout << "idle CPU over " << idleSeconds << " s, empty folders: " << fixed(idleCpu(shop, idleSeconds), 3)
              << " % of one core\n"
              << std::flush;
    for (int k = 1; k <= 1000; ++k) {
        char x[24], y[24];
        std::snprintf(x, sizeof x, "x%04d.txt", k);
        std::snprintf(y, sizeof y, ".y%04d.txt", k);
        std::ofstream(shop.dir / "Bon" / x) << "x";
        std::ofstream(shop.dir / "UKasu" / y) << "y";
    }
    const double busy = idleCpu(shop, idleSeconds);
    std::size_t left = 0;
    for (const char* f : {"Bon", "UKasu"})
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(shop.dir / f)) ++left;
    std::cout << "idle CPU over " << idleSeconds << " s, 1000 x*.txt among the receipts and 1000 .y*.txt among the "
              << "commands: " << fixed(busy, 3) << " % of one core (" << left << " of 2000 files left in place)\n";
    if (shop.dialogs > dialogsAtStart)
        std::cout << "the bridge asked " << shop.dialogs - dialogsAtStart << " dialogs while measured (answered with their first button)\n";
    return 0;
}
