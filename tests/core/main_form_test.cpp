/*
 * Drives the main window of the bridge through a Bench of fake serial, TCP, clock, operator and
 * view, checking what activation, Start, Stop, the buttons and closing do to controls, link and
 * files. Each test writes a configuration (optionally with extra keys and a model number), calls
 * activate, then sends events through click, which runs a handler and turns a thrown PlatformError
 * into an error box. The fake operator records every box shown and hands out queued answers.
 * Activation ends with Start when the link opens, so tests that need a stopped form click
 * BtnStart1Click first. SenderProbe reads the sender's sequence, receive buffer and service frame.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sender_probe.h"
#include "fakes.h"
#include "link/frame.h"

namespace kestora::test {

// Fixture with a fresh Bench per test; tests that loop over cases build their own Bench for each
// case so no state leaks between them.
struct MainFormTest : ::testing::Test {
    Bench b;
    App& app() { return b.app(); }
    MainForm& form() { return b.app().Form1; }
    KonfigForm& konf() { return b.app().FrmKonf; }
    // Precondition: at least one box has been shown, since back() on an empty vector is undefined.
    const Shown& last() const { return b.op.shown.back(); }
    // Creates the file, or truncates it, and writes one byte so that it is not empty.
    void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }
};

// With no configuration file, every control must show the built-in value and the link is opened
// from it.
TEST_F(MainFormTest, WithoutConfigurationTheControlsHoldTheBuiltInRecord) {
    b.activate();
    // The built-in folders all sit under the home directory, so the expected paths are built from
    // HOME rather than fixed.
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(konf().EdtTraceBon.text, home + "/Ulex/Bon");
    EXPECT_EQ(konf().EdtTraceToCam.text, home + "/Ulex/UKasu");
    EXPECT_EQ(konf().EdtTraceFromCam.text, home + "/Ulex/IzKase");
    EXPECT_EQ(konf().EdtTraceArh.text, home + "/Ulex/Arhiva");
    EXPECT_EQ(konf().EdtDuzina.text, "33");
    // itemIndex is an int while items is indexed by size_t, hence the cast; the selected entry,
    // not just the index, is compared.
    EXPECT_EQ(konf().CBPort.items[static_cast<std::size_t>(konf().CBPort.itemIndex)], "COM2");
    EXPECT_EQ(konf().CBModel.items[static_cast<std::size_t>(konf().CBModel.itemIndex)], "Orvo Tavor");
    EXPECT_EQ(konf().EdtBroj.text, "000000");
    EXPECT_TRUE(konf().rbCOM.checked);
    EXPECT_FALSE(konf().rbIP.checked);
    EXPECT_EQ(konf().edtIP.text, "0.0.0.0");
    EXPECT_FALSE(konf().cbZaokruzi.checked);
    EXPECT_FALSE(konf().cbTray.checked);
    EXPECT_EQ(konf().CBIsprazniBonFolder.itemIndex, 2);
    EXPECT_EQ(form().Model, 4);
    EXPECT_EQ(form().NameLength, 33);
    EXPECT_EQ(app().link.ComPortName, "COM2");
    // The built-in port name COM2 is opened as the device /dev/ttyS1, so the form's port name and
    // the device actually opened are both checked.
    EXPECT_EQ(b.serial.opens.at(0), "/dev/ttyS1");
}

// State set before activate stands for leftovers from an earlier run; activation must clear each
// of them and seed the frame sequence from the random source.
TEST_F(MainFormTest, ActivationResetsStateSeedsSequenceAndSetsCaptions) {
    b.writeWorkingConfig();
    // The fake random source returns 49, and the sequence must start at exactly that value, seeded
    // once.
    b.random.value = 49;
    app().receipt.ReceiptActive = app().commandFiles.CmdFileActive = true;
    app().receipt.Step = 1;
    // A byte left in the receive buffer must be dropped, so RxLength reads 0 after activation.
    SenderProbe::rx(app().sender).append(0xAA);
    b.activate();
    EXPECT_EQ(b.random.seeded, 1);
    EXPECT_EQ(SenderProbe::FrameSeq(app().sender), 49u);
    EXPECT_EQ(app().receipt.ReceiptActive, 0);
    EXPECT_EQ(app().receipt.Step, 0);
    EXPECT_EQ(app().commandFiles.CmdFileActive, 0);
    EXPECT_EQ(SenderProbe::rx(app().sender).RxLength, 0);
    EXPECT_EQ(form().window.caption, "Kestora v3.5.3");
    EXPECT_EQ(app().uputstvo.window.caption, "Kestora v3.5.3");
    EXPECT_EQ(konf().window.caption, "Podesavanje parametara");
    EXPECT_EQ(app().frmArt.window.caption, "Artikli");
    EXPECT_EQ(app().frmArt.BtnKEmpty.caption, "Isprazni kasu");
    EXPECT_EQ(app().frmIzvestaji.BtnOperateri.caption, "IZVESTAJ PO KASIRIMA");
    EXPECT_EQ(form().Running, 1);  // activation ends with Start
    EXPECT_TRUE(form().Timer.enabled());
}

// Every key is out of range or not a number; each control keeps its built-in value and no box
// reports the bad keys.
TEST_F(MainFormTest, OutOfRangeAndBrokenValuesLeaveTheBuiltInState) {
    b.writeConfig("[Konfiguracija]\nPort=9\nModel=7\nDuzina=x\nKonekcija=5\nTray=2\nIsprazniBonFolder=0\nZaokruzi=3\n");
    // The failing open makes activation show the instructions, which is the single box counted at
    // the end.
    b.serial.failOpen = true;
    b.activate();
    EXPECT_EQ(app().link.ComPortName, "COM1");
    EXPECT_EQ(konf().CBPort.itemIndex, 1);
    EXPECT_EQ(konf().CBModel.itemIndex, 3);
    EXPECT_EQ(form().Model, 4);
    EXPECT_EQ(konf().EdtDuzina.text, "33");
    EXPECT_EQ(form().NameLength, 33);
    EXPECT_TRUE(konf().rbCOM.checked);
    EXPECT_FALSE(konf().cbTray.checked);
    EXPECT_EQ(konf().CBIsprazniBonFolder.itemIndex, 2);
    EXPECT_FALSE(konf().cbZaokruzi.checked);
    EXPECT_EQ(b.op.shown.size(), 1u);  // only the instructions: nothing was reported
}

// Model 2 refuses both the TCP connection and rounding, so loading them shows one "Greska" box for
// each and falls back to COM, with rounding unchecked and disabled; no TCP connect is ever tried.
TEST_F(MainFormTest, StoredChoicesTheModelRefusesAreRefusedAtLoad) {
    b.writeWorkingConfig("Konekcija=1\nZaokruzi=1\n", 2);
    b.activate();
    ASSERT_GE(b.op.shown.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b.op.shown[static_cast<std::size_t>(i)].title, "Greska");
        EXPECT_EQ(b.op.shown[static_cast<std::size_t>(i)].text, kNotSupportedText);
    }
    EXPECT_TRUE(konf().rbCOM.checked);
    EXPECT_FALSE(konf().cbZaokruzi.checked);
    EXPECT_FALSE(konf().cbZaokruzi.enabled);
    EXPECT_TRUE(b.tcp.connects.empty());
}

// On model 1 the same rounding key is accepted: the box stays checked and enabled, and nothing is
// shown.
TEST_F(MainFormTest, RoundingOnModelOneLoadsCheckedAndEnabled) {
    b.writeWorkingConfig("Zaokruzi=1\n", 1);
    b.activate();
    EXPECT_TRUE(konf().cbZaokruzi.checked);
    EXPECT_TRUE(konf().cbZaokruzi.enabled);
    EXPECT_TRUE(b.op.shown.empty());
}

// Every way the link can fail at activation shows the instructions and skips Start. The buttons
// are disabled only when the open call or the TCP connect itself fails; a port that opens but then
// reports closed leaves them enabled.
TEST_F(MainFormTest, LinkFailuresAtActivationShowTheInstructions) {
    struct Case { bool failOpen, reportsClosed, tcp, failConnect, buttonsDisabled; };
    const Case cases[] = {
        {true, false, false, false, true},   // the open call fails
        {false, true, false, false, false},  // opened, but not open afterwards
        {false, false, true, true, true},    // no TCP connection
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.writeWorkingConfig(c.tcp ? "Konekcija=1\nIP=192.0.2.1:4001\n" : "", c.tcp ? 4 : 1);
        bench.serial.failOpen = c.failOpen;
        bench.serial.reportsClosed = c.reportsClosed;
        bench.tcp.failConnect = c.failConnect;
        bench.activate();
        MainForm& f = bench.app().Form1;
        ASSERT_EQ(bench.op.shown.size(), 1u);
        EXPECT_EQ(bench.op.shown[0].kind, "instructions");
        EXPECT_EQ(bench.op.shown[0].title, "Kestora v3.5.3");
        EXPECT_EQ(f.BtnStart.enabled, !c.buttonsDisabled);
        EXPECT_EQ(f.BitBtn1.enabled, !c.buttonsDisabled);
        EXPECT_EQ(f.BtnIzvestaji.enabled, !c.buttonsDisabled);
        EXPECT_EQ(f.Running, 0);  // no Start
        if (c.tcp) {
            // The address is used as written, host with its port, with "/3000" appended by the
            // fake to record the value passed with it.
            EXPECT_EQ(bench.tcp.connects.at(0), "192.0.2.1:4001/3000");
        }
    }
}

// A failed open is enough to reach the instructions box; its text must match line for line,
// including the empty line between the two blocks.
TEST_F(MainFormTest, InstructionsTextIsTheSevenLines) {
    b.serial.failOpen = true;
    b.activate();
    EXPECT_EQ(last().text,
              "KORACI PRE PRVOG POKRETANJA PROGRAMA \"KESTORA\":\n"
              "1.    Pritisnite komandno dugme KONFIGURACIJA\n"
              "2.    Izvrsite konfiguraciju programa (COM port, Model kase, Broj kase...)\n"
              "\n"
              "KORACI PRE SVAKOG POKRETANJA PROGRAMA \"KESTORA\":\n"
              "1.   Fiskalna kasa mora biti povezana sa racunarom i ukljucena.\n"
              "2.   Fiskalna kasa mora biti prebacena u odgovarajuci rezim rada.\n");
}

// Only model 4 shows the reports and sync buttons; there the configuration button moves down from
// 131 to 180 and the reports button takes its place at 131.
TEST_F(MainFormTest, ButtonsArePlacedByModel) {
    for (int model = 1; model <= 5; ++model) {
        Bench bench;
        bench.writeWorkingConfig("", model);
        bench.activate();
        MainForm& f = bench.app().Form1;
        SCOPED_TRACE(model);
        EXPECT_EQ(f.BtnIzvestaji.visible, model == 4);
        EXPECT_EQ(bench.app().frmArt.BtnSync.visible, model == 4);
        EXPECT_EQ(f.BtnKonfig.top, model == 4 ? 180 : 131);
        if (model == 4) {
            EXPECT_EQ(f.BtnIzvestaji.top, 131);
        }
    }
}

// Each case stops the running form, spoils one setting or folder, then presses Start. Start must
// refuse with a two-button box and leave the form fully stopped: no Running, Start visible, Stop
// hidden, timer off.
TEST_F(MainFormTest, StartChecksSettingsAndFolders) {
    struct Case { const char* what; std::function<void(Bench&)> spoil; const char* title; const char* text; };
    const Case cases[] = {
        {"empty folder box", [](Bench& x) { x.app().FrmKonf.EdtTraceToCam.text.clear(); }, "Greska !!!", "Podesite sve parametre!!!"},
        {"empty IBFM", [](Bench& x) { x.app().FrmKonf.EdtBroj.text.clear(); }, "Greska !!!", "Podesite sve parametre!!!"},
        {"missing archive", [](Bench& x) { std::filesystem::remove(x.folder("Arhiva")); }, "Greska !!!", "Nisu nadjeni svi potrebni direktorijumi!!!"},
        {"length not whole", [](Bench& x) { x.app().FrmKonf.EdtDuzina.text = "3x"; }, "Greska !!!", kLengthNotWholeText},
        {"port fails", [](Bench& x) { x.serial.failOpen = true; }, "GRESKA", "Problem u otvaranju porta."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.writeWorkingConfig();
        bench.activate();
        // Stop comes before the spoil so that, in the port case, it is Start's reopening that
        // meets failOpen, not activation.
        bench.click([](App& a) { a.Form1.BtnStart1Click(); });
        c.spoil(bench);
        bench.click([](App& a) { a.Form1.BtnStartClick(); });
        MainForm& f = bench.app().Form1;
        ASSERT_FALSE(bench.op.shown.empty());
        EXPECT_EQ(bench.op.shown.back().title, c.title);
        EXPECT_EQ(bench.op.shown.back().text, c.text);
        EXPECT_EQ(bench.op.shown.back().buttons, (std::vector<std::string>{"U redu", "Otkaz"}));
        EXPECT_EQ(f.Running, 0);
        EXPECT_TRUE(f.BtnStart.visible);
        EXPECT_FALSE(f.BtnStart1.visible);
        EXPECT_FALSE(f.Timer.enabled());
    }
}

// Running locks the article, configuration and reports buttons and keeps the port open; Stop
// unlocks them, closes the port and forgets the receipt file name.
TEST_F(MainFormTest, RunningAndStoppedStates) {
    b.writeWorkingConfig();
    b.activate();
    EXPECT_EQ(form().Running, 1);
    EXPECT_FALSE(form().BtnStart.visible);
    EXPECT_TRUE(form().BtnStart1.visible);
    EXPECT_FALSE(form().BitBtn1.enabled);
    EXPECT_FALSE(form().BtnKonfig.enabled);
    EXPECT_FALSE(form().BtnIzvestaji.enabled);
    EXPECT_TRUE(form().Timer.enabled());
    EXPECT_TRUE(b.serial.isOpen());

    app().receipt.BonFileName = "00017.bon";
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    EXPECT_EQ(form().Running, 0);
    EXPECT_TRUE(form().BtnStart.visible);
    EXPECT_FALSE(form().BtnStart1.visible);
    EXPECT_TRUE(form().BitBtn1.enabled && form().BtnKonfig.enabled && form().BtnIzvestaji.enabled);
    EXPECT_FALSE(form().Timer.enabled());
    EXPECT_FALSE(b.serial.isOpen());
    EXPECT_TRUE(app().receipt.BonFileName.empty());

    // Start again reopens the port; a click on Start while running stops
    // without touching the link.
    b.click([](App& a) { a.Form1.BtnStartClick(); });
    EXPECT_EQ(form().Running, 1);
    EXPECT_TRUE(b.serial.isOpen());
    b.click([](App& a) { a.Form1.BtnStartClick(); });
    EXPECT_EQ(form().Running, 0);
    EXPECT_TRUE(b.serial.isOpen());
    EXPECT_FALSE(form().Timer.enabled());
}

// IsprazniBonFolder picks what Start does with files left in the receipt folder: 1 keeps them, 2
// deletes them, 3 asks first. Answer 1 is "Da" and answer 2 is "Ne". An empty folder asks nothing,
// subfolders are never removed, and Start completes whatever is chosen.
TEST_F(MainFormTest, ReceiptFolderOptions) {
    struct Case { int option; std::deque<int> answers; bool files; bool asked; bool deleted; };
    const Case cases[] = {
        {1, {}, true, false, false},   // "NE"
        {2, {}, true, false, true},    // "DA"
        {3, {1}, true, true, true},    // "DA, SA UPOZORENJEM", "Da"
        {3, {2}, true, true, false},   // "Ne"
        {3, {}, false, false, false},  // empty folder: nothing asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Bench bench;
        bench.writeWorkingConfig("IsprazniBonFolder=" + std::to_string(c.option) + "\n");
        if (c.files) {
            // A subfolder plus a receipt file and a file of another kind, so the test shows that
            // deletion takes every file but leaves directories in place.
            std::filesystem::create_directories(bench.folder("Bon") / "sub");
            std::ofstream(bench.folder("Bon") / "00017.bon") << "x";
            std::ofstream(bench.folder("Bon") / "notes.txt") << "x";
        }
        bench.op.answers = c.answers;
        bench.activate();
        const bool asked = !bench.op.shown.empty();
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(bench.op.shown[0].kind, "yesno");
            EXPECT_EQ(bench.op.shown[0].title, "Potvrda!");
            EXPECT_EQ(bench.op.shown[0].text,
                      "U folderu za racune pronadjene su datoteke sa racunima. Da li zelite da obrisete ove datoteke?");
            EXPECT_EQ(bench.op.shown[0].buttons, (std::vector<std::string>{"Da", "Ne"}));
        }
        if (c.files) {
            EXPECT_EQ(std::filesystem::exists(bench.folder("Bon") / "00017.bon"), !c.deleted);
            EXPECT_EQ(std::filesystem::exists(bench.folder("Bon") / "notes.txt"), !c.deleted);
        }
        if (c.files) {
            EXPECT_TRUE(std::filesystem::is_directory(bench.folder("Bon") / "sub"));
        }
        EXPECT_EQ(bench.app().Form1.Running, 1);  // Start goes on in every case
    }
}

// On model 4, Start does not enable the folder timer; it sends a status request at once, arms the
// sender's watchdog and marks the sender as waiting on the service frame, with the receipt at Step
// 1.
TEST_F(MainFormTest, PrinterStartsWithStatusRequestInsteadOfTheFolderTimer) {
    b.writeWorkingConfig("", 4);
    // The fake random value 7 seeds the sequence and appears as the seventh byte of the expected
    // frame.
    b.random.value = 7;
    b.activate();
    EXPECT_EQ(form().Running, 1);
    EXPECT_FALSE(form().Timer.enabled());
    EXPECT_TRUE(app().sender.watchdog().enabled());
    EXPECT_EQ(SenderProbe::ServiceWaiting(app().sender), 1);
    EXPECT_EQ(app().receipt.Step, 1);
    ASSERT_EQ(b.serial.written.size(), 1u);
    // The two check bytes are the 8-bit sum and the XOR of every byte before them; the 0x00
    // changes neither. Worked: 0xAA+0x04+0x01+0x12+0x34+0x56+0x07+0x0D = 351, which keeps 0x5F in
    // a byte.
    EXPECT_EQ(b.serial.written[0], (Bytes{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x07, 0x0D, 0x00,
                                          static_cast<std::uint8_t>(0xAA + 0x04 + 0x01 + 0x12 + 0x34 + 0x56 + 0x07 + 0x0D),
                                          static_cast<std::uint8_t>(0xAA ^ 0x04 ^ 0x01 ^ 0x12 ^ 0x34 ^ 0x56 ^ 0x07 ^ 0x0D),
                                          0x0D}));
    // The stored length counts all twelve bytes written, check bytes and trailing 0x0D included.
    EXPECT_EQ(StoredFrameLength(SenderProbe::ServiceFrame(app().sender)), 12);
}

// Over TCP, Start drops the connection made at activation, pauses 1000 ms and connects again; the
// serial port is never opened.
TEST_F(MainFormTest, TcpStartReconnectsAfterAPause) {
    b.writeWorkingConfig("Konekcija=1\nIP= printer.local \n", 4);
    b.activate();
    EXPECT_EQ(b.tcp.connects.size(), 2u);  // activation, then Start
    EXPECT_EQ(b.tcp.disconnects, 1);
    EXPECT_EQ(b.clock.pauses, std::vector<int>{1000});
    // Spaces around the configured host are dropped, and with no port given, 1024 is used.
    EXPECT_EQ(b.tcp.connects[1], "printer.local:1024/3000");
    EXPECT_EQ(b.tcp.written.size(), 1u);  // the status request goes over TCP
    EXPECT_TRUE(b.serial.opens.empty());

    // A failing reconnect on a later Start shows the cable message and leaves the form stopped.
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    b.tcp.failConnect = true;
    b.click([](App& a) { a.Form1.BtnStartClick(); });
    EXPECT_EQ(last().title, "GRESKA");
    EXPECT_EQ(last().text, "Problem u uspostavljanju konekcije! Proverite kablove");
    EXPECT_EQ(form().Running, 0);
}

// The articles button checks the settings first: an empty IBFM shows a box and opens no window.
TEST_F(MainFormTest, ArticlesButton) {
    b.writeWorkingConfig();
    b.activate();
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    konf().EdtBroj.text.clear();
    b.click([](App& a) { a.Form1.BitBtn1Click(); });
    EXPECT_EQ(last().title, "Greska !!!");
    EXPECT_EQ(last().text, "Podesite parametre!!!");
    EXPECT_TRUE(b.view.modals.empty());

    // With valid settings, the open receipt is dropped and ArtAbort is cleared before the modal
    // opens, and the port is open while it runs; ArtAbort reads 1 again once the modal returns.
    konf().EdtBroj.text = "123456";
    app().receipt.ReceiptActive = 1;
    app().frmArt.ArtAbort = 1;
    b.view.onModal = [this](WindowId id) {
        EXPECT_EQ(id, WindowId::Articles);
        EXPECT_EQ(app().frmArt.ArtAbort, 0);
        EXPECT_TRUE(b.serial.isOpen());
        app().frmArt.BtnPromeniClick();
    };
    b.click([](App& a) { a.Form1.BitBtn1Click(); });
    EXPECT_EQ(b.view.modals.size(), 1u);
    EXPECT_EQ(app().receipt.ReceiptActive, 0);
    EXPECT_EQ(app().frmArt.ArtAbort, 1);
}

// Stop, Start, Stop leaves the form stopped; the port is then opened by hand so the test can see
// the configuration button close it before its modal opens and keep it closed afterwards.
TEST_F(MainFormTest, ConfigurationButtonClosesThePortFirst) {
    b.writeWorkingConfig();
    b.activate();
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    b.click([](App& a) { a.Form1.BtnStartClick(); });
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    b.serial.open("/dev/ttyS0");
    b.view.onModal = [this](WindowId id) {
        EXPECT_EQ(id, WindowId::Konfig);
        EXPECT_FALSE(b.serial.isOpen());
        app().FrmKonf.BitBtn2Click();
    };
    b.click([](App& a) { a.Form1.BtnKonfigClick(); });
    EXPECT_EQ(b.view.modals, std::vector<WindowId>{WindowId::Konfig});
    EXPECT_FALSE(b.serial.isOpen());  // closed until Start
}

// The reports button connects before opening its window: a failed connect shows the cable message
// and no window, and a later successful connect opens the reports window on a live connection.
TEST_F(MainFormTest, ReportsButtonOpensTheLinkFirst) {
    b.writeWorkingConfig("Konekcija=1\nIP=127.0.0.1\n", 4);
    b.activate();
    b.click([](App& a) { a.Form1.BtnStart1Click(); });
    b.tcp.disconnect();
    b.tcp.failConnect = true;
    b.click([](App& a) { a.Form1.BtnIzvestajiClick(); });
    EXPECT_EQ(last().text, "Problem u uspostavljanju konekcije! Proverite kablove");
    EXPECT_TRUE(b.view.modals.empty());
    b.tcp.failConnect = false;
    b.click([](App& a) { a.Form1.BtnIzvestajiClick(); });
    EXPECT_EQ(b.view.modals, std::vector<WindowId>{WindowId::Reports});
    EXPECT_TRUE(b.tcp.connected());
}

// On model 5, closing asks whether to leave the printer mode; answer 1 sends one frame whose
// second byte is 0x05, answer 2 sends nothing. Other models neither ask nor send, and every case
// quits exactly once.
TEST_F(MainFormTest, ClosingOnModelFiveOffersToLeaveThePrinterMode) {
    struct Case { int model; std::deque<int> answers; bool asked; bool sent; };
    const Case cases[] = {{5, {1}, true, true}, {5, {2}, true, false}, {1, {}, false, false}};
    for (const Case& c : cases) {
        Bench bench;
        bench.writeWorkingConfig("", c.model);
        bench.activate();
        bench.serial.written.clear();
        bench.op.answers = c.answers;
        bench.click([](App& a) { a.Form1.Zatvori1Click(); });
        EXPECT_EQ(!bench.op.shown.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(bench.op.shown[0].title, "Potvrda!");
            EXPECT_EQ(bench.op.shown[0].text, "Da li zelite da izadjete iz rezima fiskalnog stampaca?");
        }
        EXPECT_EQ(bench.serial.written.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(bench.serial.written[0][1], 0x05);
        }
        EXPECT_EQ(bench.view.quits, 1);
    }
}

// With the port closed, the leave-printer-mode frame fails to go out: no error box is shown, the
// link is marked Lost and the form still quits. A second close is ignored, and closing over TCP
// disconnects.
TEST_F(MainFormTest, ClosingDisconnectsTcpAndSurvivesAWriteError) {
    b.writeWorkingConfig("", 5);
    b.activate();
    b.serial.close();  // the leave-printer-mode frame cannot be written
    b.op.answers = {1};
    b.click([](App& a) { a.Form1.FormClose(); });
    EXPECT_NE(b.op.shown.back().kind, "error") << "a frame not sent is the lost link's, not an error box";
    EXPECT_EQ(b.app().link.state(), DeviceLink::State::Lost);
    EXPECT_EQ(b.view.quits, 1);
    b.click([](App& a) { a.Form1.FormClose(); });  // a second close does nothing
    EXPECT_EQ(b.view.quits, 1);

    Bench tcp;
    tcp.writeWorkingConfig("Konekcija=1\nIP=127.0.0.1\n", 4);
    tcp.activate();
    tcp.click([](App& a) { a.Form1.FormClose(); });
    EXPECT_FALSE(tcp.tcp.connected());
}

// With Tray=1, minimising hides the window behind a tray icon and restoring brings it back,
// counted by the view.
TEST_F(MainFormTest, TrayOption) {
    b.writeWorkingConfig("Tray=1\n");
    b.activate();
    EXPECT_EQ(form().minimizeHandler, MinimizeHandler::ToTray);
    b.click([](App& a) { a.Form1.Minimize(); });
    EXPECT_TRUE(form().trayIconShown);
    EXPECT_FALSE(form().window.showing);
    b.click([](App& a) { a.Form1.Vratiti1Click(); });
    EXPECT_FALSE(form().trayIconShown);
    EXPECT_TRUE(form().window.showing);
    EXPECT_EQ(b.view.restores, 1);

    // Where no notification area exists, minimising stays ordinary.
    b.view.trayAvailable = false;
    b.click([](App& a) { a.Form1.Minimize(); });
    EXPECT_FALSE(form().trayIconShown);
    EXPECT_TRUE(form().window.showing);

    // Clearing the checkbox and calling Podesi switches back to ordinary minimising, even where a
    // notification area is available again.
    konf().cbTray.checked = false;
    form().Podesi();
    EXPECT_EQ(form().minimizeHandler, MinimizeHandler::Normalni);
    b.view.trayAvailable = true;
    b.click([](App& a) { a.Form1.Minimize(); });
    EXPECT_FALSE(form().trayIconShown);
}

// A PlatformError thrown inside a handler ends that handler with an error box carrying the
// exception's text.
TEST_F(MainFormTest, PlatformErrorsEndTheHandlerWithAMessage) {
    b.writeWorkingConfig();
    b.activate();
    b.click([](App&) { throw PlatformError("Port nije otvoren."); });
    EXPECT_EQ(last().kind, "error");
    EXPECT_EQ(last().text, "Port nije otvoren.");
}

// During a pause inside a handler, a timer tick that arrives through deferrableEntry is held until
// the handler has finished: it runs after the write that follows the pause.
TEST_F(MainFormTest, TicksAndBytesDuringAPauseWaitForItsEnd) {
    b.writeWorkingConfig();
    b.activate();
    std::vector<std::string> order;
    b.clock.pauses.clear();
    FakeClock& clock = b.clock;
    // This clock's pause simulates a tick arriving mid-pause, then records that the pause is over.
    struct PausingClock : Clock {
        App* app;
        std::vector<std::string>* order;
        LocalDateTime now() override { return {}; }
        void pause(int) override {
            app->deferrableEntry([this] { order->push_back("tick"); });
            order->push_back("pause over");
        }
    } pausing;
    pausing.app = &app();
    pausing.order = &order;
    app().ports.clock = &pausing;
    b.click([&order](App& a) {
        a.pause(300);
        order.push_back("write");
    });
    // The pointer goes back to the Bench's clock before the local pausing clock goes out of scope,
    // so no later use of the ports reaches a destroyed object.
    app().ports.clock = &clock;
    EXPECT_EQ(order, (std::vector<std::string>{"pause over", "write", "tick"}));
}

}  // namespace kestora::test
