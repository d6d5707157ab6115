// Window tests: the real windows, offscreen, clicked as an operator would.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "base/cp1251.h"
#include "base/models.h"
#include "demo.h"
#include "gui_front_end.h"
#include "screenshots.h"

using namespace kestora;
using namespace kestora::gui;

namespace {

// A pseudo-terminal that stands in for the serial device.
struct Pty {
    // Opens the master side with grant and unlock, and keeps the slave path for COM1 in the
    // configuration. The destructor closes only the master.
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
    int master;
    std::string slave;
};

// Runs action on the modal window of class T as soon as it is up.
template <class T>
void whenModal(std::function<void(T*)> action) {
    // A 10 ms timer polls for the modal widget. It lives on the heap so it outlives the caller:
    // the caller arms it and then starts the modal, whose own event loop runs the timer. The timer
    // stops and schedules its deletion before running action, so a modal that action opens cannot
    // trigger it again.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(w);
        }
    });
    poll->start();
}

template <class W = QPushButton>
W* child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(name);
    // A missing widget stops the run with its name instead of ending in a null dereference.
    if (!w) qFatal("no child %s", name);
    return w;
}

// What is open when the program is told to end, opened from inside the event
// loop as the operator or a conversation opens it. It adds each answer a
// dialog or box got, or what a window left behind once it closed.
using Opener = std::function<void(GuiFrontEnd&, QList<int>& answers)>;

struct OpenAtSignal {
    const char* name;
    int model;
    int signo;
    Opener open;                           // null: the main window alone
    // Null means no modal is awaited: the signal is raised at the first poll.
    const char* onTop;                     // the class of the modal window on top when the signal comes
    std::function<void(QWidget*)> before;  // what the operator had begun in it
    // The answers the opener appends, in the order they are appended.
    QList<int> expected;
};

void click(QWidget* parent, const char* name) { QTest::mouseClick(child(parent, name), Qt::LeftButton); }

// A window from the main window's buttons (after Stop); left: what it left
// behind once closed.
Opener window(const char* button, std::function<int(GuiFrontEnd&)> left = nullptr) {
    // Clicks Stop first, because the main window's buttons are disabled while running. The click
    // on button returns only once the modal window has closed, so left reads what the window left
    // behind.
    return [button, left](GuiFrontEnd& fe, QList<int>& answers) {
        click(fe.form1(), "BtnStart1");
        click(fe.form1(), button);
        if (left) answers << left(fe);
    };
}

// The bridge asks through its operator port, as the traffic log sees it.
Opener ask(std::function<int(OperatorPort&)> question) {
    return [question](GuiFrontEnd& fe, QList<int>& answers) {
        // The question runs inside app.entry, as a call from the bridge would. Its answer is
        // appended only after the box closes and the call returns.
        fe.app().entry([&] { answers << question(*fe.app().ports.op); });
    };
}

Opener tell(std::function<void(OperatorPort&)> what) {
    return [what](GuiFrontEnd& fe, QList<int>&) { fe.app().entry([&] { what(*fe.app().ports.op); }); };
}

// The cautious index goes last in the view. For example, the row with cautious 3 expects the
// answer 3.
Opener dialog(ButtonSet set, std::vector<std::string> buttons, int cautious = 0) {
    return ask([=](OperatorPort& op) { return op.showDialog({"GRESKA", "Nema odgovora.", set, buttons, cautious}); });
}

Opener choice() { return dialog(ButtonSet::Choice, {"Nastavi", "Zaustavi", "Ponovi"}); }
Opener confirmation() { return dialog(ButtonSet::Confirm, {"U redu", "Otkaz"}); }

// The second opens once the first has closed (when the program already ends).
Opener then(Opener first, Opener second) {
    // second starts only after first has returned, that is, after its box has closed.
    return [first, second](GuiFrontEnd& fe, QList<int>& answers) {
        first(fe, answers);
        second(fe, answers);
    };
}

// Once the window is up, the bridge asks inside it; then whether the window
// was still open (the innermost closes first, the window after it).
Opener over(Opener window, Opener inside) {
    // Arms the watch before opening the window, so inside runs within the window's modal loop.
    // After the inner answers, it appends whether the window was still visible. For example,
    // "choice over the articles window" expects {2, 1}: the choice closes with its cautious 2, and
    // the articles window is still open.
    return [window, inside](GuiFrontEnd& fe, QList<int>& answers) {
        whenModal<CoreDialog>([&fe, &answers, inside](CoreDialog* w) {
            inside(fe, answers);
            answers << w->isVisible();
        });
        window(fe, answers);
    };
}

// Edits the name of the first row through the grid's model, as typing would, without saving it.
void renameFirstArticle(QWidget* w) {
    QAbstractItemModel* m = qobject_cast<TfrmArt*>(w)->DBGrid1->model();
    m->setData(m->index(0, ArticleGrid::NAZIV), QString("SIGNAL"), Qt::EditRole);
}

// Reads artikli.dat back from disk and returns 1 only if the edited name reached the file.
int firstArticleRenamed(GuiFrontEnd& fe) {
    ArticleTable saved;
    saved.load(fe.app().workdir / "artikli.dat");
    saved.first();
    return saved.current().NAZIV == "SIGNAL";
}

void typeCashRegisterNumber(QWidget* w) {
    auto* edit = child<QLineEdit>(w, "EdtBroj");
    edit->clear();
    QTest::keyClicks(edit, "555");
}

// The configuration starts at IBFM=123456, so the value 123456 means the typed 555 was dropped.
int runningCashRegisterNumber(GuiFrontEnd& fe) { return std::stoi(fe.app().Form1.IbfmText); }

// Built once as a static; the data function and the test index the same rows by position. The
// articles and konfig openers are shared between rows.
const std::vector<OpenAtSignal>& openAtSignal() {
    const auto articles = window("BitBtn1", firstArticleRenamed);
    const auto konfig = window("BtnKonfig", runningCashRegisterNumber);
    // For "choice over the reports window, a confirmation after it", the answers are {2, 2, 1}:
    // the choice gives 2, the confirmation gives 2, and the reports window was still open.
    static const std::vector<OpenAtSignal> cases{
        // The articles window closes as by its close box: the edit is saved.
        {"articles window", 1, SIGTERM, articles, "kestora::gui::TfrmArt", renameFirstArticle, {1}},
        {"articles window on the printer", 4, SIGINT, articles, "kestora::gui::TfrmArt", renameFirstArticle, {1}},
        {"reports window", 4, SIGTERM, window("BtnIzvestaji"), "kestora::gui::TfrmIzvestaji", nullptr, {}},
        // The configuration window has no close box: OTKAZ, the edit dropped.
        {"configuration window", 1, SIGTERM, konfig, "kestora::gui::TFrmKonf", typeCashRegisterNumber, {123456}},
        {"configuration window, model 5", 5, SIGINT, konfig, "kestora::gui::TFrmKonf", typeCashRegisterNumber,
         {123456}},
        {"confirmation: Otkaz", 1, SIGTERM, confirmation(), "kestora::gui::TDialog", nullptr, {2}},
        {"choice: Zaustavi", 5, SIGTERM, choice(), "kestora::gui::TDialog", nullptr, {2}},
        {"choice with its own cautious button", 1, SIGINT,
         dialog(ButtonSet::Choice, {"Odstampan", "Greska", "Ponovo"}, 3), "kestora::gui::TDialog", nullptr, {3}},
        {"single OK", 1, SIGTERM, dialog(ButtonSet::OkOnly, {"OK"}), "kestora::gui::TDialog", nullptr, {1}},
        {"choice over the reports window, a confirmation after it", 4, SIGTERM,
         over(window("BtnIzvestaji"), then(choice(), confirmation())), "kestora::gui::TDialog", nullptr, {2, 2, 1}},
        {"choice over the articles window", 1, SIGINT, over(window("BitBtn1"), choice()), "kestora::gui::TDialog",
         nullptr, {2, 1}},
        {"yes/no box: Ne", 1, SIGTERM,
         ask([](OperatorPort& op) { return int(op.askYesNo("Pitanje", "?", "Da", "Ne")); }), "QMessageBox", nullptr,
         {0}},
        {"error box", 1, SIGTERM, tell([](OperatorPort& op) { op.showError("x"); }), "QMessageBox", nullptr, {}},
        {"instructions", 1, SIGTERM, tell([](OperatorPort& op) { op.showInstructions("Uputstvo", {}); }),
         "kestora::gui::TUputstvo", nullptr, {}},
        {"file dialog: cancelled", 1, SIGTERM,
         ask([](OperatorPort& op) { return int(op.chooseFile(true, "Upis u fajl", "a.txt").size()); }), "QFileDialog",
         nullptr, {0}},
        {"the main window alone", 5, SIGINT, nullptr, nullptr, nullptr, {}},
    };
    return cases;
}
}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Pty pty;

    // Serial link (Konekcija=0) on COM1, which points at this test object's pseudo-terminal. extra
    // lands inside [Konfiguracija], before [Portovi].
    void writeConfig(int model, const std::string& extra = "") {
        const std::string d = dir.path().toStdString();
        for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directories(d + "/" + f);
        std::ofstream(d + "/Konfiguracija.dat")
            << "[Konfiguracija]\nBon=" << d << "/Bon\nKomanda=" << d << "/UKasu\nGreska=" << d << "/IzKase\nArhiva=" << d
            << "/Arhiva\nDuzina=33\nPort=1\nModel=" << model
            << "\nIBFM=123456\nKonekcija=0\nIP=\nZaokruzi=0\nTray=0\nIsprazniBonFolder=1\n"
            << extra << "[Portovi]\nCOM1=" << pty.slave << "\n";
    }

    void writeArticle() {
        ArticleTable t;
        // The name is stored in cp1251, as the article table keeps it.
        t.append({"0000000000007", 7, "", utf8ToCp1251("ХЛЕБ"), 45.0, 2});
        t.save(dir.path().toStdString() + "/artikli.dat");
    }

    std::unique_ptr<GuiFrontEnd> startBridge(int model) {
        writeConfig(model);
        auto fe = std::make_unique<GuiFrontEnd>(dir.path().toStdString());
        fe->start();
        GuiFrontEnd* raw = fe.get();
        // Every window test needs a running bridge; without activation within 3 s the run stops.
        if (!QTest::qWaitFor([raw] { return raw->app().Form1.activated(); }, 3000)) qFatal("no activation");
        return fe;
    }

private slots:
    void mainWindowRunsAndStops() {
        auto fe = startBridge(1);
        TForm1* w = fe->form1();
        QCOMPARE(w->windowTitle(), QString("Kestora v3.5.3"));
        QCOMPARE(w->size(), QSize(300, 290));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!child(w, "BtnStart")->isVisible());
        QPushButton* stop = child(w, "BtnStart1");
        QVERIFY(stop->isVisible());
        QCOMPARE(stop->text(), QString("Stop"));
        QVERIFY(!child(w, "BitBtn1")->isEnabled());
        QVERIFY(!child(w, "BtnKonfig")->isEnabled());
        QVERIFY(!child(w, "BtnIzvestaji")->isVisible());
        // With model 1 the configuration button sits at 131. Model 4 puts the reports button there
        // and moves configuration to 180.
        QCOMPARE(child(w, "BtnKonfig")->y(), 131);
        QVERIFY(!child(w, "BitBtn2")->isVisible());

        QTest::mouseClick(stop, Qt::LeftButton);
        QPushButton* start = child(w, "BtnStart");
        QVERIFY(start->isVisible());
        QCOMPARE(start->text(), QString("Start"));
        QVERIFY(!stop->isVisible());
        QVERIFY(child(w, "BitBtn1")->isEnabled());
        QVERIFY(child(w, "BtnKonfig")->isEnabled());
        QCOMPARE(child(w, "BitBtn1")->text(), QString("Azuriranje"));
        QCOMPARE(child(w, "BtnKonfig")->text(), QString("Konfiguracija"));
        QVERIFY(!fe->app().link.serialOpen());
    }

    void printerShowsTheReportsButton() {
        auto fe = startBridge(4);
        TForm1* w = fe->form1();
        QVERIFY(child(w, "BtnIzvestaji")->isVisible());
        QCOMPARE(child(w, "BtnIzvestaji")->y(), 131);
        QCOMPARE(child(w, "BtnKonfig")->y(), 180);
        QCOMPARE(child(w, "BtnStart1")->y(), 34);
        QCOMPARE(child(w, "BitBtn1")->y(), 83);
        // The status request went out on the pseudo-terminal.
        QByteArray got;
        // Same accumulating read as in the serial link test: the status request must reach the
        // master side.
        QVERIFY(QTest::qWaitFor([&] {
            char buf[64];
            const auto n = ::read(pty.master, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
            return got.size() >= 12;
        }, 2000));
        QCOMPARE(static_cast<unsigned char>(got[0]), 0xAAu);
        QCOMPARE(static_cast<unsigned char>(got[7]), 0x0Du);
    }

    void configurationWindowRefusesAndSaves() {
        auto fe = startBridge(2);
        TForm1* w = fe->form1();
        QTest::mouseClick(child(w, "BtnStart1"), Qt::LeftButton);

        QString refusalTitle, refusalText, okTitle, okText;
        bool radioComAfterRefusal = false;
        // Each nested watch is armed before the click that opens its dialog, because that click
        // blocks until the dialog closes.
        whenModal<TFrmKonf>([&](TFrmKonf* k) {
            QCOMPARE(k->windowTitle(), QString("Podesavanje parametara"));
            QCOMPARE(k->size(), QSize(357, 410));
            whenModal<TDialog>([&](TDialog* d) {
                refusalTitle = d->Naslov->text();
                refusalText = d->tekst->toPlainText();
                QTest::mouseClick(child(d, "Button1"), Qt::LeftButton);
            });
            child<QRadioButton>(k, "rbIP")->click();
            // After the refusal, the IP choice must fall back to COM.
            radioComAfterRefusal = child<QRadioButton>(k, "rbCOM")->isChecked();

            QLineEdit* broj = child<QLineEdit>(k, "EdtBroj");
            broj->clear();
            QTest::keyClicks(broj, "12a");
            whenModal<TDialog>([&](TDialog* d) {
                okTitle = d->Naslov->text();
                okText = d->tekst->toPlainText();
                QTest::mouseClick(child(d, "Button1"), Qt::LeftButton);
                // Correct it and save with model 1.
                broj->clear();
                QTest::keyClicks(broj, "555");
                auto* model = child<QComboBox>(k, "CBModel");
                model->setCurrentIndex(0);
                // setCurrentIndex does not emit activated, so it is emitted by hand to run the
                // window's model handler.
                emit model->activated(0);
                // Posts the second save so it runs after this handler returns and the error dialog
                // has closed.
                QTimer::singleShot(0, [k] { QTest::mouseClick(child(k, "BitBtn1"), Qt::LeftButton); });
            });
            // The first save, with "12a" in the field, brings up the error dialog handled above.
            QTest::mouseClick(child(k, "BitBtn1"), Qt::LeftButton);
        });
        QTest::mouseClick(child(w, "BtnKonfig"), Qt::LeftButton);

        QCOMPARE(refusalTitle, QString("Greska"));
        QCOMPARE(refusalText, QString("Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!"));
        QVERIFY(radioComAfterRefusal);
        QCOMPARE(okTitle, QString("GRESKA!"));
        QCOMPARE(okText, QString("Broj kase mora biti numericki!"));
        QVERIFY(!fe->konfig()->isVisible());
        QCOMPARE(fe->app().Form1.IbfmText, std::string("555"));
        QCOMPARE(fe->app().Form1.Model, 1);
        std::ifstream in(dir.path().toStdString() + "/Konfiguracija.dat");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(text.find("IBFM=555") != std::string::npos);
        QVERIFY(text.find("COM1=" + pty.slave) != std::string::npos);
    }

    void operatorDialogShowsTheChosenSet() {
        auto fe = startBridge(1);
        QStringList visible;
        whenModal<TDialog>([&](TDialog* d) {
            QCOMPARE(d->size(), QSize(386, 170));
            for (QPushButton* b : d->buttons)
                if (b->isVisible()) visible << b->text();
            QTest::mouseClick(child(d, "BtnRepeat"), Qt::LeftButton);
        });
        fe->app().entry([&] { fe->app().notice("GRESKA", "Nema odgovora.", ButtonSet::Choice); });
        QCOMPARE(visible, (QStringList{"Nastavi", "Zaustavi", "Ponovi"}));
        // Ponovi is the third button, so the choice result is 3.
        QCOMPARE(fe->app().Dialog.ChoiceResult, 3);

        // Closed from outside: the previous choice stays.
        QTimer::singleShot(50, [&] { fe->app().Dialog.closeFromOutside(); });
        fe->app().entry([&] { fe->app().notice("GRESKA", "x", ButtonSet::Choice); });
        QCOMPARE(fe->app().Dialog.ChoiceResult, 3);
        QVERIFY(!fe->dialog()->isVisible());
    }

    void articlesWindowWorksOnThePrinter() {
        QTemporaryDir parent;
        // Demo folder and device for model 4. The device is attached to the runtime before start,
        // so the printer answers from the first request.
        const auto folder = prepareDemoFolder(parent.path().toStdString(), 4);
        DemoDevice device(4, folder);
        GuiFrontEnd fe(folder, device.ports());
        device.attach(fe.runtime());
        fe.start();
        QVERIFY(QTest::qWaitFor([&] { return fe.app().Form1.activated(); }, 3000));
        QTest::mouseClick(child(fe.form1(), "BtnStart1"), Qt::LeftButton);

        QStringList captions;
        QString name, padded, afterRead;
        bool disabledWhileReading = false, backAfterReading = false, barWhileReading = false, barAfter = true;
        whenModal<TfrmArt>([&](TfrmArt* w) {
            for (const char* b : {"BtnPromeni", "BtnPonisti", "BtnWrite", "BtnKasaRead", "BtnKasaWrite", "BtnKWriteAll",
                                  "BtnKEmpty", "BtnFileWrite", "BtnFileRead", "BtnSync"})
                captions << (child(w, b)->isVisible() ? child(w, b)->text() : QString("-"));
            ArticleGridView* grid = w->DBGrid1;
            QAbstractItemModel* m = grid->model();
            name = m->index(0, ArticleGrid::NAZIV).data().toString();

            // 123 typed into KSIFRA; Tab leaves the column.
            grid->setFocus();
            grid->setCurrentIndex(m->index(0, ArticleGrid::KSIFRA));
            // F2 opens the cell editor, which then holds focus.
            QTest::keyClick(grid, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                line->selectAll();
                QTest::keyClicks(line, "123");
                QTest::keyClick(line, Qt::Key_Tab);
            }
            QTest::qWait(50);
            // The code is padded to 13 digits: "123" becomes "0000000000123".
            padded = m->index(0, ArticleGrid::KSIFRA).data().toString();
            if (const char* out = ::getenv("KESTORA_SHOTS")) w->grab().save(QString(out) + "/TfrmArt-grid.png");

            QTest::mouseClick(child(w, "BtnKasaRead"), Qt::LeftButton);
            disabledWhileReading = !child(w, "BtnPromeni")->isEnabled() && !child(w, "BtnSync")->isEnabled();
            barWhileReading = child<QProgressBar>(w, "ProgressBar1")->isVisible();
            // The buttons are enabled again when the read ends. The extra 300 ms lets the progress
            // bar be hidden before it is checked.
            backAfterReading = QTest::qWaitFor([&] { return child(w, "BtnPromeni")->isEnabled(); }, 5000);
            QTest::qWait(300);
            barAfter = child<QProgressBar>(w, "ProgressBar1")->isVisible();
            afterRead = m->index(0, ArticleGrid::KSIFRA).data().toString();
            QTest::mouseClick(child(w, "BtnPromeni"), Qt::LeftButton);
        });
        QTest::mouseClick(child(fe.form1(), "BitBtn1"), Qt::LeftButton);

        QCOMPARE(captions, (QStringList{"OK", "Otkaz", "Upis", "Citanje iz kase", "Upis iz grida", "Upis svih artikala",
                                        "Isprazni kasu", "Upis u fajl", "Citanje iz fajla", "Sinhronizacija"}));
        QCOMPARE(name, QString("ХЛЕБ БЕЛИ 500Г"));
        QCOMPARE(padded, QString("0000000000123"));
        QVERIFY(disabledWhileReading);
        QVERIFY(barWhileReading);
        QVERIFY(backAfterReading);
        QVERIFY(!barAfter);
        // Reading from the printer replaces the edited code, so the cell no longer holds the
        // padded value.
        QVERIFY2(afterRead != padded, "the table was read back from the printer");
        QVERIFY(!fe.articles()->isVisible());
    }

    void articlesWindowKeepsOrDropsEdits() {
        writeConfig(1);
        {
            ArticleTable t;
            t.append({"0000000000007", 7, "", utf8ToCp1251("ХЛЕБ"), 45.0, 2});
            t.save(dir.path().toStdString() + "/artikli.dat");
        }
        auto fe = startBridge(1);
        QTest::mouseClick(child(fe->form1(), "BtnStart1"), Qt::LeftButton);
        bool syncShown = false;
        const auto editAndLeave = [&](const char* how) {
            whenModal<TfrmArt>([&](TfrmArt* w) {
                syncShown = syncShown || child(w, "BtnSync")->isVisible();
                QAbstractItemModel* m = w->DBGrid1->model();
                m->setData(m->index(0, ArticleGrid::NAZIV), QString("ХЛЕБ ЦРНИ"), Qt::EditRole);
                // The close box closes the window the same way a click on its title bar button
                // would.
                if (QString(how) == "close box") w->close();
                else QTest::mouseClick(child(w, how), Qt::LeftButton);
            });
            QTest::mouseClick(child(fe->form1(), "BitBtn1"), Qt::LeftButton);
            ArticleTable saved;
            saved.load(dir.path().toStdString() + "/artikli.dat");
            saved.first();
            return cp1251ToUtf8(saved.current().NAZIV);
        };
        // Otkaz drops the edit both in the file and in the bridge's in-memory table. Closing with
        // the close box saves it.
        QCOMPARE(editAndLeave("BtnPonisti"), std::string("ХЛЕБ"));
        fe->app().setArtikli.first();
        QCOMPARE(cp1251ToUtf8(fe->app().setArtikli.current().NAZIV), std::string("ХЛЕБ"));
        QCOMPARE(editAndLeave("close box"), std::string("ХЛЕБ ЦРНИ"));
        QVERIFY2(!syncShown, "model 1 has no clock to take");
    }

    void signalEndsTheProgramWhateverIsOpen_data() {
        // Rows carry only an index into openAtSignal, because the cases hold functions.
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < openAtSignal().size(); ++i)
            QTest::newRow(openAtSignal()[i].name) << static_cast<int>(i);
    }

    // SIGTERM or SIGINT ends the program's event loop whatever is open: each
    // window and dialog takes its cautious answer, and the main window's
    // closing runs, its question answered "Ne".
    void signalEndsTheProgramWhateverIsOpen() {
        QFETCH(int, row);
        const OpenAtSignal& c = openAtSignal()[static_cast<std::size_t>(row)];
        writeArticle();
        const QString log = dir.filePath("kestora.log");
        // Removed so the log shows only this run.
        QFile::remove(log);
        auto fe = startBridge(c.model);

        QList<int> answers;
        // Deferred into exec, because openers start modal loops that must run inside the
        // application's event loop.
        if (c.open) QTimer::singleShot(0, [&] { c.open(*fe, answers); });
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* top = QApplication::activeModalWidget();
            // Waits until the expected kind of modal is visible on top, then lets the operator's
            // partial input happen before the signal.
            if (c.onTop && !(top && top->isVisible() && top->inherits(c.onTop))) return;
            poll.stop();
            if (c.before) c.before(top);
            ::raise(c.signo);
        });
        poll.start();
        // A generous wait; what still runs when it is over sets the exit code
        // again, hence the flag.
        bool waitedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&waitedOut] {
            waitedOut = true;
            // Ends the loop with 1 after 10 s; waitedOut tells this timeout apart from the code
            // that is set again afterwards.
            QCoreApplication::exit(1);
        });
        guard.start(10000);

        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(!waitedOut, "the program did not end within 10 s");
        QVERIFY(fe->app().Form1.closed());
        QVERIFY(!QApplication::activeModalWidget());
        // Not one of the bridge's four windows may still count as showing.
        for (const WindowState* w : {&fe->app().frmArt.window, &fe->app().FrmKonf.window,
                                     &fe->app().frmIzvestaji.window, &fe->app().Dialog.window})
            QVERIFY(!w->showing);
        QCOMPARE(answers, c.expected);
        fe.reset();
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The "Potvrda!" question is logged, answered "Ne", only for models whose info asks about
        // leaving printer mode.
        QCOMPARE(text.contains("question \"Potvrda!\" answered: Ne"), modelInfo(c.model).asksLeavePrinterMode);
        QVERIFY(!text.contains("answered: Da"));
    }

    void everyWindowHasAScreenshot() {
        writeConfig(4);
        GuiFrontEnd fe(dir.path().toStdString());
        QTemporaryDir shots;
        // Six windows are written, and each image must load and be wider than 200 pixels.
        QCOMPARE(writeScreenshots(fe, shots.path()), 6);
        for (const char* n : {"TForm1", "TDialog", "TfrmArt", "TFrmKonf", "TfrmIzvestaji", "TUputstvo"}) {
            QImage img(shots.filePath(QString(n) + ".png"));
            QVERIFY2(!img.isNull(), n);
            QVERIFY(img.width() > 200);
        }
    }
};

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
