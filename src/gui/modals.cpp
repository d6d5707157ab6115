#include "modals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <vector>

namespace kestora::gui {

namespace {
struct Open {
    QDialog* dialog;
    std::function<void()> cautious;
};

struct State {
    std::vector<Open> open;  // outermost first
    bool ending = false;
    bool ended = false;  // last has run
    Modals::Enter enter;
    Modals::Step last;
    // The loop level inside the modal closed last: the next one closes only
    // once that loop is left, when the code that waited on it has run on.
    int closedAtLevel = 0;
};

State& state() {
    static State s;
    return s;
}

int loopLevel() { return QThread::currentThread()->loopLevel(); }
}  // namespace

int Modals::run(QDialog& dialog, std::function<void()> cautious) {
    State& s = state();
    if (s.ending) {
        cautious();
        return dialog.result();
    }
    s.open.push_back({&dialog, std::move(cautious)});
    const int result = dialog.exec();
    std::erase_if(s.open, [&dialog](const Open& o) { return o.dialog == &dialog; });
    return result;
}

void Modals::message(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    run(box, [ok] { ok->click(); });
}

void Modals::endAll(Enter enter, Step last) {
    State& s = state();
    if (s.ending) return;
    s.ending = true;
    s.enter = std::move(enter);
    s.last = std::move(last);
    s.enter(step);
}

bool Modals::ending() { return state().ending; }

void Modals::reset() { state() = State{}; }

void Modals::step() {
    State& s = state();
    if (!s.ending || s.ended) return;
    if (s.closedAtLevel > 0 && loopLevel() >= s.closedAtLevel) return again();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        s.closedAtLevel = loopLevel();
        closeCautiously(modal);
        return again();
    }
    s.ended = true;
    s.last();
}

void Modals::again() {
    QTimer::singleShot(0, qApp, [] {
        if (state().ending) state().enter(step);
    });
}

void Modals::closeCautiously(QWidget* modal) {
    State& s = state();
    const QPointer<QWidget> guard = modal;
    std::cerr << "kestora: \"" << modal->windowTitle().toStdString() << "\" is closed with its cautious answer"
              << std::endl;
    const auto it = std::find_if(s.open.begin(), s.open.end(), [modal](const Open& o) { return o.dialog == modal; });
    if (it != s.open.end()) {
        const auto cautious = it->cautious;  // its own run may go on under it
        cautious();
    } else {
        modal->close();  // one of Qt's own: as by its close box
    }
    // An answer that left it open: its loop ends all the same.
    if (guard && guard->isVisible()) guard->hide();
}

}  // namespace kestora::gui
