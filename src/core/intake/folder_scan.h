#pragma once
// What intake knows of one input folder: the candidates of its last listing
// in name order, and when each may be taken.
//
// Polled (no watcher, or one that cannot be trusted, as on a network share):
// the folder is listed on every tick and a file is taken once it looked the
// same (size, time) on two ticks in a row.
//
// Watched (the front end reports the folder's events): the folder is listed
// only when something changed in it and after lost events (the front end
// also says "changed" every few seconds, as a safety net); a file is taken
// on the first tick after its writer closed it or it was renamed into the
// folder. Files found by the first
// listing or after lost events were never announced: the two-tick rule
// applies to them.
//
// A file that could not be read is passed over until its size, time or
// permissions change.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestora {

class FolderScan {
public:
    FolderScan(std::string folder, bool bonOnly) : folder_(std::move(folder)), bonOnly_(bonOnly) {}

    // The front end's watcher: whether its events can be trusted.
    void watch(bool on);
    bool watched() const { return watched_; }
    // Something changed in the folder (a file came, went, or changed mode).
    void changed() { stale_ = true; }
    // A writer closed the file, or it was renamed into the folder.
    void ready(const std::string& name);
    // Events were lost: everything is listed again and settled by two ticks.
    void overflowed();

    // The first file to take now, in name order, that skip does not hold
    // back; false when there is none.
    bool next(std::string& name, const std::function<bool(const std::string&)>& skip = {});
    // Whether ticks can find anything without an event first: polled, a
    // change not yet listed, or files waiting for the two-tick rule.
    bool needsTicks() const { return !watched_ || stale_ || !unannounced_.empty(); }
    // The file failed to be read: passed over until it changes.
    void passOver(const std::string& name);
    // How many times the folder was listed (for tests and benchmarks).
    std::uint64_t listings() const { return listings_; }

private:
    struct Look {
        std::uintmax_t size;
        std::filesystem::file_time_type time;
        std::filesystem::perms perms;
        bool operator==(const Look&) const = default;
    };
    static std::optional<Look> lookAt(const std::filesystem::path& file);
    void list();
    bool takeable(const std::string& name);
    bool wanted(const std::string& name) const;

    std::string folder_;
    bool bonOnly_;
    bool watched_ = false;
    bool stale_ = true;
    bool firstListing_ = true;
    bool unannouncedAll_ = false;  // the next listing follows lost events
    std::uint64_t listings_ = 0;
    std::vector<std::string> names_;           // the last listing's candidates, sorted
    std::map<std::string, Look> seen_;         // two-tick rule: how each looked at the last listing
    std::map<std::string, Look> now_;          // ... and at this one
    std::set<std::string> ready_;              // announced finished by the watcher
    std::set<std::string> unannounced_;        // watched, but found without an event
    std::map<std::string, Look> passedOver_;   // as they were when they failed
};

}  // namespace kestora
