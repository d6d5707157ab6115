#pragma once
// One bridge per working folder and per receipt, command, error and archive
// folder: each is locked (flock) through a lock file named after its real
// path, so two names for one folder are one lock. The kernel lets go of a
// lock when its process ends, however it ends, so a crash leaves nothing that
// blocks the next start.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestora {

class InstanceLock {
public:
    // Where the lock files live: lockDir (tests), else /run/lock, else /tmp.
    explicit InstanceLock(std::filesystem::path lockDir = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Locks the folder; false when another process holds it, with the
    // reason in `why` (naming that process). A folder that does not exist
    // yet is not locked (nothing can work in it).
    bool take(const std::filesystem::path& folder, const std::string& what, std::string& why);
    // The lock file of a folder.
    std::filesystem::path lockFile(const std::filesystem::path& folder) const;

private:
    std::filesystem::path dir_;
    std::vector<std::pair<int, std::filesystem::path>> held_;
};

}  // namespace kestora
