// Receipts of 1, 10 and 100 lines printed on a simulated model 1 (and 10
// lines on the printer) whose wire runs at 57600 bit/s and which thinks
// 20 ms before each answer, on the virtual clock. "ratio" is the time from
// the file's arrival to its archive divided by the floor: the wire time of
// every frame and answer (on the printer the status round trip after the
// closing included), the pauses the commands make, the device's latency and
// delays, and one watcher tick. The printer's answer bytes over TCP, one
// byte per delivery, are timed on their own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "sim_shop.h"

using namespace kestora;
namespace fs = std::filesystem;

namespace {

constexpr int kLatencyMs = 20;
constexpr int kCloseDelayMs = 20;  // the device announces the end of a receipt this long after the closing payment
constexpr int kWatcherMs = 30;

std::string padLeft(const std::string& s, std::size_t w) { return std::string(w - s.size(), ' ') + s; }

std::string receipt(int lines) {
    std::string r = "100101220260930ABCDEFG01\r\n";
    long long total = 0;
    for (int i = 0; i < lines; ++i) {
        std::string nm = "ARTIKAL " + std::to_string(i);
        nm.resize(33, ' ');
        total += 100 + i;
        r += "200" + nm + padLeft(std::to_string(100 + i), 8) + padLeft("1000", 8) + "00" + std::to_string(8600000000000LL + i) +
             " 2\r\n";
    }
    return r + "300" + padLeft(std::to_string(total), 8) + " 0\r\n400\r\n";
}

struct Shop : bench::SimShop {
    explicit Shop(int lines, int model = 1, const std::string& extraConfig = "") : SimShop(model, extraConfig), model(model) {
        sim.command("latency " + std::to_string(kLatencyMs));
        for (int i = 0; i < lines; ++i) {
            std::string nm = "ARTIKAL " + std::to_string(i);
            const std::string code = std::to_string(8600000000000LL + i);
            app->setArtikli.append({code, i + 1, code, nm, (100 + i) / 100.0, 2});
            sim.putArticle({i + 1, nm, 100 + i, 2, code});
        }
        open();
        body = receipt(lines);
    }
    // One receipt from its arrival to the archive; the virtual time it took.
    long long print(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.bon", n);
        std::ofstream(dir / "Bon" / name, std::ios::binary) << body;
        const long long start = clock.elapsedMs;
        const long long paused = clock.pausedMs;
        wireBytes = 0;
        // Done when the file has left the receipt folder for the archive.
        while (fs::exists(dir / "Bon" / name) || app->receipt.ReceiptActive) {
            loop->run(1);
            if (clock.elapsedMs - start > 600000) throw std::runtime_error("the receipt was not printed");
        }
        const long long frames = sim.counts().frames - framesBefore;
        framesBefore = sim.counts().frames;
        const int closeDelay = model == 4 ? 0 : kCloseDelayMs;  // the printer announces no end of its own
        floorMs = wireMs() + static_cast<double>(clock.pausedMs - paused) +
                  static_cast<double>(frames * kLatencyMs + closeDelay + kWatcherMs);
        return clock.elapsedMs - start;
    }

    std::string body;
    int framesBefore = 0;
    double floorMs = 0;
    int model;
};

}  // namespace

static void receipts(benchmark::State& state, int model) {
    const int lines = static_cast<int>(state.range(0));
    Shop shop(lines, model);
    int n = 0;
    double took = 0, floor = 0;
    for (auto _ : state) {
        took += static_cast<double>(shop.print(++n));
        floor += shop.floorMs;
    }
    state.counters["virtual_ms"] = took / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio"] = took / floor;
}
static void BM_ReceiptOnVireo(benchmark::State& state) { receipts(state, 1); }
BENCHMARK(BM_ReceiptOnVireo)->Arg(1)->Arg(10)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_ReceiptOnPrinter(benchmark::State& state) { receipts(state, 4); }
BENCHMARK(BM_ReceiptOnPrinter)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond);

// The traffic log's cost: a 10-line receipt on model 1 with kestora.log off
// (0) and on (1): the CPU time of bridge and simulator together per receipt
// (the difference over frames_per_receipt is the log's cost per frame: each
// frame logs itself, its answer chunk and the acceptance). The time on the
// virtual clock must not move.
static void BM_ReceiptTrafficLog(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    Shop shop(10, 1, on ? "" : "Dnevnik=0\n");
    int n = 0;
    double took = 0;
    for (auto _ : state) took += static_cast<double>(shop.print(++n));
    const double frames = shop.sim.counts().frames;
    state.counters["virtual_ms"] = took / n;
    state.counters["frames_per_receipt"] = frames / n;
    state.counters["log_bytes_per_receipt"] = static_cast<double>(
        on && fs::exists(shop.dir / "kestora.log") ? fs::file_size(shop.dir / "kestora.log") : 0) / n;
}
BENCHMARK(BM_ReceiptTrafficLog)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The printer's status answer delivered over TCP one byte at a time, each
// byte a delivery of its own; the last one is acted upon (the printer is
// idle). Time per byte.
static void BM_PrinterAnswerBytesOverTcp(benchmark::State& state) {
    const fs::path dir = bench::workingFolder(4);
    std::ofstream(dir / kConfigFileName, std::ios::app) << "Konekcija=1\nIP=127.0.0.1\n";
    bench::VirtualClock clock;
    bench::FixedRandom random;
    bench::NullSystemClock systemClock;
    bench::SilentOperator op;
    bench::NullView view;
    sim::Simulator sim(4, "123456");
    sim::Loopback link(sim, [&] { return clock.elapsedMs; });
    Ports ports{&clock, &random, &link, &link, &systemClock, &op, &view};
    {
        App app(ports, dir);
        app.entry([&] { app.Form1.FormActivate(); });
        Bytes d(16, 0);
        d[0] = 0xFF;
        d[1] = 1;
        d[6] = 0x0D;
        Bytes answer{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x01, 0x23, 16};
        for (std::uint8_t b : d) answer.push_back(b);
        for (std::uint8_t b : {0x00, 0x00, 0x0D}) answer.push_back(b);
        for (auto _ : state)
            for (std::uint8_t b : answer) app.link.receivedTcpByte(b, true);
        state.SetItemsProcessed(state.iterations() * static_cast<long long>(answer.size()));
        state.counters["ns_per_byte"] =
            benchmark::Counter(static_cast<double>(state.iterations() * static_cast<long long>(answer.size())),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrinterAnswerBytesOverTcp);
