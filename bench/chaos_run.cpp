// A long unattended run against a misbehaving device, in real time:
// kestora --headless against kestora-sim (wire time on) with random silences,
// lost answers, split answers, stray bytes and late answers, and three
// restarts of the bridge (SIGKILL after a receipt's third line, SIGKILL at a
// receipt's close, SIGTERM between receipts). Dialogs are answered as an
// operator at the device would. At the end every receipt is looked for in
// the folders and in the device's journal.
//
//   chaos_run [--model N] [--receipts N] [--seed N]
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "process.h"
#include "real_bench.h"
#include "shop_folder.h"

namespace fs = std::filesystem;
using kestora::test::Process;
using namespace kestora::bench;
using kestora::test::slurp;

namespace {

constexpr int kLines = 10;
constexpr long long kPriceCents = 4500;
constexpr int kHangSeconds = 60;

// The places a receipt's file is in: archive, error folder, receipt folder.
std::vector<fs::path> places(const fs::path& dir, int k) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        if (f.rfind(receiptName(k) + ".", 0) == 0 && e.path().extension() != ".opis") out.push_back(e.path());
    }
    return out;
}

// The bridge's record of the receipt in progress says its third sale went out.
bool thirdLineSent(const fs::path& dir, int k) {
    const std::string r = slurp(dir / "RacunUToku.dat");
    const auto red = r.find("\nRed=");
    return r.rfind("Bon=" + receiptName(k) + ".bon\n", 0) == 0 && red != std::string::npos && std::atoi(r.c_str() + red + 5) >= 3;
}

// The device's journal holds receipt k, closed.
bool closed(const fs::path& dir, int k) {
    const std::string journal = slurp(dir / "journal.txt");
    char q[24];
    std::snprintf(q, sizeof q, " %lld.%03lld x", breadMilli(k, 0) / 1000, breadMilli(k, 0) % 1000);
    const auto at = journal.find(q);
    return at != std::string::npos && journal.find("TOTAL", at) != std::string::npos;
}

class Bridge {
public:
    Bridge(const fs::path& dir) : dir_(dir) { start(); }
    void start() {
        p_ = std::make_unique<Process>(std::vector<std::string>{KESTORA_BIN, "--headless", "--no-set-clock", "--workdir",
                                                                dir_.string()});
        scanned_ = 0;
        ++starts;
    }
    void kill(int sig) {
        p_->signal(sig);
        p_->wait(10000);
    }
    // Reads what the bridge wrote and answers every dialog it asked.
    void serve(int ms) {
        p_->waitFor("\x01", ms);
        for (;;) {
            const auto head = p_->output.find("== ", scanned_);
            if (head == std::string::npos) return;
            const auto ask = p_->output.find("Izbor:\n", head);
            if (ask == std::string::npos) return;
            const std::string dialog = p_->output.substr(head, ask - head);
            scanned_ = ask + 7;
            p_->write(answer(dialog) + "\n");
        }
    }
    const std::string& output() const { return p_->output; }
    std::map<std::string, int> dialogs;
    int starts = 0;

private:
    // "Ponovi"/"Ponovo" where there is one, except that a receipt cut off
    // after its closing frame went out was printed; otherwise the first.
    std::string answer(const std::string& dialog) {
        const std::string title = dialog.substr(3, dialog.find(" ==") - 3);
        ++dialogs[title];
        if (title == "Prekinut racun" && dialog.find("zavrsetak racuna") != std::string::npos) return "1";
        for (int n = 1; n <= 4; ++n) {
            const auto at = dialog.find("[" + std::to_string(n) + "] ");
            if (at == std::string::npos) break;
            const std::string button = dialog.substr(at + 4, 6);
            if (button == "Ponovi" || button == "Ponovo") return std::to_string(n);
        }
        return "1";
    }
    fs::path dir_;
    std::unique_ptr<Process> p_;
    std::size_t scanned_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int model = 2, receipts = 200;
    unsigned seed = 20261212;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--model") model = std::atoi(argv[i + 1]);
        else if (a == "--receipts") receipts = std::atoi(argv[i + 1]);
        else if (a == "--seed") seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    }
    std::mt19937 rng(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };

    const fs::path dir = kestora::test::shopFolder();
    auto device = kestora::test::startDevice(dir, model, {{5, "HLEB", kPriceCents, 2, "8600000000011"}});
    kestora::test::writeShopConfig(dir, model, kestora::test::devicePlace(*device));
    device->write("wire on\n");
    Bridge bridge(dir);
    const auto drain = [&] { device->drain(); };  // its log must be read, or it stops

    // Which receipts the restarts fall on.
    const int killMid = receipts / 4, killClose = receipts / 2, restart = 3 * receipts / 4;
    std::map<std::string, int> faults;
    int hangs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 1; k <= receipts; ++k) {
        const fs::path file = dir / "Bon" / (receiptName(k) + ".bon");
        std::ofstream(dir / "Bon" / (receiptName(k) + ".tmp"), std::ios::binary) << breadReceipt(k);
        if (k == killClose) device->write("latency 300\n");  // time to kill after the device closed it
        fs::rename(dir / "Bon" / (receiptName(k) + ".tmp"), file);
        // Faults at a random moment inside the receipt.
        const int at = std::uniform_int_distribution<>(0, 600)(rng);
        std::vector<std::string> now;
        if (chance(0.04)) now.push_back("silent 1");
        if (chance(0.04)) now.push_back("drop-answer 1");
        if (chance(0.05)) now.push_back("split " + std::to_string(std::uniform_int_distribution<>(1, 6)(rng)));
        if (chance(0.05)) now.push_back("stray");
        // About 2 % of the answers: a receipt has about 13.
        if (chance(0.26)) now.push_back("late " + std::to_string(std::uniform_int_distribution<>(3200, 4000)(rng)) + " 1");
        bool injected = false;
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        };
        bool killed = false;
        while (fs::exists(file)) {
            bridge.serve(5);
            drain();
            if (!injected && elapsed() >= at) {
                for (const auto& f : now) {
                    device->write(f + "\n");
                    ++faults[f.substr(0, f.find(' '))];
                }
                injected = true;
            }
            if (!killed && k == killMid && thirdLineSent(dir, k)) {
                bridge.kill(SIGKILL);
                killed = true;
                device->waitFor("\x01", 400);  // its answer goes out to nobody
                bridge.start();
            }
            if (!killed && k == killClose && closed(dir, k)) {
                bridge.kill(SIGKILL);
                killed = true;
                device->write("latency 0\n");
                device->waitFor("\x01", 400);
                bridge.start();
            }
            if (elapsed() > kHangSeconds * 1000) {
                ++hangs;
                std::cerr << "receipt " << k << " hangs; the bridge is restarted\n";
                const fs::path dump = fs::temp_directory_path() / ("chaos-hang-" + receiptName(k) + ".txt");
                std::ofstream(dump) << "== bridge\n"
                                    << bridge.output().substr(bridge.output().size() > 4000 ? bridge.output().size() - 4000 : 0)
                                    << "\n== device\n"
                                    << device->output.substr(device->output.size() > 12000 ? device->output.size() - 12000 : 0)
                                    << "\n== faults this receipt:";
                for (const auto& f : now) std::ofstream(dump, std::ios::app) << " " << f;
                std::cerr << "what happened: " << dump.string() << "\n";
                bridge.kill(SIGKILL);
                bridge.start();
                break;
            }
        }
        if (k == restart) {
            bridge.kill(SIGTERM);
            bridge.start();
        }
    }
    bridge.serve(3000);  // a late answer still on its way
    drain();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bridge.kill(SIGTERM);
    device->signal(SIGTERM);
    device->wait();

    // The journal: each receipt block, its sales by (receipt, line).
    std::map<int, int> printed;
    std::map<int, std::set<int>> linesOf;
    int linesTwice = 0;
    {
        std::istringstream in(slurp(dir / "journal.txt"));
        std::string kind;
        std::vector<long long> sales;
        const auto finish = [&] {
            if (kind != "receipt" || sales.empty()) return;
            const int k = static_cast<int>((sales[0] - 1000) / 10);
            ++printed[k];
            for (long long m : sales)
                if (!linesOf[k].insert(static_cast<int>(m % 10)).second) ++linesTwice;
        };
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("  ", 0) != 0) {
                finish();
                kind = line.substr(0, line.find(' '));
                sales.clear();
            } else if (line.rfind("  SALE", 0) == 0) {
                const auto x = line.find(" x ");
                const std::string q = line.substr(line.rfind(' ', x - 1) + 1, x - line.rfind(' ', x - 1) - 1);
                sales.push_back(std::llround(std::stod(q) * 1000));
            }
        }
        finish();
    }
    int archived = 0, errors = 0, lost = 0, stillIn = 0, once = 0, twice = 0, skipped = 0, inTwoPlaces = 0;
    for (int k = 1; k <= receipts; ++k) {
        const auto where = places(dir, k);
        if (where.empty()) ++lost;
        if (where.size() > 1) ++inTwoPlaces;
        for (const auto& p : where) {
            if (p.parent_path().parent_path().filename() == "Arhiva") ++archived;
            else if (p.parent_path().filename() == "IzKase") ++errors;
            else ++stillIn;
        }
        if (printed[k] == 1) ++once;
        if (printed[k] > 1) ++twice;
        if (printed[k] >= 1 && static_cast<int>(linesOf[k].size()) < kLines) ++skipped;
    }
    std::cout << "model " << model << ", seed " << seed << ", " << seconds << " s, bridge started " << bridge.starts
              << " times\n";
    std::cout << "faults injected:";
    for (const auto& [f, n] : faults) std::cout << " " << f << "=" << n;
    std::cout << "\ndialogs:";
    for (const auto& [t, n] : bridge.dialogs) std::cout << " \"" << t << "\"=" << n;
    std::cout << "\nreceipts in " << receipts << ", archived " << archived << ", error folder " << errors
              << ", still in the receipt folder " << stillIn << ", in two places " << inTwoPlaces << ", lost " << lost
              << "\nprinted once " << once << ", printed twice " << twice << ", receipts with lines skipped " << skipped
              << ", lines printed twice " << linesTwice << ", hangs " << hangs << "\n";
    std::error_code ec;
    fs::remove_all(dir, ec);
    return twice || skipped || lost || hangs || linesTwice ? 1 : 0;
}
