#pragma once
// A working folder for the real programs: the four folders and a local
// article table that knows bread under number 5; the simulated device and
// the configuration that points the bridge at it.
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "articles/article_table.h"
#include "process.h"
#include "simulator.h"

namespace kestora::test {

// Bread, 2 × 45.00, paid in cash, as the point-of-sale application writes it.
inline constexpr const char* kReceipt =
    "100101220260930ABCDEFG01\r\n"
    "200HLEB                                 4500    2000008600000000011 2\r\n"
    "300    9000 0\r\n"
    "400\r\n";

// Written under a temporary name and renamed into the receipt folder.
inline void dropReceipt(const std::filesystem::path& dir, const std::string& name, const std::string& body = kReceipt) {
    std::ofstream(dir / "Bon" / (name + ".tmp"), std::ios::binary) << body;
    std::filesystem::rename(dir / "Bon" / (name + ".tmp"), dir / "Bon" / name);
}

// Polls every 20 ms until done() holds (at most ms); true when it did.
inline bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
    for (int waited = 0; waited < ms && !done(); waited += 20) ::usleep(20000);
    return done();
}
inline bool waitUntilGone(const std::filesystem::path& p, int ms = 15000) {
    return waitUntil([&] { return !std::filesystem::exists(p); }, ms);
}
inline bool waitForFile(const std::filesystem::path& p, int ms = 15000) {
    return waitUntil([&] { return std::filesystem::exists(p); }, ms);
}

// Polls until the file is gone (at most ms), reading what the program says
// meanwhile so that its output is there to look at afterwards.
inline bool waitUntilGone(Process& reading, const std::filesystem::path& p, int ms = 15000) {
    return waitUntil(
        [&] {
            reading.waitFor("\x01", 10);
            return !std::filesystem::exists(p);
        },
        ms);
}

// How often what occurs in text.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline std::filesystem::path shopFolder() {
    char tmpl[] = "/tmp/kestora-e2e-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directories(dir / f);
    ArticleTable t;
    t.append({"8600000000011", 5, "8600000000011", "HLEB", 45.0, 2});
    t.save(dir / "artikli.dat");
    return dir;
}

// kestora-sim as the given model, its article memory holding articles,
// printing into dir/journal.txt, on a pseudo-terminal or on loopback TCP,
// with any further options (e.g. {"--link", path}). The first line it writes
// is where it listens (see devicePlace).
inline std::unique_ptr<Process> startDevice(const std::filesystem::path& dir, int model,
                                            const std::vector<sim::ArticleSpec>& articles, bool tcp = false,
                                            const std::vector<std::string>& extra = {}) {
    sim::Simulator memory(model, "123456");
    for (const sim::ArticleSpec& a : articles) memory.putArticle(a);
    memory.saveMemory(dir / "device.mem");
    std::vector<std::string> argv{KESTORA_SIM_BIN, "--model", std::to_string(model), "--ibfm", "123456", "--journal",
                                  (dir / "journal.txt").string(), "--memory", (dir / "device.mem").string()};
    if (tcp) argv.insert(argv.end(), {"--tcp", "127.0.0.1:0"});
    else argv.push_back("--pty");
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto device = std::make_unique<Process>(argv, true);
    device->waitFor("\n");
    return device;
}

// The pseudo-terminal's path (its link with --link) or the TCP address the
// device reported.
inline std::string devicePlace(const Process& device) { return device.output.substr(0, device.output.find('\n')); }

// Konfiguracija.dat pointing the bridge at the device: COM3 mapped to the
// pseudo-terminal, or the TCP address.
inline void writeShopConfig(const std::filesystem::path& dir, int model, const std::string& place, bool tcp = false) {
    std::ofstream(dir / "Konfiguracija.dat")
        << "[Konfiguracija]\nBon=" << (dir / "Bon").string() << "\nKomanda=" << (dir / "UKasu").string()
        << "\nGreska=" << (dir / "IzKase").string() << "\nArhiva=" << (dir / "Arhiva").string()
        << "\nDuzina=33\nPort=3\nModel=" << model << "\nIBFM=123456\nIsprazniBonFolder=1\n"
        << (tcp ? "Konekcija=1\nIP=" + place + "\n" : "Konekcija=0\nIP=\n[Portovi]\nCOM3=" + place + "\n");
}

// More keys for the [Konfiguracija] section (which need not be the last);
// a key given replaces the one there.
inline void addShopConfig(const std::filesystem::path& dir, const std::string& lines) {
    std::ifstream in(dir / "Konfiguracija.dat", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t start = 0, nl; (nl = lines.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string key = "\n" + lines.substr(start, lines.find('=', start) - start + 1);
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.erase(at, text.find('\n', at + 1) - at);
    }
    const std::string section = "[Konfiguracija]\n";
    const auto at = text.find(section);
    text.insert(at == std::string::npos ? 0 : at + section.size(), at == std::string::npos ? section + lines : lines);
    std::ofstream(dir / "Konfiguracija.dat", std::ios::binary | std::ios::trunc) << text;
}

// A shop folder with its device (bread under number 5 unless told otherwise;
// on loopback TCP when asked) and the configuration pointing at it; the
// device stops and the folder goes at the end.
struct Shop {
    explicit Shop(int model, const std::vector<sim::ArticleSpec>& articles = {{5, "HLEB", 4500, 2, "8600000000011"}},
                  bool tcp = false)
        : dir(shopFolder()), device(startDevice(dir, model, articles, tcp)) {
        writeShopConfig(dir, model, devicePlace(*device), tcp);
    }
    ~Shop() {
        stopDevice();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void stopDevice() {
        if (!device) return;
        device->signal(SIGTERM);
        device->wait();
        device.reset();
    }
    std::filesystem::path dir;
    std::unique_ptr<Process> device;
};

// Today's archive folder, as the bridge names it.
inline std::filesystem::path archiveToday(const std::filesystem::path& dir) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[40];
    std::snprintf(name, sizeof name, "%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return dir / "Arhiva" / name;
}

// A receipt of ten bread lines of one piece each, paid in cash.
inline std::string tenLines() {
    std::string s = "100101220260930ABCDEFG01\r\n";
    for (int i = 0; i < 10; ++i) s += "200HLEB                                 4500    1000008600000000011 2\r\n";
    return s + "300   45000 0\r\n400\r\n";
}

// The device's frames of this code so far (its log: "<- AA t b m m m s CODE").
inline int framesOfCode(const std::string& log, int code) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", code);
    int n = 0;
    for (std::size_t at = log.find("<- AA "); at != std::string::npos; at = log.find("<- AA ", at + 1))
        if (log.compare(at + 3 + 7 * 3, 2, hex) == 0) ++n;
    return n;
}

}  // namespace kestora::test
