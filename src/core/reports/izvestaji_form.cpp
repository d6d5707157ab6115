/*
 * Holds the reports window's captions and the checks its buttons run before passing a report order
 * to onReport; a failed check shows an error notice through the operator and orders nothing.
 */
#include "reports/izvestaji_form.h"

#include "base/text.h"

namespace kestora {

void IzvestajiForm::setCaptions() {
    window.caption = "Izvestaji";
    BtnDnevni.caption = "DNEVNI IZVESTAJ";
    BtnPresekStanja.caption = "PRESEK STANJA";
    BtnPeriodicni.caption = "PERIODICNI IZVESTAJ";
    BtnArtikliFlash.caption = "IZVESTAJ PO ARTIKLIMA";
    BtnArtikliBezPon.caption = "IZVESTAJ ARTIKLI BEZ PON";
    BtnOdeljenja.caption = "IZVESTAJ PO ODELJENJIMA";
    BtnOperateri.caption = "IZVESTAJ PO KASIRIMA";
}

void IzvestajiForm::refuse(const std::string& text) { op_.notice("Greska", text, ButtonSet::Confirm); }

// Without an onReport handler a passed report is silently dropped.
void IzvestajiForm::report(int kind, const std::string& from, const std::string& to, bool clearTotals) {
    if (onReport) onReport(kind, from, to, clearTotals);
}

void IzvestajiForm::BtnPeriodicniClick() {
    if (EdtOd.text.empty() || EdtDo.text.empty()) {
        refuse("Morate uneti pocetni i krajnji datum!");
        return;
    }
    // Kind 2 passes both dates on exactly as typed; only empty boxes are refused.
    report(2, EdtOd.text, EdtDo.text, false);
}

void IzvestajiForm::range(int kind, int upper, const std::string& what, bool clearTotals) {
    if (EdtOd.text.empty() || EdtDo.text.empty()) {
        refuse("Morate uneti pocetni i krajnji broj " + what + "!");
        return;
    }
    // Leading blanks and a sign may stand before the digits; nothing after them.
    const auto number = [](const std::string& t) {
        // A trailing blank is refused here before parseWhole sees the text, so "12 " fails while "
        // 12" is left to parseWhole.
        return !t.empty() && t.back() == ' ' ? std::nullopt : parseWhole(t);
    };
    const auto from = number(EdtOd.text), to = number(EdtDo.text);
    if (!from || !to) {
        refuse("Losa vrednost ulaznog parametra!");
        return;
    }
    // Both limits are inclusive, so for kasira 1 and 64 pass while 0 and 65 are refused. The order
    // of from and to is not checked.
    if (*from < 1 || *from > upper || *to < 1 || *to > upper) {
        refuse("Vrednost parametra mora biti izmedju 1 i " + std::to_string(upper) + "!");
        return;
    }
    // The boxes are rewritten from the parsed values, so the order carries plain decimal text: an
    // entry read as 7 goes on as "7".
    EdtOd.text = std::to_string(*from);
    EdtDo.text = std::to_string(*to);
    report(kind, EdtOd.text, EdtDo.text, clearTotals);
}

}  // namespace kestora
