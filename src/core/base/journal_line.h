#pragma once
// A line for standard error. Under systemd (JOURNAL_STREAM set: standard
// error is the journal) it starts with a syslog priority, <3> error,
// <4> warning or <6> info, so that `journalctl -p warning` finds the faults;
// on a terminal it is the plain line.
#include <string>

namespace kestora {

enum class Priority { Error = 3, Warning = 4, Info = 6 };

// What a line the bridge says is: a fault of the device, a folder or a file
// is a warning; a thing that keeps the bridge from working, an error.
Priority priorityOf(const std::string& text);

// "kestora: <text>", with the priority first when writing to the journal.
std::string stderrLine(const std::string& text);

}  // namespace kestora
