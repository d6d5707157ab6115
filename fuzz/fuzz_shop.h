#pragma once
// A bridge for the fuzz targets: the whole core on ports that accept
// everything, in a temporary working folder, started on a model, with the
// traffic log off.
#include <functional>

#include "bench_ports.h"

namespace kestora::fuzz {

struct Shop : bench::QuietShop {
    explicit Shop(int model) : QuietShop(model, "Dnevnik=0\n") {}
    void on(const std::function<void(App&)>& f) {
        app->entry([&] { f(*app); });
    }
};

}  // namespace kestora::fuzz
