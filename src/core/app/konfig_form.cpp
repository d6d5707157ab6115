/*
 * Keeps the configuration window's controls in step with a stored configuration record and carries
 * out the operator's events on them. The constructor fills the controls from the built-in record
 * with no rules, while load takes a stored record field by field, skips absent or out-of-range
 * values and routes the connection and rounding choices through the click handlers so the model
 * rules run. Those rules come from modelInfo of the model CBModel shows: a model without TCP falls
 * back to COM, one without rounding refuses cbZaokruzi. OK checks the controls, writes the record,
 * copies it into the main window and reopens the link before closing.
 */
#include "app/konfig_form.h"

#include "app/app.h"
#include "base/models.h"
#include "base/text.h"

namespace kestora {

KonfigForm::KonfigForm(App& app) : app_(app) {
    // The controls start in the state of the built-in record.
    apply(ConfigRecord::builtIn());
}

// Stored numbers are 1-based and combo indexes 0-based, so 1 is taken off; for example Port 3
// selects index 2, COM3. Whatever Konekcija, Zaokruzi and Tray hold, COM is selected and both
// check boxes are cleared.
void KonfigForm::apply(const ConfigRecord& r) {
    EdtTraceBon.text = r.Bon;
    EdtTraceToCam.text = r.Komanda;
    EdtTraceFromCam.text = r.Greska;
    EdtTraceArh.text = r.Arhiva;
    EdtDuzina.text = std::to_string(*r.Duzina);
    CBPort.itemIndex = *r.Port - 1;
    CBModel.itemIndex = *r.Model - 1;
    selectCom();
    cbZaokruzi.checked = false;
    // The enabled state follows the model just put into CBModel, so this must come after it.
    cbZaokruzi.enabled = modelInfo(chosenModel()).roundingAllowed;
    cbTray.checked = false;
    CBIsprazniBonFolder.itemIndex = *r.IsprazniBonFolder - 1;
    EdtBroj.text = r.IBFM;
    edtIP.text = r.IP;
}

// selectCom and selectIp set both boxes, so exactly one connection is checked after either.
void KonfigForm::selectCom() {
    rbCOM.checked = true;
    rbIP.checked = false;
}

void KonfigForm::selectIp() {
    rbIP.checked = true;
    rbCOM.checked = false;
}

void KonfigForm::load(const ConfigRecord& r) {
    // inRange rejects an absent value as well as one outside lo..hi; for example Port 9 leaves
    // CBPort on its previous item.
    const auto inRange = [](const std::optional<int>& v, int lo, int hi) { return v && *v >= lo && *v <= hi; };
    // 1.
    EdtTraceBon.text = r.Bon;
    EdtTraceToCam.text = r.Komanda;
    EdtTraceFromCam.text = r.Greska;
    EdtTraceArh.text = r.Arhiva;
    // Without a stored length the edit keeps the text it had.
    if (r.Duzina) EdtDuzina.text = std::to_string(*r.Duzina);
    // 3, 4.
    if (inRange(r.Port, 1, 8)) CBPort.itemIndex = *r.Port - 1;
    if (inRange(r.Model, 1, 5)) CBModel.itemIndex = *r.Model - 1;
    // 5. Checking rbIP runs its rule.
    if (r.Konekcija == 0) rbCOMClick();
    else if (r.Konekcija == 1) rbIPClick();
    // 6. Checking cbZaokruzi runs its rule.
    if (r.Zaokruzi == 0) cbZaokruzi.checked = false;
    else if (r.Zaokruzi == 1) cbZaokruziClick(true);
    cbZaokruzi.enabled = modelInfo(chosenModel()).roundingAllowed;
    // 7.
    if (r.Tray == 0) cbTray.checked = false;
    else if (r.Tray == 1) cbTray.checked = true;
    // 8.
    if (inRange(r.IsprazniBonFolder, 1, 3)) CBIsprazniBonFolder.itemIndex = *r.IsprazniBonFolder - 1;
    // 9.
    EdtBroj.text = r.IBFM;
    edtIP.text = r.IP;
}

// The one notice for every choice the chosen model does not support.
void KonfigForm::refuse() { app_.noticeKeepSet("Greska", kNotSupportedText); }

// Changing model only narrows the choices: a TCP choice falls back to COM when the new model lacks
// TCP, but COM is never moved back to TCP.
void KonfigForm::CBModelChange(int index) {
    CBModel.itemIndex = index;
    const ModelInfo& m = modelInfo(chosenModel());
    if (!m.tcpAllowed) selectCom();
    if (!m.roundingAllowed) {
        cbZaokruzi.checked = false;
        cbZaokruzi.enabled = false;
    } else {
        cbZaokruzi.enabled = true;
    }
}

void KonfigForm::rbIPClick() {
    selectIp();
    // rbIP is checked and sync is called before the notice, so the refusal is shown with TCP still
    // selected; COM is restored only afterwards.
    if (!modelInfo(chosenModel()).tcpAllowed) {
        app_.sync();
        refuse();
        selectCom();
    }
}

void KonfigForm::rbCOMClick() { selectCom(); }

void KonfigForm::cbZaokruziClick(bool checked) {
    cbZaokruzi.checked = checked;
    // Unchecking is always accepted; only checking on a model without rounding is refused.
    if (checked && !modelInfo(chosenModel()).roundingAllowed) {
        app_.sync();
        refuse();
        cbZaokruzi.checked = false;
    }
}

std::optional<ConfigRecord> KonfigForm::recordFromControls() const {
    // Only the length needs parsing; text parseInt rejects yields nullopt before anything else is
    // read.
    const auto length = parseInt(EdtDuzina.text);
    if (!length) return std::nullopt;
    ConfigRecord r;
    r.Bon = EdtTraceBon.text;
    r.Komanda = EdtTraceToCam.text;
    r.Greska = EdtTraceFromCam.text;
    r.Arhiva = EdtTraceArh.text;
    r.Duzina = *length;
    // Indexes go back to 1-based; an unselected combo at -1 would give 0.
    r.Port = CBPort.itemIndex + 1;
    r.Model = CBModel.itemIndex + 1;
    r.IBFM = EdtBroj.text;
    r.IP = trim(edtIP.text);
    // Konekcija is 1 whenever rbCOM is not checked.
    r.Konekcija = serialChosen() ? 0 : 1;
    r.Zaokruzi = cbZaokruzi.checked ? 1 : 0;
    r.Tray = cbTray.checked ? 1 : 0;
    r.IsprazniBonFolder = CBIsprazniBonFolder.itemIndex + 1;
    return r;
}

// The checks run in order and the first failure shows its notice and returns, leaving nothing
// saved and the window up.
void KonfigForm::BitBtn1Click() {
    MainForm& main = app_.Form1;
    // 1.
    for (char c : EdtBroj.text)
        if (c < '0' || c > '9') {
            app_.noticeKeepSet("GRESKA!", "Broj kase mora biti numericki!");
            return;
        }
    // 2.
    if (tcpChosen() && trim(edtIP.text).empty()) {
        app_.noticeKeepSet("Greska", "Morate uneti IP adresu!");
        return;
    }
    // 3.
    for (const Edit* e : {&EdtTraceBon, &EdtTraceToCam, &EdtTraceFromCam, &EdtTraceArh, &EdtDuzina, &EdtBroj})
        if (e->text.empty()) {
            app_.noticeKeepSet("GRESKA!", "Svi parametri moraju biti definisani!");
            return;
        }
    // 4. A length that is not a whole number: nothing is written.
    const auto record = recordFromControls();
    if (!record) {
        app_.noticeKeepSet("GRESKA!", kLengthNotWholeText);
        return;
    }
    // NameLength changes before the record is saved.
    main.NameLength = *record->Duzina;
    // 5.
    app_.configFile.save(*record);
    // 6, 7.
    main.IbfmText = record->IBFM;
    main.PortText = std::to_string(*record->Port);
    main.Model = *record->Model;
    main.IpText = record->IP;
    app_.link.setPortNameFrom(main.PortText);
    // 8.
    if (serialChosen()) {
        // An open port is closed first so the reopen uses the port name set just above.
        if (app_.link.serialOpen()) app_.link.closeSerial();
        app_.link.openSerial();
        if (!app_.link.serialOpen()) {
            app_.noticeKeepSet("Greska", "Port nije otvoren! Proverite kablove.");
            return;
        }
    }
    // 9.
    if (tcpChosen()) {
        if (app_.link.tcpConnected()) app_.link.disconnectTcp();
        // The old connection is dropped and the program pauses before connecting again.
        app_.pause(1000);
        try {
            // A throw here keeps the window up with the settings already saved and copied into the
            // main window.
            app_.link.connectTcp(main.IpText);
        } catch (const std::exception&) {
            app_.noticeKeepSet("GRESKA", "Problem u uspostavljanju konekcije! Proverite kablove");
            return;
        }
    }
    // 10 to 12.
    main.placeModelButtons();
    main.Podesi();
    main.BtnStart.enabled = main.BitBtn1.enabled = main.BtnIzvestaji.enabled = true;
    window.showing = false;
    app_.ports.view->closeWindow(WindowId::Konfig);
}

void KonfigForm::BitBtn2Click() {
    // Cancel writes nothing; the controls keep the operator's edits, as nothing here reverts them.
    window.showing = false;
    app_.ports.view->closeWindow(WindowId::Konfig);
}

}  // namespace kestora
