/*
 * Qt windows that mirror the core's windows. Every widget sits at a fixed geometry and is tied to
 * its core control through Binder with a click callback, and user actions enter the core through
 * app.entry. CoreDialog turns the window system's close requests into core handlers, so only the
 * core closes those windows. TDialog and TUputstvo run modally through Modals, each with a
 * cautious close that is used when the program ends.
 */
#include "windows.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

#include "modals.h"

namespace kestora::gui {

namespace {
// The parent takes ownership through Qt's parent-child rule, so each placed widget is deleted with
// its window.
template <class W>
W* place(QWidget* parent, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}
}  // namespace

// Escape and the close box do not close the dialog here. They run onCloseRequest through the core,
// and when it is unset nothing happens.
void CoreDialog::reject() {
    if (onCloseRequest) app.entry(onCloseRequest);
}

void CoreDialog::closeEvent(QCloseEvent* e) {
    // The event is ignored so the window stays open until the core closes it through
    // closeFromCore.
    e->ignore();
    reject();
}

void CoreDialog::closeCautiously() {
    // Prefers onCautiousClose and falls back to onCloseRequest. When neither is set, the dialog is
    // left as it is.
    if (const auto& answer = onCautiousClose ? onCautiousClose : onCloseRequest) app.entry(answer);
}

// ---------------------------------------------------------------- TForm1

TForm1::TForm1(App& app) : binder(app), app_(app) {
    setObjectName("TForm1");
    setFixedSize(app.Form1.window.width, app.Form1.window.height);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    MainForm& f = app.Form1;
    binder.window(f.window, this);
    binder.button(f.BtnStart, place<QPushButton>(central, 75, 34, 150, 41), [&f] { f.BtnStartClick(); });
    binder.button(f.BtnStart1, place<QPushButton>(central, 75, 34, 150, 41), [&f] { f.BtnStart1Click(); });
    binder.button(f.BitBtn1, place<QPushButton>(central, 75, 83, 150, 41), [&f] { f.BitBtn1Click(); });
    binder.button(f.BtnIzvestaji, place<QPushButton>(central, 75, 131, 150, 41), [&f] { f.BtnIzvestajiClick(); });
    binder.button(f.BtnKonfig, place<QPushButton>(central, 75, 180, 150, 41), [&f] { f.BtnKonfigClick(); });
    binder.button(f.BitBtn2, place<QPushButton>(central, 75, 229, 150, 41), [&f] { f.BitBtn2Click(); });
    binder.label(f.Labela, place<QLabel>(central, 10, 272, 280, 16));
    central->findChild<QLabel*>("Labela")->setAlignment(Qt::AlignCenter);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* vrati = PopupMenu1->addAction(qs(f.Vrati1.caption));
    vrati->setObjectName("Vrati1");
    QAction* zatvori = PopupMenu1->addAction(qs(f.Zatvori1.caption));
    zatvori->setObjectName("Zatvori1");
    // Tray menu actions reach the core through app.entry, like the buttons.
    connect(vrati, &QAction::triggered, this, [&app] { app.entry([&app] { app.Form1.Vratiti1Click(); }); });
    connect(zatvori, &QAction::triggered, this, [&app] { app.entry([&app] { app.Form1.Zatvori1Click(); }); });
    tray = new QSystemTrayIcon(this);
    tray->setContextMenu(PopupMenu1);
    connect(tray, &QSystemTrayIcon::activated, this, [&app](QSystemTrayIcon::ActivationReason r) {
        // Only a double click on the tray icon restores the window. Other activations are ignored.
        if (r == QSystemTrayIcon::DoubleClick) app.entry([&app] { app.Form1.Vratiti1Click(); });
    });
}

void TForm1::syncTray() {
    const MainForm& f = app_.Form1;
    if (f.trayIconFilled) {
        tray->setToolTip(MainForm::kTrayTip);
        // The icon is set only once. Without an application icon, the style's computer icon is
        // used.
        if (tray->icon().isNull()) tray->setIcon(QApplication::windowIcon().isNull()
                                                     ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                     : QApplication::windowIcon());
    }
    // The icon stays hidden when the platform has no system tray, even if the core asks to show
    // it.
    tray->setVisible(f.trayIconShown && QSystemTrayIcon::isSystemTrayAvailable());
}

void TForm1::closeEvent(QCloseEvent* e) {
    // FormClose runs only if the core has not already closed, so a close the core started does not
    // run it twice. The event is always accepted.
    if (!app_.Form1.closed()) app_.entry([this] { app_.Form1.FormClose(); });
    e->accept();
}

void TForm1::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Only a state change that leaves the window minimized reaches the core, and it does so after
    // the base class has handled it.
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        app_.entry([this] { app_.Form1.Minimize(); });
}

// ---------------------------------------------------------------- TDialog

TDialog::TDialog(App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("TDialog");
    setFixedSize(app.Dialog.window.width, app.Dialog.window.height);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The title and read-only text take the window's inactive background, so they read as labels
    // rather than input fields.
    const QColor back = palette().color(QPalette::Inactive, QPalette::Window);
    Naslov = place<QLabel>(this, 8, 8, 370, 22);
    Naslov->setObjectName("Naslov");
    Naslov->setAlignment(Qt::AlignCenter);
    Naslov->setAutoFillBackground(true);
    QFont bold = Naslov->font();
    bold.setBold(true);
    Naslov->setFont(bold);
    tekst = place<QPlainTextEdit>(this, 8, 34, 370, 84);
    tekst->setObjectName("tekst");
    tekst->setReadOnly(true);
    QPalette pal = tekst->palette();
    pal.setColor(QPalette::Base, back);
    tekst->setPalette(pal);
    Naslov->setPalette(pal);
    OperatorDialog& d = app.Dialog;
    // The order here fixes the indexes that present uses: 0–1 for Confirm, 2–4 for Choice, 5 for
    // OkOnly.
    for (Control* c : {&d.Button1, &d.Button2, &d.BtnErrOk, &d.BtnErrStop, &d.BtnRepeat, &d.BtnOK}) {
        auto* b = new QPushButton(qs(c->caption), this);
        b->setObjectName(qs(c->name));
        // With autoDefault off, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        buttons.push_back(b);
    }
}

int TDialog::run(const DialogView& view) {
    present(view);
    // Cleared after present. A click sets 1..n, and a close from outside (done(0)) leaves it at 0.
    answer_ = 0;
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    // Computed before the modal loop, so the end-of-program close answers with the view shown.
    // Example: OkOnly with no own choice gives 1, and Confirm gives 2.
    const int cautious = cautiousAnswer(view);
    Modals::run(*this, [this, cautious] {
        answer_ = cautious;
        done(0);
    });
    return answer_;
}

int TDialog::cautiousAnswer(const DialogView& view) {
    if (view.cautious) return view.cautious;
    return view.set == ButtonSet::OkOnly ? 1 : 2;
}

void TDialog::present(const DialogView& view) {
    setWindowTitle(qs(view.title));
    Naslov->setText(qs(view.title));
    tekst->setPlainText(qs(view.text));
    std::vector<QPushButton*> shown;
    switch (view.set) {
        case ButtonSet::Confirm: shown = {buttons[0], buttons[1]}; break;
        case ButtonSet::Choice: shown = {buttons[2], buttons[3], buttons[4]}; break;
        case ButtonSet::OkOnly: shown = {buttons[5]}; break;
    }
    for (QPushButton* b : buttons) {
        b->hide();
        // Removes the clicked connections from earlier views, so a reused button cannot answer
        // with its old index as well.
        b->disconnect(this);
    }
    const int w = 110, gap = 10;
    // Example: three buttons need 3·110 + 2·10 = 350 px, centred in the dialog's width.
    const int total = static_cast<int>(shown.size()) * w + (static_cast<int>(shown.size()) - 1) * gap;
    int x = (width() - total) / 2;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QPushButton* b = shown[i];
        // view.buttons must hold at least as many captions as the set shows.
        b->setText(qs(view.buttons[i]));
        b->setGeometry(x, 128, w, 30);
        x += w + gap;
        b->show();
        // The index is 1-based within the shown set, so Choice's first button answers 1, not 3.
        const int index = static_cast<int>(i) + 1;
        connect(b, &QPushButton::clicked, this, [this, index] {
            answer_ = index;
            accept();
        });
    }
}

void TDialog::closeFromOutside() {
    // A hidden dialog is left as it is. done(0) leaves answer_ at 0 unless a click came first.
    if (isVisible()) done(0);
}

// ---------------------------------------------------------------- TfrmArt

TfrmArt::TfrmArt(App& app, QWidget* parent) : CoreDialog(app, parent) {
    setObjectName("TfrmArt");
    setFixedSize(760, 540);
    ArtForm& a = app.frmArt;
    binder.window(a.window, this);
    DBGrid1 = new ArticleGridView(app, this);
    DBGrid1->setGeometry(10, 10, 740, 370);
    DBGrid1->navigator(this)->setGeometry(10, 386, 300, 26);
    const std::vector<Control*> row1{&a.BtnPromeni, &a.BtnPonisti, &a.BtnWrite, &a.BtnKasaRead, &a.BtnKasaWrite};
    const std::vector<Control*> row2{&a.BtnKWriteAll, &a.BtnKEmpty, &a.BtnFileWrite, &a.BtnFileRead, &a.BtnSync};
    int x = 10;
    for (Control* c : row1) {
        // Five buttons per row, 140 px wide with a 148 px step. The fifth starts at 10 + 4·148 =
        // 602 and ends at 742, inside the 760 px window.
        binder.button(*c, place<QPushButton>(this, x, 420, 140, 32), a.clickOf(c));
        x += 148;
    }
    x = 10;
    for (Control* c : row2) {
        binder.button(*c, place<QPushButton>(this, x, 460, 140, 32), a.clickOf(c));
        x += 148;
    }
    binder.label(a.LblCount, place<QLabel>(this, 10, 504, 100, 24));
    binder.progress(a.ProgressBar1, place<QProgressBar>(this, 118, 504, 632, 24));
    // A close request ends the core form first, then tells the view port the window is gone.
    onCloseRequest = [&a, &app] {
        a.FormClose();
        app.ports.view->closeWindow(WindowId::Articles);
    };
}

void TfrmArt::sync() {
    binder.sync();
    DBGrid1->sync();
}

// ---------------------------------------------------------------- TFrmKonf

TFrmKonf::TFrmKonf(App& app, QWidget* parent) : CoreDialog(app, parent) {
    setObjectName("TFrmKonf");
    KonfigForm& k = app.FrmKonf;
    setFixedSize(k.window.width, k.window.height);
    // CustomizeWindowHint with only the title hint leaves a title bar without a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    binder.window(k.window, this);
    // Label at x 10 and edit at x 150. Only the short field passes a narrower width.
    const auto row = [&](Control& label, Edit& edit, int y, int w = 195) {
        binder.label(label, place<QLabel>(this, 10, y, 135, 24));
        binder.edit(edit, place<QLineEdit>(this, 150, y, w, 24));
    };
    row(k.LblTraceBon, k.EdtTraceBon, 10);
    row(k.LblTraceToCam, k.EdtTraceToCam, 40);
    row(k.LblTraceFromCam, k.EdtTraceFromCam, 70);
    row(k.LblTraceArh, k.EdtTraceArh, 100);
    row(k.LblDuzina, k.EdtDuzina, 130, 50);
    binder.label(k.LblModel, place<QLabel>(this, 10, 160, 135, 24));
    binder.combo(k.CBModel, place<QComboBox>(this, 150, 160, 195, 24), [&k](int i) { k.CBModelChange(i); });
    row(k.LblBroj, k.EdtBroj, 190);
    // The checked state is ignored. Each radio button runs its own handler.
    binder.check(k.rbCOM, place<QRadioButton>(this, 10, 222, 135, 24), [&k](bool) { k.rbCOMClick(); });
    binder.check(k.rbIP, place<QRadioButton>(this, 150, 222, 135, 24), [&k](bool) { k.rbIPClick(); });
    binder.label(k.LblPort, place<QLabel>(this, 10, 252, 135, 24));
    binder.combo(k.CBPort, place<QComboBox>(this, 150, 252, 195, 24), [&k](int i) { k.setItem(k.CBPort, i); });
    row(k.LblIP, k.edtIP, 282);
    binder.check(k.cbZaokruzi, place<QCheckBox>(this, 10, 312, 135, 24), [&k](bool on) { k.cbZaokruziClick(on); });
    binder.check(k.cbTray, place<QCheckBox>(this, 150, 312, 195, 24), [&k](bool on) { k.cbTrayClick(on); });
    binder.label(k.LblIsprazni, place<QLabel>(this, 10, 342, 135, 24));
    binder.combo(k.CBIsprazniBonFolder, place<QComboBox>(this, 150, 342, 195, 24),
                 [&k](int i) { k.setItem(k.CBIsprazniBonFolder, i); });
    binder.button(k.BitBtn1, place<QPushButton>(this, 80, 374, 90, 28), [&k] { k.BitBtn1Click(); });
    binder.button(k.BitBtn2, place<QPushButton>(this, 187, 374, 90, 28), [&k] { k.BitBtn2Click(); });
    // Because reject finds no handler, Escape does nothing to this window.
    onCloseRequest = nullptr;  // only OK and OTKAZ close it
    onCautiousClose = [&k] { k.BitBtn2Click(); };  // OTKAZ: nothing half-edited is saved
}

// ---------------------------------------------------------------- TfrmIzvestaji

TfrmIzvestaji::TfrmIzvestaji(App& app, QWidget* parent) : CoreDialog(app, parent) {
    setObjectName("TfrmIzvestaji");
    setFixedSize(320, 350);
    IzvestajiForm& r = app.frmIzvestaji;
    binder.window(r.window, this);
    binder.button(r.BtnDnevni, place<QPushButton>(this, 20, 12, 280, 32), [&r] { r.BtnDnevniClick(); });
    binder.button(r.BtnPresekStanja, place<QPushButton>(this, 20, 50, 280, 32), [&r] { r.BtnPresekStanjaClick(); });
    binder.label(r.LblOd, place<QLabel>(this, 20, 100, 30, 24));
    binder.edit(r.EdtOd, place<QLineEdit>(this, 50, 100, 100, 24));
    binder.label(r.LblDo, place<QLabel>(this, 165, 100, 30, 24));
    binder.edit(r.EdtDo, place<QLineEdit>(this, 200, 100, 100, 24));
    // Placed from y 136 in steps of 40, so the fifth ends at 296 + 32 = 328, inside the 350 px
    // window.
    const std::pair<Control*, std::function<void()>> lower[] = {
        {&r.BtnPeriodicni, [&r] { r.BtnPeriodicniClick(); }},
        {&r.BtnArtikliFlash, [&r] { r.BtnArtikliFlashClick(); }},
        {&r.BtnArtikliBezPon, [&r] { r.BtnArtikliBezPonClick(); }},
        {&r.BtnOdeljenja, [&r] { r.BtnOdeljenjaClick(); }},
        {&r.BtnOperateri, [&r] { r.BtnOperateriClick(); }},
    };
    int y = 136;
    for (const auto& [button, click] : lower) {
        binder.button(*button, place<QPushButton>(this, 20, y, 280, 32), click);
        y += 40;
    }
    // Unlike TfrmArt, no FormClose runs: the core window is only marked as not showing before the
    // view port closes it.
    onCloseRequest = [&r, &app] {
        r.window.showing = false;
        app.ports.view->closeWindow(WindowId::Reports);
    };
}

// ---------------------------------------------------------------- TUputstvo

TUputstvo::TUputstvo(App& app, QWidget* parent) : QDialog(parent) {
    setObjectName("TUputstvo");
    setFixedSize(520, 230);
    Memo1 = place<QPlainTextEdit>(this, 10, 10, 500, 170);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    auto* ok = place<QPushButton>(this, 215, 190, 90, 30);
    ok->setObjectName("Button1");
    ok->setText(qs(app.uputstvo.Button1.caption));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QStringList text;
    // The text is filled once at construction from Uputstvo::lines.
    for (const auto& l : Uputstvo::lines()) text << qs(l);
    Memo1->setPlainText(text.join('\n'));
}

void TUputstvo::run(const std::string& caption, const std::vector<std::string>&) {
    setWindowTitle(qs(caption));
    // The cautious close is the same accept that OK gives.
    Modals::run(*this, [this] { accept(); });
}

}  // namespace kestora::gui
