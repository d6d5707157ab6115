#include "intake/folder_scan.h"

#include <algorithm>

#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

bool hasBonExtension(const std::string& name) {
    return name.size() > 4 && equalsIgnoreCase(name.substr(name.size() - 4), ".bon");
}

}  // namespace

void FolderScan::watch(bool on) {
    if (on == watched_) return;
    watched_ = on;
    ready_.clear();
    unannounced_.clear();
    // Files already there were never announced: the two-tick rule takes them.
    unannouncedAll_ = on;
    stale_ = true;
}

void FolderScan::ready(const std::string& name) {
    if (!wanted(name)) return;
    ready_.insert(name);
    stale_ = true;
}

void FolderScan::overflowed() {
    unannouncedAll_ = true;
    stale_ = true;
}

bool FolderScan::wanted(const std::string& name) const {
    return !name.empty() && name[0] != '.' && (!bonOnly_ || hasBonExtension(name));
}

std::optional<FolderScan::Look> FolderScan::lookAt(const fs::path& file) {
    std::error_code e1, e2, e3;
    Look l{fs::file_size(file, e1), fs::last_write_time(file, e2), fs::status(file, e3).permissions()};
    if (e1 || e2 || e3) return std::nullopt;
    return l;
}

void FolderScan::list() {
    ++listings_;
    stale_ = false;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (!wanted(n)) continue;
        // The listing already knows the kind of entry: no call per file.
        std::error_code ignored;
        if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
        names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end());
    if (watched_) {
        std::set<std::string> unannounced;
        for (const auto& n : names) {
            // New files otherwise came with their events: announced.
            const bool neverAnnounced = (firstListing_ || unannouncedAll_) && !ready_.count(n);
            if (neverAnnounced || unannounced_.count(n)) unannounced.insert(n);
        }
        unannounced_.swap(unannounced);
        // Only files still there keep their announcement.
        for (auto it = ready_.begin(); it != ready_.end();)
            it = std::binary_search(names.begin(), names.end(), *it) ? std::next(it) : ready_.erase(it);
    }
    unannouncedAll_ = false;
    firstListing_ = false;
    names_.swap(names);
    // The two-tick rule: how each file it applies to looks now.
    seen_.swap(now_);
    now_.clear();
    for (const auto& n : names_) {
        if (watched_ && !unannounced_.count(n)) continue;
        if (const auto l = lookAt(fs::path(folder_) / n)) now_[n] = *l;
    }
    for (auto it = passedOver_.begin(); it != passedOver_.end();)
        it = std::binary_search(names_.begin(), names_.end(), it->first) ? std::next(it) : passedOver_.erase(it);
}

bool FolderScan::takeable(const std::string& name) {
    if (const auto p = passedOver_.find(name); p != passedOver_.end()) {
        if (lookAt(fs::path(folder_) / name) == p->second) return false;
        passedOver_.erase(p);
        // Changed (made readable, written again): taken as finished.
        if (watched_) ready_.insert(name);
    }
    if (watched_ && ready_.count(name)) {
        // Gone before its event came (moved away by the bridge itself).
        std::error_code ec;
        if (fs::is_regular_file(fs::path(folder_) / name, ec)) return true;
        ready_.erase(name);
        stale_ = true;
        return false;
    }
    if (watched_ && !unannounced_.count(name)) return false;  // announced, not finished: still being written
    const auto now = now_.find(name), before = seen_.find(name);
    return now != now_.end() && before != seen_.end() && now->second.size == before->second.size &&
           now->second.time == before->second.time;
}

bool FolderScan::next(std::string& name, const std::function<bool(const std::string&)>& skip) {
    if (needsTicks()) list();
    for (const std::string& n : names_) {
        if ((skip && skip(n)) || !takeable(n)) continue;
        name = n;
        return true;
    }
    return false;
}

void FolderScan::passOver(const std::string& name) {
    if (const auto l = lookAt(fs::path(folder_) / name)) passedOver_[name] = *l;
    ready_.erase(name);
    unannounced_.erase(name);
    seen_.erase(name);
    now_.erase(name);
}

}  // namespace kestora
