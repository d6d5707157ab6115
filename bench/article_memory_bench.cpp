// The printer's whole article memory (60000 articles) read into the local
// table and written back from it, against the simulated printer whose wire
// runs at 57600 bit/s, on the virtual clock. "ratio" is the time the loop
// took divided by its wire floor (every frame and answer byte at 10 bits);
// "ratio_ms_steps" divides by the floor on the virtual clock, whose answers
// arrive on whole milliseconds (each round trip's wire time rounded up), so
// what it shows above 1 is time the bridge itself adds;
// "save_ms" is the one save of the table when the window closes (the loops
// themselves do not save per answer); the CPU time is the bridge's and the
// simulator's together.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "sim_shop.h"

using namespace kestora;
namespace fs = std::filesystem;

namespace {

constexpr int kArticles = 60000;

// A device whose whole memory is full: the printer (numbers 1 to 60000) or
// model 5 (numbers 0 to 11999).
struct Printer : bench::SimShop {
    explicit Printer(int model = 4) : SimShop(model) {
        const int first = model == 4 ? 1 : 0, last = model == 4 ? kArticles : 11999;
        for (int i = first; i <= last; ++i)
            sim.putArticle({i, "ARTIKAL " + std::to_string(i), 100 + i, 1 + i % 8, std::to_string(8600000000000LL + i)});
        open();
    }
    // Runs an operation of the window to its end; its virtual time.
    long long run(void (ArtForm::*button)()) {
        wireBytes = wireSteppedMs = 0;
        const long long start = clock.elapsedMs;
        app->entry([this, button] { (app->frmArt.*button)(); });
        while (!app->frmArt.BtnKasaRead.enabled) {
            loop->run(1000);
            if (clock.elapsedMs - start > 100'000'000) throw std::runtime_error("the operation did not end");
        }
        return clock.elapsedMs - start;
    }
    double floorMs() const { return wireMs(); }
};

void report(benchmark::State& state, Printer& p, long long took, double saveMs) {
    state.counters["virtual_s"] = static_cast<double>(took) / 1000;
    state.counters["ratio"] = static_cast<double>(took) / p.floorMs();
    state.counters["ratio_ms_steps"] = static_cast<double>(took) / p.wireSteppedFloorMs();
    state.counters["save_ms"] = saveMs;
    state.counters["records"] = static_cast<double>(p.app->setArtikli.count());
}

double timedSave(Printer& p) {
    const auto t0 = std::chrono::steady_clock::now();
    p.app->artikli.save();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_ReadPrinterMemory(benchmark::State& state) {
    for (auto _ : state) {
        Printer p;
        const long long took = p.run(&ArtForm::BtnKasaReadClick);
        report(state, p, took, timedSave(p));
    }
}
BENCHMARK(BM_ReadPrinterMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_WritePrinterMemory(benchmark::State& state) {
    for (auto _ : state) {
        Printer p;
        for (int i = 1; i <= kArticles; ++i)
            p.app->setArtikli.append({std::to_string(i), i, std::to_string(i), "ARTIKAL", 1.0 + i, 1});
        const long long took = p.run(&ArtForm::BtnKasaWriteClick);
        report(state, p, took, timedSave(p));
    }
}
BENCHMARK(BM_WritePrinterMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Model 5: the whole memory read, and written back with write-all, which
// saves artikli.dat after every answer; save_us_per_answer is the time
// those saves took, per answer.
static void BM_ReadAndWriteAllModel5(benchmark::State& state) {
    for (auto _ : state) {
        Printer p(5);
        const long long read = p.run(&ArtForm::BtnKasaReadClick);
        const double readRatio = static_cast<double>(read) / p.floorMs();
        const double readSteps = static_cast<double>(read) / p.wireSteppedFloorMs();
        p.app->artikli.save();
        const auto t0 = std::chrono::steady_clock::now();
        const long long write = p.run(&ArtForm::BtnKWriteAllClick);
        const double cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.counters["read_ratio"] = readRatio;
        state.counters["read_ratio_ms_steps"] = readSteps;
        state.counters["write_ratio"] = static_cast<double>(write) / p.floorMs();
        state.counters["write_ratio_ms_steps"] = static_cast<double>(write) / p.wireSteppedFloorMs();
        state.counters["write_cpu_us_per_answer"] = cpuMs * 1000 / 12000;
        state.counters["records"] = static_cast<double>(p.app->setArtikli.count());
    }
}
BENCHMARK(BM_ReadAndWriteAllModel5)->Iterations(1)->Unit(benchmark::kMillisecond);

// Model 5 emptied with a full local table: every answer deletes one record
// and saves artikli.dat (one small transaction); us_per_answer is the whole
// loop's time per answer, saves included.
static void BM_EmptyModel5(benchmark::State& state) {
    for (auto _ : state) {
        Printer p(5);
        for (int i = 0; i <= 11999; ++i) p.app->setArtikli.append({"", i, "", "ARTIKAL", 1.0, 1});
        p.app->artikli.save();
        const auto t0 = std::chrono::steady_clock::now();
        const long long took = p.run(&ArtForm::BtnKEmptyClick);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.counters["ratio"] = static_cast<double>(took) / p.floorMs();
        state.counters["us_per_answer"] = ms * 1000 / 12000;
        state.counters["records"] = static_cast<double>(p.app->setArtikli.count());
    }
}
BENCHMARK(BM_EmptyModel5)->Iterations(1)->Unit(benchmark::kMillisecond);
