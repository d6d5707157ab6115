#pragma once
// The reports window of the printer (TfrmIzvestaji): seven reports, the
// range boxes and their checks. A report that passes its checks is handed
// on (onReport); the printer conversation does the rest.
#include <functional>
#include <string>

#include "base/controls.h"
#include "base/operator.h"

namespace kestora {

class IzvestajiForm {
public:
    explicit IzvestajiForm(Operator& op) : op_(op) {}

    WindowState window{"", 0, 0, false};
    Control BtnDnevni{"BtnDnevni"};
    Control BtnPresekStanja{"BtnPresekStanja"};
    Control BtnPeriodicni{"BtnPeriodicni"};
    Control BtnArtikliFlash{"BtnArtikliFlash"};
    Control BtnArtikliBezPon{"BtnArtikliBezPon"};
    Control BtnOdeljenja{"BtnOdeljenja"};
    Control BtnOperateri{"BtnOperateri"};
    Control LblOd{"LblOd", "OD"};
    Control LblDo{"LblDo", "DO"};
    Edit EdtOd{"EdtOd"};
    Edit EdtDo{"EdtDo"};

    // Activation: the operator login when the printer has not had it.
    std::function<void()> onActivate;
    // A report ordered: kind, first and last value, and whether the
    // article totals are cleared after it.
    std::function<void(int kind, const std::string& from, const std::string& to, bool clearTotals)> onReport;

    void setCaptions();
    void FormActivate() {
        if (onActivate) onActivate();
    }

    void BtnDnevniClick() { report(0, "0", "0", false); }
    void BtnPresekStanjaClick() { report(1, "0", "0", false); }
    void BtnPeriodicniClick();
    void BtnArtikliFlashClick() { range(3, 60000, "artikla", true); }
    void BtnArtikliBezPonClick() { range(3, 60000, "artikla", false); }
    void BtnOdeljenjaClick() { range(4, 16, "odeljenja", false); }
    void BtnOperateriClick() { range(5, 64, "kasira", false); }

private:
    // Both boxes hold whole numbers from 1 to upper, written back in plain
    // decimal; what is counted names the empty-box message.
    void range(int kind, int upper, const std::string& what, bool clearTotals);
    void report(int kind, const std::string& from, const std::string& to, bool clearTotals);
    void refuse(const std::string& text);
    Operator& op_;
};

}  // namespace kestora
