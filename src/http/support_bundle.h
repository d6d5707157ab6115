#pragma once
// `kestora --support-bundle FILE.tar.gz`: what support needs to read a
// shop's fault at the desk, and nothing else: the configuration with its
// token blanked, the last traffic logs, the running bridge's status (over
// its HTTP interface, when it answers), the versions, the records of a
// receipt in flight and of moves that wait, and the four folders' listings
// with sizes and times.
#include <filesystem>
#include <string>

namespace kestora::http {

// Writes the bundle; returns 0, or 1 with why on standard error. Says on
// standard output what it holds.
int writeSupportBundle(const std::filesystem::path& workdir, const std::filesystem::path& bundle);

}  // namespace kestora::http
