// kestora-sim: one fiscal device (any of the five models) on a
// pseudo-terminal or a TCP port, for trying the bridge without hardware.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "serve.h"
#include "simulator.h"

namespace {

// Shows both help texts and returns 2, the exit status every command line error in main uses.
int usage() {
    std::cerr << "usage: kestora-sim --model N (--pty [--link PATH] | --tcp HOST:PORT) [--ibfm DIGITS] [--memory FILE]\n"
                 "                   [--journal FILE] [--log-times] [--FAULT ARGS ...]\n"
                 "faults, also as lines on standard input while running:\n  "
              << kestora::sim::Simulator::help()
              << "\nthe cable and the network, also as lines on standard input (at start only --unplug MS,\n"
                 "which needs --link, and --refuse-connect SECONDS):\n  "
              << kestora::sim::linkHelp() << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int model = 0;
    std::string ibfm = "000000", journalFile;
    kestora::sim::ServeOptions o;
    bool linkChosen = false;
    std::vector<std::string> faults;
    // An option that needs a value is matched only when one follows; otherwise, e.g. a final
    // "--model", it falls to the generic branch and becomes the fault line "model".
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--model" && hasValue) {
            // atoi gives 0 for non-numeric text, which the range check after the loop rejects.
            model = std::atoi(argv[++i]);
        } else if (a == "--pty") {
            o.pty = linkChosen = true;
        } else if (a == "--tcp" && hasValue) {
            const std::string hp = argv[++i];
            // The last colon splits host from port, so everything before it is the host.
            const auto colon = hp.rfind(':');
            if (colon == std::string::npos) return usage();
            // A later --tcp or --pty overrides an earlier one; either satisfies linkChosen.
            o.pty = false;
            linkChosen = true;
            o.host = hp.substr(0, colon);
            o.port = std::atoi(hp.c_str() + colon + 1);
        } else if (a == "--link" && hasValue) {
            o.linkPath = argv[++i];
        } else if (a == "--ibfm" && hasValue) {
            ibfm = argv[++i];
        } else if (a == "--memory" && hasValue) {
            o.memory = argv[++i];
        } else if (a == "--journal" && hasValue) {
            journalFile = argv[++i];
        } else if (a == "--log-times") {
            o.logTimes = true;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            std::string line = a.substr(2);
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) line += std::string(" ") + argv[++i];
            faults.push_back(line);
        } else {
            return usage();
        }
    }
    if (model < 1 || model > 5 || !linkChosen) return usage();
    // --link is rejected unless --pty is chosen, whatever the order the options came in.
    if (!o.linkPath.empty() && !o.pty) {
        std::cerr << "kestora-sim: --link names the pseudo-terminal; it goes with --pty\n";
        return 2;
    }
    if (!o.pty && model != 4) {
        std::cerr << "kestora-sim: only the printer (model 4) is reached over TCP; the cash registers are serial\n";
        return 2;
    }

    kestora::sim::Simulator sim(model, ibfm);
    for (const auto& f : faults) {
        // Cable and network lines are kept for serve to apply at start; all others go through the
        // simulator's console now, and the first rejected one ends the program with status 2.
        if (kestora::sim::isLinkLine(f)) {
            o.startLines.push_back(f);
            continue;
        }
        const std::string err = sim.command(f);
        if (!err.empty()) {
            std::cerr << "kestora-sim: " << err << "\n";
            return 2;
        }
    }
    // The memory file is loaded only after the fault lines have all been applied.
    if (!o.memory.empty()) sim.loadMemory(o.memory);
    // Declared in main's scope because the sink captures it by reference and must outlive serve.
    std::ofstream journal;
    if (!journalFile.empty()) {
        // Append mode keeps the entries of earlier runs; each entry is flushed at once, so it is
        // on disk even if the process is killed.
        journal.open(journalFile, std::ios::app);
        sim.journal().sink = [&journal](const std::string& entry) { journal << entry << std::flush; };
    }
    return kestora::sim::serve(sim, o);
}
