#include "folder_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestora::gui {

namespace {

constexpr int kSafetyMs = 3000, kListingMs = 30000;
constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
    IN_ONLYDIR;

}  // namespace

std::string networkShareKind(const std::string& folder) {
    struct statfs s {};
    if (::statfs(folder.c_str(), &s) != 0) return "";
    switch (static_cast<unsigned long>(s.f_type)) {
        case 0xFF534D42UL: return "CIFS";
        case 0xFE534D42UL: return "SMB2";
        case 0x517BUL: return "SMB";
        case 0x6969UL: return "NFS";
        default: return "";
    }
}

FolderWatch::FolderWatch(App& app, std::function<void()> tick, QObject* parent)
    : QObject(parent), app_(app), tick_(std::move(tick)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        app_.ports.op->notify(std::string("the folders are polled: inotify is not available (") + std::strerror(errno) +
                              ")");
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    safety_ = new QTimer(this);
    connect(safety_, &QTimer::timeout, this, [this] {
        // The tick retries what waits (a move into a folder that could not
        // be written). The folders are listed again only every 30 s: the
        // events keep intake's list, and a listing costs a read of every
        // entry, unrelated files too.
        if (++safetyTicks_ % (kListingMs / kSafetyMs) == 0)
            for (Watch* w : {&receipts_, &commands_})
                if (w->wd >= 0) app_.intake.scan(w->folder, w->bonOnly).changed();
        if (app_.Form1.Timer.enabled()) tick_();
    });
    safety_->start(kSafetyMs);
}

bool FolderWatch::quiet() {
    if (fd_ < 0 || receipts_.wd < 0 || commands_.wd < 0) return false;
    return !app_.intake.scan(receipts_.folder, true).needsTicks() && !app_.intake.scan(commands_.folder, false).needsTicks();
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::follow() {
    follow(receipts_, app_.settings.receiptFolder(), true);
    follow(commands_, app_.settings.commandFolder(), false);
}

void FolderWatch::follow(Watch& w, const std::string& folder, bool bonOnly) {
    if (fd_ < 0 || (folder == w.folder && w.wd >= 0)) return;
    const bool retry = folder == w.folder;  // the folder went away: tried again each tick until it is back
    if (w.wd >= 0) {
        ::inotify_rm_watch(fd_, w.wd);
        // Another name for the same folder shares the watch: keep it then.
        if (&w == &receipts_ && commands_.wd == w.wd) commands_.wd = -1;
        if (&w == &commands_ && receipts_.wd == w.wd) receipts_.wd = -1;
    }
    if (!w.folder.empty() && !retry) app_.intake.scan(w.folder, w.bonOnly).watch(false);
    w = {folder, bonOnly, -1};
    if (folder.empty()) return;
    FolderScan& scan = app_.intake.scan(folder, bonOnly);
    if (const std::string share = networkShareKind(folder); !share.empty()) {
        scan.watch(false);
        w.wd = -2;  // polled for good: not tried again
        app_.ports.op->notify("the folder " + folder + " is on a network share (" + share +
                              "), whose changes raise no events: it is polled every 30 ms");
        return;
    }
    w.wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
    scan.watch(w.wd >= 0);
    if (w.wd < 0 && !retry)
        app_.ports.op->notify("the folder " + folder + " is polled: it cannot be watched (" + std::strerror(errno) + ")");
}

void FolderWatch::readEvents() {
    alignas(inotify_event) char buf[16384];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            any = true;
            if (e->mask & IN_Q_OVERFLOW) {
                // Events were lost: both folders are listed again.
                for (Watch* w : {&receipts_, &commands_})
                    if (w->wd >= 0) app_.intake.scan(w->folder, w->bonOnly).overflowed();
                continue;
            }
            for (Watch* w : {&receipts_, &commands_}) {
                if (w->wd != e->wd) continue;
                FolderScan& scan = app_.intake.scan(w->folder, w->bonOnly);
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // The folder itself went: polled until it is back.
                    scan.watch(false);
                    w->wd = -1;
                    continue;
                }
                if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
                if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) scan.ready(e->name);
                else if (e->mask & IN_CREATE) scan.created(e->name);
                else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) scan.removed(e->name);
                // IN_ATTRIB: a file passed over is looked at again on the tick.
            }
        }
    }
    if (any && app_.Form1.Timer.enabled()) tick_();
}

}  // namespace kestora::gui
