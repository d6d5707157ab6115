// The reports window: the checks of the seven buttons, the values written
// back, the message of each refusal, and the report they hand on.
#include <gtest/gtest.h>

#include "fakes.h"

namespace kestora::test {
namespace {

// One report request as onReport hands it on: the kind, the two range texts and the clear-totals
// flag. The defaulted == lets a whole vector of requests be compared in one EXPECT_EQ.
struct Ordered {
    int kind;
    std::string from, to;
    bool clearTotals;
    bool operator==(const Ordered&) const = default;
};

}  // namespace

// Each case types two box texts, clicks one button, and expects one of two outcomes. Either
// exactly one forwarded request and no message, or no request and a single "Greska" box with the
// case's message. The kinds seen are 0 daily, 1 cut-off, 2 periodic, 3 both article buttons, 4
// departments; ranges are 1..16 for departments, 1..64 for cashiers, 1..60000 for articles.
TEST(ReportsWindow, ButtonsCheckTheirRangeBeforeOrdering) {
    using Click = void (IzvestajiForm::*)();
    struct Case {
        const char* what;
        Click button;
        std::string od, dO;
        std::optional<Ordered> ordered;  // nullopt: refused with message
        std::string message;
        // The box texts expected after the click. Accepted numbers come back normalised ("007"
        // becomes "7", " 9" becomes "9"); a refusal leaves what was typed.
        std::string odAfter, doAfter;
    };
    // Short names keep the table rows readable; the daily, cut-off and periodic buttons are named
    // in place.
    const auto F = &IzvestajiForm::BtnArtikliFlashClick;
    const auto B = &IzvestajiForm::BtnArtikliBezPonClick;
    const auto D = &IzvestajiForm::BtnOdeljenjaClick;
    const auto K = &IzvestajiForm::BtnOperateriClick;
    const Case cases[] = {
        {"departments 5 to 20: 20 is above 16", D, "5", "20", std::nullopt, "Vrednost parametra mora biti izmedju 1 i 16!", "5", "20"},
        {"departments 5 to 12", D, "5", "12", Ordered{4, "5", "12", false}, "", "5", "12"},
        {"0 fails the range", K, "0", "3", std::nullopt, "Vrednost parametra mora biti izmedju 1 i 64!", "0", "3"},
        {"-3 fails the range", F, "1", "-3", std::nullopt, "Vrednost parametra mora biti izmedju 1 i 60000!", "1", "-3"},
        {"007 is written back as 7", B, "007", "60000", Ordered{3, "7", "60000", false}, "", "7", "60000"},
        {"12a is not a number", K, "12a", "3", std::nullopt, "Losa vrednost ulaznog parametra!", "12a", "3"},
        {"nothing may follow the digits", K, "1", "3 ", std::nullopt, "Losa vrednost ulaznog parametra!", "1", "3 "},
        {"an empty box: articles", F, "", "3", std::nullopt, "Morate uneti pocetni i krajnji broj artikla!", "", "3"},
        {"an empty box: departments", D, "1", "", std::nullopt, "Morate uneti pocetni i krajnji broj odeljenja!", "1", ""},
        {"an empty box: cashiers", K, "", "", std::nullopt, "Morate uneti pocetni i krajnji broj kasira!", "", ""},
        {"the first may be above the last; clearing asked", F, " 9", "2", Ordered{3, "9", "2", true}, "", "9", "2"},
        {"periodic: both dates given", &IzvestajiForm::BtnPeriodicniClick, "01.03.2010", "31.03.2010",
         Ordered{2, "01.03.2010", "31.03.2010", false}, "", "01.03.2010", "31.03.2010"},
        {"periodic: a date missing", &IzvestajiForm::BtnPeriodicniClick, "01.03.2010", "", std::nullopt,
         "Morate uneti pocetni i krajnji datum!", "01.03.2010", ""},
        {"the daily report ignores the boxes", &IzvestajiForm::BtnDnevniClick, "x", "", Ordered{0, "0", "0", false}, "", "x", ""},
        {"the cut-off report ignores the boxes", &IzvestajiForm::BtnPresekStanjaClick, "", "", Ordered{1, "0", "0", false}, "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bench per case, so requests, messages and box text from one case cannot leak
        // into the next.
        Bench b;
        b.writeWorkingConfig("", 4);
        b.activate();
        IzvestajiForm& w = b.app().frmIzvestaji;
        std::vector<Ordered> ordered;
        // Records each request instead of sending it, so the test sees exactly the values the
        // window passes on.
        w.onReport = [&](int kind, const std::string& from, const std::string& to, bool clear) {
            ordered.push_back({kind, from, to, clear});
        };
        w.EdtOd.text = c.od;
        w.EdtDo.text = c.dO;
        // Cleared after activation, so only messages raised by this click are counted.
        b.op.shown.clear();
        // The button is a pointer to member, invoked on w inside the bench's click.
        b.click([&](App&) { (w.*c.button)(); });
        if (c.ordered) {
            EXPECT_EQ(ordered, std::vector<Ordered>{*c.ordered});
            EXPECT_TRUE(b.op.shown.empty());
        } else {
            EXPECT_TRUE(ordered.empty());
            // ASSERT rather than EXPECT, so the [0] reads below never index an empty list.
            ASSERT_EQ(b.op.shown.size(), 1u);
            EXPECT_EQ(b.op.shown[0].title, "Greska");
            EXPECT_EQ(b.op.shown[0].text, c.message);
            EXPECT_EQ(b.op.shown[0].buttons, (std::vector<std::string>{"U redu", "Otkaz"}));
        }
        EXPECT_EQ(w.EdtOd.text, c.odAfter);
        EXPECT_EQ(w.EdtDo.text, c.doAfter);
    }
}

// Opening the window with no operator logged in writes a frame with byte 7 0x01 first. Then comes
// the report frame chosen in the modal (byte 7 0x08, byte 9 3). Both pending flags are set
// afterwards.
TEST(ReportsWindow, OpeningLogsInOnceAndAReportIsSentPending) {
    Bench b;
    b.writeWorkingConfig("", 4);
    b.activate();
    App& a = b.app();
    b.serial.written.clear();
    // Runs while the window is shown modally and acts as the user: range 1..16, then the article
    // button.
    b.view.onModal = [&](WindowId id) {
        ASSERT_EQ(id, WindowId::Reports);
        a.frmIzvestaji.EdtOd.text = "1";
        a.frmIzvestaji.EdtDo.text = "16";
        a.frmIzvestaji.BtnArtikliFlashClick();
    };
    a.Form1.BtnStart1Click();
    b.click([](App& x) { x.Form1.BtnIzvestajiClick(); });
    // Fixes the count before bytes of both frames are indexed.
    ASSERT_EQ(b.serial.written.size(), 2u);
    EXPECT_EQ(b.serial.written[0][7], 0x01) << "the operator login first";
    EXPECT_EQ(b.serial.written[1][7], 0x08);
    EXPECT_EQ(b.serial.written[1][9], 3);
    EXPECT_EQ(a.reports.ReportPending, 1);
    EXPECT_EQ(a.reports.ClearTotalsPending, 1);

    // Logged in: the next opening sends no login.
    a.printer.OperatorLoggedIn = 1;
    b.serial.written.clear();
    b.view.onModal = nullptr;
    b.click([](App& x) { x.Form1.BtnIzvestajiClick(); });
    EXPECT_TRUE(b.serial.written.empty());
}

}  // namespace kestora::test
