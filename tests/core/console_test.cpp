// The headless console: what each command does to the windows' controls,
// with the windows' rules, and the "?" answer of a command that cannot be
// carried out.
#include <gtest/gtest.h>

#include "fakes.h"

namespace kestora::test {

TEST(Console, CommandsFollowTheWindowsRules) {
    Bench b;
    b.writeWorkingConfig("", 4);
    b.activate();
    App& a = b.app();
    Console& c = a.console;
    struct Case {
        const char* what;
        std::function<void()> before;
        std::string line;
        std::string printed;  // "?" alone: any refusal of this line
    };
    // The rows share one app and console and run in order, so later rows see the stop click, the
    // report window made to show and the first close; the blanks row expects its echo without the
    // trailing blanks.
    const Case cases[] = {
        {"unknown verb", nullptr, "dance BtnStart", "? dance BtnStart: nepoznata komanda\n"},
        {"a verb alone, blanks after it", nullptr, "click   ", "? click: nepoznata komanda\n"},
        {"a control nobody has", nullptr, "click BtnNista", "?"},
        {"a hidden button", nullptr, "click BtnStart", "?"},  // running: Start is hidden
        {"a disabled button", nullptr, "click BitBtn1", "?"},
        {"a window that is not up", [&] { a.Form1.BtnStart1Click(); }, "click BtnDnevni", "?"},
        {"an edit box of a window that is not up", nullptr, "set EdtOd 5", "?"},
        {"the main window while another is up", [&] { a.frmIzvestaji.window.showing = true; }, "click BtnKonfig", "?"},
        {"a window's edit box", nullptr, "set EdtOd  7 ", ""},
        {"closing a window that is up", nullptr, "close TfrmIzvestaji", ""},
        {"closing it again", nullptr, "close TfrmIzvestaji", "?"},
        {"a window that does not exist", nullptr, "show TNista", "?"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.before) k.before();
        const std::string out = c.execute(k.line);
        // For a refusal only the prefix "? <line>: " is checked, leaving the reason free; rfind at
        // position 0 tests for that prefix.
        if (k.printed == "?") EXPECT_EQ(out.rfind("? " + k.line + ": ", 0), 0u) << out;
        else EXPECT_EQ(out, k.printed);
    }
    // set takes everything after the single blank that follows the control's name, so "set EdtOd
    // 7 " stores " 7 ".
    EXPECT_EQ(a.frmIzvestaji.EdtOd.text, " 7 ") << "the rest of the line, as typed";
    EXPECT_FALSE(a.frmIzvestaji.window.showing);
    EXPECT_EQ(b.view.closed.back(), WindowId::Reports);
}

TEST(Console, ClickPressesSetFillsShowLists) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    App& a = b.app();
    // BitBtn1 is the main window's articles button and the configuration
    // window's OK: the window that is up takes it.
    b.view.onModal = [&](WindowId id) {
        // This runs while the configuration window is modal, so console commands here reach
        // FrmKonf's controls.
        ASSERT_EQ(id, WindowId::Konfig);
        EXPECT_EQ(a.console.execute("set CBModel orvo tavor"), "");
        // The match ignores case and the index is zero-based: Orvo Tavor, model 4, is item 3.
        EXPECT_EQ(a.FrmKonf.CBModel.itemIndex, 3);
        EXPECT_EQ(a.console.execute("set CBModel Nista").rfind("? set CBModel Nista: ", 0), 0u);
        EXPECT_EQ(a.console.execute("click BitBtn2"), "");  // OTKAZ
    };
    // BtnStart1 carries the caption "Stop"; pressing it leaves Running at 0, so Start shows again
    // in the listing below.
    EXPECT_EQ(a.console.execute("click BtnStart1"), "");
    EXPECT_EQ(a.Form1.Running, 0);
    EXPECT_EQ(a.console.execute("click BtnKonfig"), "");
    EXPECT_EQ(b.view.modals, std::vector<WindowId>{WindowId::Konfig});
    // Each control is listed with its name, enabled state, visibility, quoted caption and quoted
    // text, and the listing ends with a line holding a single dot.
    EXPECT_EQ(a.console.execute("show TForm1"),
              "BtnStart enabled visible \"Start\" \"\"\n"
              "BtnStart1 enabled hidden \"Stop\" \"\"\n"
              "BitBtn1 enabled visible \"Azuriranje\" \"\"\n"
              "BtnIzvestaji enabled hidden \"Izvestaji\" \"\"\n"
              "BtnKonfig enabled visible \"Konfiguracija\" \"\"\n"
              "BitBtn2 enabled hidden \"&Pomoc\" \"\"\n"
              "Labela enabled visible \"\" \"\"\n"
              ".\n");
    const std::string konf = a.console.execute("show TFrmKonf");
    EXPECT_NE(konf.find("rbCOM enabled visible \"COM PORT\" \"1\"\n"), std::string::npos) << konf;
    EXPECT_NE(konf.find("CBModel enabled visible \"\" \"Orvo Tavor\"\n"), std::string::npos) << konf;
}

}  // namespace kestora::test
