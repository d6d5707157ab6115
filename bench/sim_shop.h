#pragma once
// The bridge against the simulated device with its wire at 57600 bit/s, on
// the virtual clock, in a temporary working folder; the bytes that crossed
// the wire are counted for the floor a benchmark compares with.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "bench_ports.h"
#include "loopback.h"
#include "simulator.h"
#include "virtual_loop.h"

namespace kestora::bench {

struct SimShop {
    explicit SimShop(int model, const std::string& extraConfig = "")
        : dir(workingFolder(model, extraConfig)), sim(model, "123456"), link(sim, [this] { return clock.elapsedMs; }) {
        sim.command("wire on");
        sim.log = [this](const std::string& l) {
            if (l.rfind("<- ", 0) != 0 && l.rfind("-> ", 0) != 0) return;
            const std::size_t end = std::min(l.size(), l.find("   ("));  // an answer names its frame after the hex
            const long long bytes = static_cast<long long>((end - 3 + 1) / 3);
            wireBytes += bytes;
            // A frame and its answer cross the wire in one exact stretch of
            // time, delivered on the virtual clock's next whole millisecond.
            if (l[0] == '<') {
                roundTripBytes_ = bytes;
                return;
            }
            wireSteppedMs += ((roundTripBytes_ + bytes) * 10 * 1000 + 57599) / 57600;
            roundTripBytes_ = 0;
        };
        ports = {&clock, &random, &link, &link, &systemClock, &op, &view};
        app = std::make_unique<App>(ports, dir);
        app->entry([this] { app->Form1.FormActivate(); });
    }
    ~SimShop() {
        loop.reset();
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The clock starts; the printer's status request at Start is answered.
    void open() {
        loop = std::make_unique<sim::VirtualLoop>(*app, link, clock.elapsedMs);
        loop->run(200);
    }
    // The wire time of the bytes counted so far, 10 bits each.
    double wireMs() const { return static_cast<double>(wireBytes) * 10 * 1000 / 57600; }
    // The same with each round trip (a frame and its answer) rounded up to
    // the virtual clock's whole milliseconds: the least the loop can take on
    // that clock, so time above it is the bridge's own.
    double wireSteppedFloorMs() const { return static_cast<double>(wireSteppedMs); }

    std::filesystem::path dir;
    VirtualClock clock;
    FixedRandom random;
    NullSystemClock systemClock;
    SilentOperator op;
    NullView view;
    sim::Simulator sim;
    sim::Loopback link;
    Ports ports;
    std::unique_ptr<App> app;
    std::unique_ptr<sim::VirtualLoop> loop;
    long long wireBytes = 0, wireSteppedMs = 0;

private:
    long long roundTripBytes_ = 0;
};

}  // namespace kestora::bench
