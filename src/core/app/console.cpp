/*
 * Lets text lines from standard input drive the windows' controls headlessly. The constructor
 * lists each window with its name, its showing state, whether it is modal, its controls and an
 * optional close action; each control becomes an Item with optional click, set and text functions.
 * execute splits a line into a verb and a name and hands it to click, set, close or show: the
 * first three check the control, its window and their state and, when allowed, run the action
 * through App::entry, while show lists every control of a window. A refusal is a line starting
 * with "? " and the trimmed input line; success returns an empty string.
 */
#include "app/console.h"

#include "app/app.h"
#include "base/text.h"

namespace kestora {

namespace {

// A button has only a click, so show prints its text as empty.
Console::Item button(Control& c, std::function<void()> click) { return {&c, std::move(click), nullptr, nullptr}; }
Console::Item label(Control& c) { return {&c, nullptr, nullptr, nullptr}; }
Console::Item edit(Edit& e) {
    // Any text is taken as it is, so setting an edit never fails.
    return {&e, nullptr, [&e](const std::string& t) { return e.text = t, true; }, [&e] { return e.text; }};
}
// A check reads back as "1" or "0"; its click runs the given handler.
Console::Item check(Check& c, std::function<void()> click) {
    return {&c, std::move(click), nullptr, [&c] { return std::string(c.checked ? "1" : "0"); }};
}
// A list takes one of its items by its text, in any letter case.
Console::Item list(Combo& c, std::function<void(int)> choose) {
    return {&c, nullptr,
            [&c, choose](const std::string& t) {
                // The typed text is trimmed and the first item that matches wins; with no match
                // set reports no such item.
                for (std::size_t i = 0; i < c.items.size(); ++i)
                    if (equalsIgnoreCase(c.items[i], trim(t))) return choose(static_cast<int>(i)), true;
                return false;
            },
            [&c] { return c.itemIndex >= 0 && c.itemIndex < static_cast<int>(c.items.size()) ? c.items[c.itemIndex] : ""; }};
}

}  // namespace

Console::Console(App& app) : app_(app) {
    MainForm& f = app.Form1;
    // The main window is first, not modal and has no close action, so "close TForm1" is refused.
    windows_.push_back({"TForm1", &f.window, false,
                        {button(f.BtnStart, [&f] { f.BtnStartClick(); }), button(f.BtnStart1, [&f] { f.BtnStart1Click(); }),
                         button(f.BitBtn1, [&f] { f.BitBtn1Click(); }), button(f.BtnIzvestaji, [&f] { f.BtnIzvestajiClick(); }),
                         button(f.BtnKonfig, [&f] { f.BtnKonfigClick(); }), button(f.BitBtn2, [&f] { f.BitBtn2Click(); }), label(f.Labela)},
                        nullptr});

    ArtForm& a = app.frmArt;
    // The articles window is modal; closing it runs the form's FormClose before the view closes
    // it.
    Window art{"TfrmArt", &a.window, true, {}, [&app, &a] {
                   a.FormClose();
                   app.ports.view->closeWindow(WindowId::Articles);
               }};
    // The action buttons come from the form, each with the click it gives for that control.
    for (Control* c : a.actionButtons()) art.items.push_back(button(*c, a.clickOf(c)));
    art.items.push_back(label(a.LblCount));
    // The progress bar reads as value/maximum, for example "3/10".
    art.items.push_back({&a.ProgressBar1, nullptr, nullptr, [&a] {
                             return std::to_string(a.ProgressBar1.value) + "/" + std::to_string(a.ProgressBar1.maximum);
                         }});
    windows_.push_back(std::move(art));

    KonfigForm& k = app.FrmKonf;
    // The configuration window is modal; its list items choose an entry by index.
    windows_.push_back({"TFrmKonf", &k.window, true,
                        {edit(k.EdtTraceBon), edit(k.EdtTraceToCam), edit(k.EdtTraceFromCam), edit(k.EdtTraceArh),
                         edit(k.EdtDuzina), list(k.CBModel, [&k](int i) { k.CBModelChange(i); }), edit(k.EdtBroj),
                         check(k.rbCOM, [&k] { k.rbCOMClick(); }), check(k.rbIP, [&k] { k.rbIPClick(); }),
                         list(k.CBPort, [&k](int i) { k.setItem(k.CBPort, i); }), edit(k.edtIP),
                         check(k.cbZaokruzi, [&k] { k.cbZaokruziClick(!k.cbZaokruzi.checked); }),
                         check(k.cbTray, [&k] { k.cbTrayClick(!k.cbTray.checked); }),
                         list(k.CBIsprazniBonFolder, [&k](int i) { k.setItem(k.CBIsprazniBonFolder, i); }),
                         button(k.BitBtn1, [&k] { k.BitBtn1Click(); }), button(k.BitBtn2, [&k] { k.BitBtn2Click(); })},
                        // It has no close box; closing it is leaving it unchanged.
                        [&k] { k.BitBtn2Click(); }});

    IzvestajiForm& r = app.frmIzvestaji;
    windows_.push_back({"TfrmIzvestaji", &r.window, true,
                        {button(r.BtnDnevni, [&r] { r.BtnDnevniClick(); }),
                         button(r.BtnPresekStanja, [&r] { r.BtnPresekStanjaClick(); }), label(r.LblOd), edit(r.EdtOd),
                         label(r.LblDo), edit(r.EdtDo), button(r.BtnPeriodicni, [&r] { r.BtnPeriodicniClick(); }),
                         button(r.BtnArtikliFlash, [&r] { r.BtnArtikliFlashClick(); }),
                         button(r.BtnArtikliBezPon, [&r] { r.BtnArtikliBezPonClick(); }),
                         button(r.BtnOdeljenja, [&r] { r.BtnOdeljenjaClick(); }),
                         button(r.BtnOperateri, [&r] { r.BtnOperateriClick(); })},
                        [&app, &r] {
                            // The reports window clears its own showing flag, then the view closes
                            // it.
                            r.window.showing = false;
                            app.ports.view->closeWindow(WindowId::Reports);
                        }});
}

std::string Console::execute(const std::string& line) {
    line_ = trim(line);
    // Checked first because an all-blank line would make the search for its first non-blank
    // character fail.
    if (line_.empty()) return "";
    // verb, control or window, and for "set" the rest of the line as typed
    const std::string raw = line.substr(line.find_first_not_of(" \t"));
    const auto space = raw.find(' ');
    const std::string verb = raw.substr(0, space);
    const auto restAt = space == std::string::npos ? std::string::npos : raw.find_first_not_of(' ', space);
    const std::string rest = restAt == std::string::npos ? "" : raw.substr(restAt);
    const auto space2 = rest.find(' ');
    const std::string name = rest.substr(0, space2);
    if (verb == "click" && !name.empty()) return click(name);
    if (verb == "set" && !name.empty()) return set(name, space2 == std::string::npos ? "" : rest.substr(space2 + 1));
    if (verb == "close" && !name.empty()) return close(name);
    if (verb == "show" && !name.empty()) return show(name);
    // An unknown verb, or a known one without a name, ends here.
    return "? " + line_ + ": nepoznata komanda\n";
}

Console::Window* Console::window(const std::string& name) {
    // The first window with exactly this name, or null.
    for (Window& w : windows_)
        if (w.name == name) return &w;
    return nullptr;
}

bool Console::modalUp() const {
    for (const Window& w : windows_)
        if (w.modal && w.state->showing) return true;
    return false;
}

// A control name found in more than one window resolves to the first, unless a later one sits in a
// showing modal window: BitBtn1 is the configuration window's while that window is open, otherwise
// the main window's.
std::pair<Console::Window*, Console::Item*> Console::find(const std::string& control) {
    std::pair<Window*, Item*> found{nullptr, nullptr};
    for (Window& w : windows_)
        for (Item& i : w.items)
            if (i.control->name == control && (!found.first || (w.modal && w.state->showing))) found = {&w, &i};
    return found;
}

std::string Console::click(const std::string& name) {
    auto [w, item] = find(name);
    const auto refuse = [this](const std::string& why) { return "? " + line_ + ": " + why + "\n"; };
    // The checks run in this order, so the message names the first one that fails; a non-modal
    // window takes no clicks while any modal window is showing.
    if (!item) return refuse("nema kontrole " + name);
    if (!item->click) return refuse(name + " nije dugme koje radi");
    if (!w->state->showing) return refuse("prozor " + w->name + " nije otvoren");
    if (!w->modal && modalUp()) return refuse("glavni prozor ne prima klikove dok je drugi prozor otvoren");
    if (!item->control->visible) return refuse(name + " je skriveno");
    if (!item->control->enabled) return refuse(name + " je onemoguceno");
    app_.entry(item->click);
    return "";
}

std::string Console::set(const std::string& name, const std::string& text) {
    auto [w, item] = find(name);
    const auto refuse = [this](const std::string& why) { return "? " + line_ + ": " + why + "\n"; };
    if (!item) return refuse("nema kontrole " + name);
    if (!item->set) return refuse(name + " ne prima tekst");
    if (!w->state->showing) return refuse("prozor " + w->name + " nije otvoren");
    if (!item->control->visible || !item->control->enabled) return refuse(name + " nije dostupno");
    bool taken = false;
    const auto* control = item;  // a structured binding is not captured by every compiler
    // Runs through entry so the view is synced; if the setter throws, taken stays false and a
    // refusal follows the error message.
    app_.entry([&] { taken = control->set(text); });
    return taken ? "" : refuse("nema stavke " + trim(text));
}

std::string Console::close(const std::string& name) {
    Window* w = window(name);
    // Only windows with a close action can be closed, and only while showing.
    if (!w || !w->close) return "? " + line_ + ": nema prozora " + name + " koji se zatvara\n";
    if (!w->state->showing) return "? " + line_ + ": prozor " + name + " nije otvoren\n";
    app_.entry(w->close);
    return "";
}

// Lists the window's controls even when the window is not showing: name, enabled or disabled,
// visible or hidden, caption and text in quotes, ending with a line holding a single dot.
std::string Console::show(const std::string& name) {
    Window* w = window(name);
    if (!w) return "? " + line_ + ": nema prozora " + name + "\n";
    std::string out;
    for (const Item& i : w->items) {
        const Control& c = *i.control;
        out += c.name + (c.enabled ? " enabled" : " disabled") + (c.visible ? " visible" : " hidden") + " \"" + c.caption +
               "\" \"" + (i.text ? i.text() : "") + "\"\n";
    }
    return out + ".\n";
}

}  // namespace kestora
