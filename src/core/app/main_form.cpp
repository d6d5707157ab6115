/*
 * Runs the main window. The first activation loads the article table and configuration, seeds the
 * sequence byte and opens the chosen link, then finishActivation places the model buttons, sets up
 * the tray and presses Start; when the serial or TCP link throws, activationWaitsForLink_ holds
 * that ending back until linkBack. Start toggles between stopped and running: before running it
 * needs an open link, every setting filled, the four folders and a whole name length, and it may
 * empty the receipt folder. The other buttons open modal windows, setting window.showing around
 * showModal.
 */
#include "app/main_form.h"

#include <filesystem>

#include "app/app.h"
#include "base/models.h"
#include "base/text.h"
#include "intake/file_moves.h"

namespace kestora {

namespace {
constexpr const char* kPortError = "Problem u otvaranju porta.";
constexpr const char* kConnectError = "Problem u uspostavljanju konekcije! Proverite kablove";

// Why path is no usable folder; empty when it is one.
std::string folderProblem(const std::string& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::directory) return "";
    if (type == std::filesystem::file_type::not_found) return "does not exist";
    // Checked after the not_found case, so a missing path always reads "does not exist".
    if (ec) return "cannot be looked at (" + ec.message() + ")";
    return "is not a folder";
}
}  // namespace

void MainForm::setCaptions() {
    app_.frmArt.setCaptions();
    app_.FrmKonf.window.caption = "Podesavanje parametara";
    BitBtn1.caption = "Azuriranje";
    BtnStart.caption = "Start";
    BtnKonfig.caption = "Konfiguracija";
    BtnIzvestaji.caption = "Izvestaji";
    app_.frmIzvestaji.setCaptions();
}

void MainForm::FormActivate() {
    // Later activations return at once.
    if (activated_) return;  // only the first activation at start
    activated_ = true;
    window.showing = true;
    // The local article table as the last run left it.
    try {
        // A failing load is shown and the activation goes on without it.
        app_.artikli.load();
    } catch (const PlatformError& e) {
        app_.ports.op->showError(e.what());
    }

    // 1. Conversation state.
    app_.resetConversations();
    Running = false;
    // 2. Sequence byte.
    app_.ports.random->seed();
    // between(1, 49) already fits a byte, so the mask leaves the value unchanged.
    app_.sender.startSequence(static_cast<std::uint32_t>(app_.ports.random->between(1, 49)) & 0xFF);
    // 3. Captions.
    setCaptions();
    // 4. Receive buffer.
    app_.sender.clearBuffer();
    // 5. Captions of this window and the instructions window.
    window.caption = kProductCaption;
    app_.uputstvo.window.caption = kProductCaption;
    // 6. Configuration into the controls and the run-time copies.
    loadConfiguration();
    // The port name follows PortText as loadConfiguration left it.
    app_.link.setPortNameFrom(PortText);
    app_.sync();

    // 7. Serial link. A device missing now is tried again by itself, and
    // the activation goes on when it answers the call (linkBack).
    if (app_.FrmKonf.serialChosen()) {
        try {
            app_.link.openSerial();
        } catch (const std::exception& e) {
            // The start buttons stay disabled until linkBack; false tells failedToOpen the link is
            // serial.
            BtnStart.enabled = BitBtn1.enabled = BtnIzvestaji.enabled = false;
            app_.ports.op->notify(e.what());
            sayPortWithoutFile();
            app_.link.failedToOpen(e.what(), false);
            activationWaitsForLink_ = true;
            app_.showInstructions();
            return;
        }
        // No throw but still closed: the activation stops here without setting the wait flag, so
        // linkBack does not finish it.
        if (!app_.link.serialOpen()) {
            app_.showInstructions();
            return;
        }
    }
    // 8. TCP link.
    if (app_.FrmKonf.tcpChosen()) {
        try {
            app_.link.connectTcp(IpText);
        } catch (const std::exception& e) {
            BtnStart.enabled = BitBtn1.enabled = BtnIzvestaji.enabled = false;
            app_.ports.op->notify(e.what());
            // true tells failedToOpen the link is TCP.
            app_.link.failedToOpen(e.what(), true);
            activationWaitsForLink_ = true;
            app_.showInstructions();
            return;
        }
    }
    finishActivation();
}

void MainForm::loadConfiguration() {
    ConfigRecord record = ConfigRecord::builtIn();
    try {
        record = app_.configFile.load();
    } catch (const std::exception& e) {
        // The built-in record set above is kept when loading throws.
        app_.ports.op->showError(e.what());  // the built-in record serves
    }
    // An unknown model number would leave every model rule without a device;
    // the run-time model follows the model list, as its control does.
    if (record.Model && validModel(*record.Model)) Model = *record.Model;
    // The traffic log opens only once the configuration file has been read, since its setting
    // comes from there.
    app_.traffic.open(app_.workdir / kTrafficLogFileName, app_.configFile.trafficLog());
    app_.traffic.write("started: model " + std::to_string(Model) + ", working folder " + app_.workdir.string());
    for (const std::string& fault : app_.configFile.faults()) app_.op.notifyOnly(fault);
    // Duzina and Port reach the run-time copies only when present; IP and IBFM are always copied.
    app_.FrmKonf.load(record);
    if (record.Duzina) NameLength = *record.Duzina;
    IpText = record.IP;
    IbfmText = record.IBFM;
    if (record.Port) PortText = std::to_string(*record.Port);
}

void MainForm::linkBack() {
    // Acts once per activation that waited for the link; any other return of the link does nothing
    // here.
    if (!activationWaitsForLink_) return;
    activationWaitsForLink_ = false;
    BtnStart.enabled = BitBtn1.enabled = BtnIzvestaji.enabled = true;
    finishActivation();
}

void MainForm::finishActivation() {
    // 9. Model-dependent buttons.
    placeModelButtons();
    // 10. Notification area.
    if (app_.FrmKonf.cbTray.checked) {
        fillTrayIcon();
        minimizeHandler = MinimizeHandler::ToTray;
    }
    // 11. Start.
    BtnStartClick();
}

void MainForm::placeModelButtons() {
    // With reports, Konfig moves down to 180 to make room; without, Konfig takes the 131 slot.
    const bool reports = modelInfo(Model).reports;
    BtnIzvestaji.visible = reports;
    app_.frmArt.BtnSync.visible = reports;
    if (reports) {
        BtnIzvestaji.top = 131;
        BtnKonfig.top = 180;
    } else {
        BtnKonfig.top = 131;
    }
}

// Shows BtnStart instead of BtnStart1, stops the timer and enables Konfig, article and report
// buttons again.
void MainForm::setStoppedButtons() {
    Running = false;
    BtnStart.visible = true;
    BtnStart1.visible = false;
    Timer.setEnabled(false);
    BtnKonfig.enabled = BitBtn1.enabled = BtnIzvestaji.enabled = true;
}

bool MainForm::openSerialForAction() {
    // With TCP chosen or the port already open there is nothing to do.
    if (!app_.FrmKonf.serialChosen() || app_.link.serialOpen()) return true;
    try {
        app_.link.openSerial();
    } catch (const std::exception& e) {
        app_.ports.op->notify(e.what());
        sayPortWithoutFile();
        // Serial failures ask for confirmation; TCP failures below use noticeKeepSet.
        app_.notice("GRESKA", kPortError, ButtonSet::Confirm);
        return false;
    }
    return true;
}

bool MainForm::connectTcpForAction() {
    try {
        app_.link.connectTcp(IpText);
    } catch (const std::exception& e) {
        app_.ports.op->notify(e.what());
        app_.noticeKeepSet("GRESKA", kConnectError);
        return false;
    }
    return true;
}

// The dialog names no folder; the operator's log names each with its key.
bool MainForm::foldersFound() {
    const KonfigForm& k = app_.FrmKonf;
    const std::pair<const Edit*, const char*> folders[] = {{&k.EdtTraceBon, "receipt folder Bon"},
                                                           {&k.EdtTraceToCam, "command folder Komanda"},
                                                           {&k.EdtTraceFromCam, "error folder Greska"},
                                                           {&k.EdtTraceArh, "archive folder Arhiva"}};
    bool found = true;
    for (const auto& [edit, what] : folders)
        if (const std::string why = folderProblem(edit->text); !why.empty()) {
            app_.op.notifyOnly(std::string(what) + "=" + edit->text + " " + why);
            found = false;
        }
    return found;
}

// The serial adapter's reasons advise [Portovi] in Konfiguracija.dat; without
// that file the port is the built-in one, and that is said.
void MainForm::sayPortWithoutFile() {
    const ConfigFile& config = app_.configFile;
    // Said only when the configuration file was not found.
    if (config.found()) return;
    const std::string& port = app_.link.ComPortName;
    app_.op.notifyOnly("the port " + port + " is " + config.devicePathFor(port) + " by default: there is no " +
                       kConfigFileName + " in " + app_.workdir.string() +
                       " (the configuration window writes one; [Portovi] " + port + "=<device> in it names another device)");
}

void MainForm::BtnStartClick() {
    // 1. A second click while running stops without touching the link.
    if (Running != 0) {
        setStoppedButtons();
        return;
    }
    KonfigForm& k = app_.FrmKonf;
    // 2, 3. The link.
    if (!openSerialForAction()) return;
    if (k.tcpChosen()) {
        // TCP is always dropped and connected again before a run.
        if (app_.link.tcpConnected()) app_.link.disconnectTcp();
        app_.pause(1000);
        if (!connectTcpForAction()) return;
    }
    // 4. Every setting filled in.
    for (const Edit* e : {&k.EdtTraceBon, &k.EdtTraceToCam, &k.EdtTraceFromCam, &k.EdtTraceArh, &k.EdtDuzina, &k.EdtBroj})
        if (e->text.empty()) {
            app_.notice("Greska !!!", "Podesite sve parametre!!!", ButtonSet::Confirm);
            return;
        }
    // 5. The four folders exist.
    if (!foldersFound()) {
        app_.notice("Greska !!!", "Nisu nadjeni svi potrebni direktorijumi!!!", ButtonSet::Confirm);
        return;
    }
    // The name length must be a whole number before the bridge runs; a
    // running bridge without a folder timer would wait for nothing.
    const auto length = parseInt(k.EdtDuzina.text);
    if (!length) {
        app_.notice("Greska !!!", kLengthNotWholeText, ButtonSet::Confirm);
        return;
    }
    // 6. Files already in the receipt folder.
    const std::string& bon = k.EdtTraceBon.text;
    // A printed receipt waiting for its archive stays.
    const auto held = [this](const std::string& name) { return app_.moves.held(true, name); };
    // Index 0 keeps the files, 1 deletes them, 2 asks only when files other than held ones are
    // present.
    switch (k.CBIsprazniBonFolder.itemIndex) {
        case 1: ObrisiSadrzajBonFoldera(bon, held); break;
        case 2:
            if (!IsEmpty(bon, held) &&
                app_.ports.op->askYesNo("Potvrda!",
                                        "U folderu za racune pronadjene su datoteke sa racunima. "
                                        "Da li zelite da obrisete ove datoteke?",
                                        "Da", "Ne"))
                ObrisiSadrzajBonFoldera(bon, held);
            break;
        default: break;
    }
    // 7. Running.
    Running = true;
    BtnStart.visible = false;
    BtnStart1.visible = true;
    BitBtn1.enabled = BtnKonfig.enabled = BtnIzvestaji.enabled = false;
    // 8.
    NameLength = *length;
    // 9. The printer first reports its state; its idle answer starts intake.
    if (modelInfo(Model).startsWithStatus) app_.printerRequests.GetStatus();
    else Timer.setEnabled(true);
}

void MainForm::BtnStart1Click() {
    setStoppedButtons();
    // Only the serial port is closed; a TCP connection stays.
    if (app_.FrmKonf.serialChosen() && app_.link.serialOpen()) app_.link.closeSerial();
    app_.printer.settlePrinted();
    app_.receipt.BonFileName.clear();
}

void MainForm::ResumeIntake() {
    // Running and which start button is visible stay as they are.
    Timer.setEnabled(true);
    BtnStart.enabled = true;
    BitBtn1.enabled = false;
}

void MainForm::StopIntake() {
    setStoppedButtons();
    BtnStart.enabled = true;
}

// Closes one secondary window, reports first, then presses Start; with neither showing nothing
// starts and false is returned.
bool MainForm::closeSecondaryAndStart() {
    if (app_.frmIzvestaji.window.showing) {
        app_.frmIzvestaji.window.showing = false;
        app_.ports.view->closeWindow(WindowId::Reports);
    } else if (app_.frmArt.window.showing) {
        app_.frmArt.FormClose();
        app_.ports.view->closeWindow(WindowId::Articles);
    } else {
        return false;
    }
    BtnStartClick();
    return true;
}

void MainForm::receiptTaken(bool reportsToo) {
    BitBtn1.enabled = false;
    if (reportsToo) BtnIzvestaji.enabled = false;
}

void MainForm::BitBtn1Click() {
    KonfigForm& k = app_.FrmKonf;
    // Only the length and IBFM edits are required here.
    if (k.EdtDuzina.text.empty() || k.EdtBroj.text.empty()) {
        app_.notice("Greska !!!", "Podesite parametre!!!", ButtonSet::Confirm);
        return;
    }
    if (!openSerialForAction()) return;
    app_.receipt.ReceiptActive = false;
    app_.frmArt.FormActivate();
    app_.frmArt.window.showing = true;
    app_.sync();
    app_.ports.view->showModal(WindowId::Articles);
    // FormClose runs here only when the window did not already clear showing itself.
    if (app_.frmArt.window.showing) app_.frmArt.FormClose();  // closed by other means than its buttons
}

void MainForm::BtnKonfigClick() {
    // The serial port stays closed while configuring; only OK in that window reopens it.
    if (app_.FrmKonf.serialChosen() && app_.link.serialOpen()) app_.link.closeSerial();
    app_.FrmKonf.window.showing = true;
    app_.sync();
    app_.ports.view->showModal(WindowId::Konfig);
    // Cleared whatever way the modal window ended.
    app_.FrmKonf.window.showing = false;
}

void MainForm::BtnIzvestajiClick() {
    if (!openSerialForAction()) return;
    // Unlike Start, an existing TCP connection is reused.
    if (app_.FrmKonf.tcpChosen() && !app_.link.tcpConnected() && !connectTcpForAction()) return;
    app_.frmIzvestaji.FormActivate();
    app_.frmIzvestaji.window.showing = true;
    app_.sync();
    app_.ports.view->showModal(WindowId::Reports);
    app_.frmIzvestaji.window.showing = false;
}

void MainForm::FormClose() {
    // closed_ makes a second close do nothing.
    if (closed_) return;
    closed_ = true;
    if (modelInfo(Model).asksLeavePrinterMode &&
        app_.ports.op->askYesNo("Potvrda!", "Da li zelite da izadjete iz rezima fiskalnog stampaca?", "Da", "Ne")) {
        try {
            app_.commands.IzlazPrinter();
        } catch (const std::exception& e) {
            app_.ports.op->showError(e.what());  // the window closes all the same
        }
    }
    // Only TCP is dropped here; an open serial port is left as it is.
    if (app_.FrmKonf.tcpChosen() && app_.link.tcpConnected()) app_.link.disconnectTcp();
    FormDestroy();
    window.showing = false;
    app_.sync();
    app_.ports.view->quit();
}

void MainForm::FormDestroy() {
    if (trayIconShown) {
        trayIconShown = false;
        app_.sync();
    }
}

void MainForm::fillTrayIcon() { trayIconFilled = true; }

void MainForm::Minimize() {
    if (minimizeHandler == MinimizeHandler::ToTray) MinimizeToTray();
}

void MainForm::MinimizeToTray() {
    // When the view cannot hide to the tray, nothing changes.
    if (!app_.ports.view->hideToTray()) return;
    trayIconShown = true;
    window.showing = false;
    app_.sync();
}

void MainForm::Vratiti1Click() {
    window.showing = true;
    trayIconShown = false;
    app_.sync();
    app_.ports.view->restoreFromTray();
}

void MainForm::Podesi() {
    // Unlike finishActivation, this also switches back to Normalni when the tray is unchecked.
    if (app_.FrmKonf.cbTray.checked) {
        fillTrayIcon();
        minimizeHandler = MinimizeHandler::ToTray;
    } else {
        minimizeHandler = MinimizeHandler::Normalni;
    }
}

}  // namespace kestora
