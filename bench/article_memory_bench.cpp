// The printer's whole article memory (60000 articles) read into the local
// table and written back from it, against the simulated printer whose wire
// runs at 57600 bit/s, on the virtual clock. "ratio" is the time the loop
// took divided by its wire floor (every frame and answer byte at 10 bits);
// "ratio_ms_steps" divides by the floor on the virtual clock, whose answers
// arrive on whole milliseconds (each frame's wire time rounded up), so what
// it shows above 1 is time the bridge itself adds;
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

struct Printer : bench::SimShop {
    Printer() : SimShop(4) {
        for (int i = 1; i <= kArticles; ++i)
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
