#include "base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace kestora {

namespace fs = std::filesystem;

namespace {

fs::path defaultLockDir() {
    for (const char* d : {"/run/lock", "/tmp"})
        if (::access(d, W_OK | X_OK) == 0) return d;
    return fs::temp_directory_path();
}

// FNV-1a: a short, stable name for a path.
std::string pathKey(const std::string& path) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : path) h = (h ^ c) * 1099511628211ULL;
    std::ostringstream s;
    s << std::hex << h;
    return s.str();
}

}  // namespace

InstanceLock::InstanceLock(fs::path lockDir) : dir_(lockDir.empty() ? defaultLockDir() : std::move(lockDir)) {}

// A clean end takes its lock files away (a killed bridge leaves them; the
// next start reuses them).
InstanceLock::~InstanceLock() {
    for (const auto& [fd, file] : held_) {
        ::unlink(file.c_str());
        ::close(fd);
    }
}

fs::path InstanceLock::lockFile(const fs::path& folder) const {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(folder, ec);
    return dir_ / ("kestora-" + pathKey((ec ? folder : real).string()) + ".lock");
}

bool InstanceLock::take(const fs::path& folder, const std::string& what, std::string& why) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return true;
    const fs::path file = lockFile(folder);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Another user's lock file can still be locked for reading.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;  // nowhere to lock: not a reason to refuse work
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            std::ifstream in(file);
            std::string pid;
            std::getline(in, pid);
            ::close(fd);
            why = "the " + what + " " + folder.string() + " is in use by another kestora" +
                  (pid.empty() ? std::string() : " (pid " + pid + ")");
            return false;
        }
        // The file may have been taken away by a bridge ending just now: the
        // lock then holds nothing, and the file there now is locked instead.
        struct stat held {}, there {};
        if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &there) != 0 || held.st_ino != there.st_ino ||
            held.st_dev != there.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n" + folder.string() + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const auto n = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        held_.emplace_back(fd, file);
        return true;
    }
    return true;
}

}  // namespace kestora
