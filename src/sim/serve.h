#pragma once
// Serving the simulator to a real bridge: on a pseudo-terminal or a TCP
// port, with console commands on standard input.
#include <filesystem>
#include <string>
#include <vector>

#include "simulator.h"

namespace kestora::sim {

struct ServeOptions {
    bool pty = true;
    std::string host = "127.0.0.1";
    int port = 0;
    std::filesystem::path memory;  // empty: not kept
    bool logTimes = false;         // each log line starts with the steady clock in µs
    // With the pseudo-terminal: a symlink kept pointing at its slave while it
    // is plugged in, and told instead of the slave (empty: none).
    std::filesystem::path linkPath;
    // Cable and network lines to carry out at start ("unplug 2000",
    // "refuse-connect 3").
    std::vector<std::string> startLines;
};

// Runs until SIGINT or SIGTERM; returns the exit status. The simulator's
// log goes to standard error.
int serve(Simulator& sim, const ServeOptions& o);

// Whether a console line is about the cable or the network rather than the
// device ("unplug", "replug", "drop", "refuse-connect"): serve() carries
// those out itself.
bool isLinkLine(const std::string& line);
// Those lines, for the usage text and the console's `help`.
std::string linkHelp();

}  // namespace kestora::sim
