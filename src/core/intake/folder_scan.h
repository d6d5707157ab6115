#pragma once
// What intake knows of one input folder: its candidates in name order, and
// when each may be taken.
//
// Polled (no watcher, or one that cannot be trusted, as on a network share):
// the folder is listed on every tick and a file is taken once it looked the
// same (size, time) on two ticks.
//
// Watched (the front end reports the folder's events): the candidates are
// kept from the events (a file created, finished, removed), so taking the
// next one costs nothing per file waiting. The folder is listed only at
// the start, after lost events, and when the front end's safety net asks;
// a file is taken on the first tick after its writer closed it or it was
// renamed into the folder. Files found by the first listing or after lost
// events were never announced: the two-tick rule applies to them.
//
// The two-tick rule looks only at the first candidates in name order, a
// few a tick, not at every file waiting.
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
    // The two-tick rule's first looks at most in one tick.
    static constexpr int kFirstLooks = 16;

    FolderScan(std::string folder, bool bonOnly) : folder_(std::move(folder)), bonOnly_(bonOnly) {}

    // The front end's watcher: whether its events can be trusted.
    void watch(bool on);
    // The folder is listed again at the next tick (the safety net, or a
    // change no event names).
    void changed() { stale_ = true; }
    // A file appeared; it is taken once it is finished.
    void created(const std::string& name);
    // A writer closed the file, or it was renamed into the folder.
    void ready(const std::string& name);
    // The file was deleted or renamed away.
    void removed(const std::string& name);
    // Events were lost: everything is listed again and settled by two ticks.
    void overflowed();

    // The first file to take now, in name order, that skip does not hold
    // back; false when there is none.
    bool next(std::string& name, const std::function<bool(const std::string&)>& skip = {});
    // Whether ticks can find anything without an event first: polled, a
    // listing asked for, or files waiting for the two-tick rule.
    bool needsTicks() const { return !watched_ || stale_ || !looks_.empty(); }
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
    std::vector<std::string> candidates();
    // Whether the file may be taken now; firstLooks counts down the two-tick
    // rule's first looks left in this tick.
    bool takeable(const std::string& name, int& firstLooks);
    bool wanted(const char* name) const;
    void forget(const std::string& name);

    std::string folder_;
    bool bonOnly_;
    bool watched_ = false;
    bool stale_ = true;
    bool firstListing_ = true;
    bool unannouncedAll_ = false;  // the next listing follows lost events
    std::uint64_t listings_ = 0;
    std::set<std::string> names_;              // the candidates, in name order
    std::set<std::string> ready_;              // watched: announced finished
    std::set<std::string> unannounced_;        // watched: found without an event
    std::map<std::string, Look> looks_;        // two-tick rule: how each looked when last looked at
    std::map<std::string, Look> passedOver_;   // as they were when they failed
};

}  // namespace kestora
