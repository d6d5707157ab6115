#include "intake/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

void FolderScan::watch(bool on) {
    if (on == watched_) return;
    watched_ = on;
    ready_.clear();
    unannounced_.clear();
    // Files already there were never announced: the two-tick rule takes them.
    unannouncedAll_ = on;
    stale_ = true;
}

void FolderScan::created(const std::string& name) {
    if (wanted(name.c_str())) names_.insert(name);
}

void FolderScan::ready(const std::string& name) {
    if (!wanted(name.c_str())) return;
    names_.insert(name);
    ready_.insert(name);
    unannounced_.erase(name);
    looks_.erase(name);
}

void FolderScan::removed(const std::string& name) {
    names_.erase(name);
    forget(name);
}

void FolderScan::forget(const std::string& name) {
    ready_.erase(name);
    unannounced_.erase(name);
    looks_.erase(name);
    passedOver_.erase(name);
}

void FolderScan::overflowed() {
    unannouncedAll_ = true;
    stale_ = true;
}

bool FolderScan::wanted(const char* name) const {
    if (!*name || *name == '.') return false;
    if (!bonOnly_) return true;
    const std::size_t n = std::strlen(name);
    return n > 4 && equalsIgnoreCase(std::string_view(name + n - 4, 4), ".bon");
}

std::optional<FolderScan::Look> FolderScan::lookAt(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return Look{static_cast<std::uintmax_t>(st.st_size),
                fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(since)),
                static_cast<fs::perms>(st.st_mode & 07777)};
}

// The visible regular files (no links) of the folder, sorted; a hidden or
// unwanted name costs no allocation and no call of its own.
std::vector<std::string> FolderScan::candidates() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (!wanted(e->d_name)) continue;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (e->d_type != DT_REG) {
            continue;
        }
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void FolderScan::list() {
    ++listings_;
    stale_ = false;
    const std::vector<std::string> names = candidates();
    if (watched_ && (firstListing_ || unannouncedAll_)) {
        for (const auto& n : names)
            if (!ready_.count(n)) unannounced_.insert(n);
    }
    // New files otherwise came with their events: announced. What is gone is
    // forgotten.
    std::set<std::string> listed(names.begin(), names.end());
    for (const auto& n : names_)
        if (!listed.count(n)) forget(n);
    for (auto it = passedOver_.begin(); it != passedOver_.end();)
        it = listed.count(it->first) ? std::next(it) : passedOver_.erase(it);
    names_.swap(listed);
    unannouncedAll_ = false;
    firstListing_ = false;
}

bool FolderScan::takeable(const std::string& name, int& firstLooks) {
    if (const auto p = passedOver_.find(name); p != passedOver_.end()) {
        if (lookAt(fs::path(folder_) / name) == p->second) return false;
        passedOver_.erase(p);
        // Changed (made readable, written again): taken as finished.
        if (watched_) ready_.insert(name);
    }
    if (watched_ && ready_.count(name)) {
        // Gone before its event came (moved away by the bridge itself), or
        // a link renamed in: never taken.
        std::error_code ec;
        if (fs::symlink_status(fs::path(folder_) / name, ec).type() == fs::file_type::regular) return true;
        forget(name);
        names_.erase(names_.find(name));  // last: name may be the set's own copy
        return false;
    }
    if (watched_ && !unannounced_.count(name)) return false;  // announced, not finished: still being written
    // The two-tick rule: the same size and time as when last looked at.
    const auto before = looks_.find(name);
    if (before == looks_.end() && firstLooks <= 0) return false;
    const auto now = lookAt(fs::path(folder_) / name);
    if (!now) return false;
    if (before != looks_.end() && before->second.size == now->size && before->second.time == now->time) return true;
    if (before == looks_.end()) --firstLooks;
    looks_[name] = *now;
    return false;
}

bool FolderScan::next(std::string& name, const std::function<bool(const std::string&)>& skip) {
    if (!watched_ || stale_) list();
    int firstLooks = kFirstLooks;
    for (auto it = names_.begin(); it != names_.end();) {
        const std::string& n = *it++;  // takeable may forget it
        if (skip && skip(n)) continue;
        if (!takeable(n, firstLooks)) {
            if (firstLooks <= 0) return false;  // the rest waits for the next tick
            continue;
        }
        name = n;
        return true;
    }
    return false;
}

void FolderScan::passOver(const std::string& name) {
    const auto l = lookAt(fs::path(folder_) / name);
    forget(name);
    if (l) passedOver_[name] = *l;
}

}  // namespace kestora
