#pragma once
// The main window (TForm1): activation, Start and Stop, the buttons that
// open the secondary windows, closing, the notification-area icon, the
// run-time copies of the configuration and the folder timer.
#include <cstdint>
#include <string>

#include "base/controls.h"
#include "base/core_timer.h"
#include "base/main_window.h"

namespace kestora {

class App;

inline constexpr const char* kHelpFile = "HELPFILE.HLP";

enum class MinimizeHandler { Ordinary, ToTray, Normalni };

class MainForm : public MainWindow {
public:
    explicit MainForm(App& app) : app_(app) {
        BtnStart1.visible = false;  // shown in BtnStart's place while running
        BitBtn2.visible = false;    // the help button is never shown
        BtnStart.top = 34;
        BtnStart1.top = 34;
        BitBtn1.top = 83;
        BtnIzvestaji.top = 131;
        BtnKonfig.top = 180;
    }

    WindowState window{"", 300, 290, false};
    Control BtnStart{"BtnStart", "Start"};
    Control BtnStart1{"BtnStart1", "Stop"};
    Control BitBtn1{"BitBtn1", "Azuriranje"};
    Control BtnIzvestaji{"BtnIzvestaji", "Izvestaji"};
    Control BtnKonfig{"BtnKonfig", "Konfiguracija"};
    Control BitBtn2{"BitBtn2", "&Pomoc"};
    // The progress of an emptying of the article memory.
    Control Labela{"Labela"};
    Control Vrati1{"Vrati1", "Vrati"};
    Control Zatvori1{"Zatvori1", "Zatvori"};

    CoreTimer Timer{"Timer", 30};

    // Run-time copies of the configuration.
    std::string PortText = "2";
    int Model = 4;
    std::string IpText = "0.0.0.0";
    std::string IbfmText = "000000";
    int NameLength = 33;

    bool Running = false;

    // Notification area.
    MinimizeHandler minimizeHandler = MinimizeHandler::Ordinary;
    bool trayIconFilled = false;  // the icon record is set up (tip "Kestora")
    bool trayIconShown = false;
    static constexpr const char* kTrayTip = "Kestora";

    bool activated() const { return activated_; }
    bool closed() const { return closed_; }

    void FormActivate();
    // The device's link is open again after it was lost or missing: an
    // activation it had stopped goes on.
    void linkBack();
    void BtnStartClick();
    void BtnStart1Click();
    void BitBtn1Click();
    void BtnKonfigClick();
    void BtnIzvestajiClick();
    void BitBtn2Click() {}  // the help button is never shown
    void FormClose();
    void FormDestroy();

    // The front end reports that the operator minimised the main window.
    void Minimize();
    void MinimizeToTray();
    void Vratiti1Click();
    void Zatvori1Click() { FormClose(); }
    void Podesi();

    // Model-4 buttons shown and placed, other models hidden (activation step
    // 9, configuration OK step 10).
    void placeModelButtons();
    void setStoppedButtons();

    // What the conversations do to this window.
    void ResumeIntake() override;
    void StopIntake() override;
    void Stop() override { BtnStart1Click(); }
    void receiptTaken(bool reportsToo) override;
    void reportsButtonBack() override { BtnIzvestaji.enabled = true; }
    void startWatching() override {
        BtnStart.enabled = true;
        Timer.setEnabled(true);
    }
    void continueIntake() override { Timer.setEnabled(true); }
    bool closeSecondaryAndStart() override;

    // Activation step 3: the captions of the windows and buttons.
    void setCaptions();

private:
    bool openSerialForAction();  // "Problem u otvaranju porta." on failure
    void finishActivation();     // activation's steps from the model's buttons on
    bool activationWaitsForLink_ = false;
    bool connectTcpForAction();  // "Problem u uspostavljanju konekcije! ..." on failure
    void loadConfiguration();    // activation step 6
    bool foldersFound();         // each folder setting naming no folder is said
    void sayPortWithoutFile();
    void fillTrayIcon();
    App& app_;
    bool activated_ = false;
    bool closed_ = false;
};

}  // namespace kestora
