#pragma once
// The simulator's console: the lines a person types at kestora-sim (or a
// test hands the simulator) to make the device misbehave ("silent 3",
// "refuse 0x10", "late 5000 1", ...).
#include <string>

#include "device.h"

namespace kestora::sim {

// Carries out one console line on the device's faults (and the printer's
// state). Returns an empty text when understood, otherwise what is wrong.
std::string consoleCommand(const std::string& line, Faults& faults, Device& device, int model);
// The lines understood, for the usage text and an unknown line's answer.
std::string consoleHelp();

}  // namespace kestora::sim
