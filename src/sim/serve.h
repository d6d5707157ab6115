#pragma once
// Serving the simulator to a real bridge: on a pseudo-terminal or a TCP
// port, with console commands on standard input.
#include <filesystem>
#include <string>

#include "simulator.h"

namespace kestora::sim {

struct ServeOptions {
    bool pty = true;
    std::string host = "127.0.0.1";
    int port = 0;
    std::filesystem::path memory;  // empty: not kept
    bool logTimes = false;         // each log line starts with the steady clock in µs
};

// Runs until SIGINT or SIGTERM; returns the exit status. The simulator's
// log goes to standard error.
int serve(Simulator& sim, const ServeOptions& o);

}  // namespace kestora::sim
