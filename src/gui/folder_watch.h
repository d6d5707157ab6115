#pragma once
// The receipt and command folders watched with inotify. Intake hears which
// files are ready (closed by their writer, or renamed into the folder) and
// when a folder changed, so it lists a folder only then; while intake is on,
// an event runs its tick at once. A folder on a network share (CIFS/SMB,
// NFS), or one inotify cannot watch, is polled as before, and that is said
// once.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <string>

#include "app/app.h"

namespace kestora::gui {

class FolderWatch : public QObject {
public:
    // tick: runs intake's tick now (when intake is on).
    FolderWatch(App& app, std::function<void()> tick, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Follows the folders the configuration names now; nothing to do when
    // they are the ones watched.
    void follow();
    // Both folders watched and nothing to find without an event: intake's
    // periodic tick can rest.
    bool quiet();

private:
    struct Watch {
        std::string folder;  // as the configuration names it (intake's key)
        bool bonOnly = false;
        int wd = -1;         // -1: polled
    };
    void follow(Watch& w, const std::string& folder, bool bonOnly);
    void readEvents();
    App& app_;
    std::function<void()> tick_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* safety_ = nullptr;  // every few seconds a tick, every 30 s a listing of the watched folders
    unsigned safetyTicks_ = 0;
    Watch receipts_, commands_;
};

// Why a folder is polled rather than watched ("" when it can be watched):
// a network file system, whose changes made elsewhere raise no events.
std::string networkShareKind(const std::string& folder);

}  // namespace kestora::gui
