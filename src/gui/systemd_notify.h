#pragma once
// Telling systemd how the bridge is (Type=notify): READY=1 once activation
// is done, STATUS= a one-line state that `systemctl status` shows, and
// WATCHDOG=1 from the event loop at half the unit's WatchdogSec, so a hung
// bridge is restarted. Written to $NOTIFY_SOCKET as systemd's documented
// datagram protocol says: a dozen lines, and no library to link. Nothing
// happens when systemd did not start the program.
#include <QObject>
#include <QTimer>
#include <string>

namespace kestora {

class App;

namespace gui {

class SystemdNotify : public QObject {
public:
    explicit SystemdNotify(App& app, QObject* parent = nullptr);
    // Activation is done: ready, and the state from now on.
    void ready();
    // The one-line state: link, intake, a waiting question.
    static std::string status(const App& app);

private:
    bool send(const std::string& message) const;
    void tick();
    App& app_;
    std::string socket_;
    std::string lastStatus_;
    QTimer status_, watchdog_;
};

}  // namespace gui
}  // namespace kestora
