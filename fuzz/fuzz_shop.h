#pragma once
// A bridge for the fuzz targets: the whole core on ports that accept
// everything, in a temporary working folder, started on a model.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app.h"
#include "bench_ports.h"

namespace kestora::fuzz {

struct Shop {
    explicit Shop(int model) : dir(bench::workingFolder(model, "Dnevnik=0\n")) {
        ports = {&clock, &random, &serial, &tcp, &systemClock, &op, &view};
        app = std::make_unique<App>(ports, dir);
        app->entry([this] { app->Form1.FormActivate(); });
    }
    ~Shop() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void on(const std::function<void(App&)>& f) {
        app->entry([&] { f(*app); });
    }

    std::filesystem::path dir;
    bench::VirtualClock clock;
    bench::FixedRandom random;
    bench::NullSerial serial;
    bench::NullTcp tcp;
    bench::NullSystemClock systemClock;
    bench::SilentOperator op;
    bench::NullView view;
    Ports ports;
    std::unique_ptr<App> app;
};

}  // namespace kestora::fuzz
