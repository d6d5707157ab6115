#pragma once
// The bridge's state and counters in Prometheus' text exposition format:
// base units, counters ending in _total, no site labels (those belong to
// the scrape configuration).
#include <string>

namespace kestora {

class App;

std::string metricsText(const App& app);

}  // namespace kestora
