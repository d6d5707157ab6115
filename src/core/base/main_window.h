#pragma once
// What the conversations do to the main window when a file's conversation
// ends or a receipt starts. The main window implements it.
namespace kestora {

class MainWindow {
public:
    virtual ~MainWindow() = default;
    // The folder timer on again, Start enabled, the articles button off.
    virtual void ResumeIntake() = 0;
    // Stopped as by the Stop button, without closing the port.
    virtual void StopIntake() = 0;
    // The Stop button itself: intake off and the serial port closed.
    virtual void Stop() = 0;
    // A receipt went into work: the articles button off, and with reportsToo
    // the reports button as well.
    virtual void receiptTaken(bool reportsToo) = 0;
    virtual void reportsButtonBack() = 0;
    // The printer is idle: the folder timer on again and Start enabled.
    virtual void startWatching() = 0;
    // A command file is done: the folder timer on again, the buttons as they are.
    virtual void continueIntake() = 0;
    // The printer is idle while the reports or the articles window is up:
    // that window closes and Start is clicked. False when neither was up.
    virtual bool closeSecondaryAndStart() = 0;
};

}  // namespace kestora
