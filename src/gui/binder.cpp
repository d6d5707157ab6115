/*
 * Each binding names the widget after its control and queues closures in syncers_ that copy the
 * core's control fields into the widget; sync() runs them all in the order they were bound.
 * Clicks, checks and choices reach the core only through app_.entry. The closures keep references
 * to the controls and pointers to the widgets, so both must outlive any later sync().
 */
#include "binder.h"

#include <QSignalBlocker>

namespace kestora::gui {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

void Binder::common(Control& c, QWidget* w) {
    w->setObjectName(qs(c.name));
    syncers_.push_back([&c, w] {
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
        // A negative top leaves the widget where its layout put it; otherwise only the vertical
        // position follows the core and x is kept.
        if (c.top >= 0 && w->y() != c.top) w->move(w->x(), c.top);
    });
}

void Binder::button(Control& c, QAbstractButton* w, std::function<void()> onClick) {
    common(c, w);
    syncers_.push_back([&c, w] { w->setText(qs(c.caption)); });
    if (onClick) QObject::connect(w, &QAbstractButton::clicked, w, [this, onClick] { app_.entry(onClick); });
}

void Binder::label(Control& c, QLabel* w) {
    common(c, w);
    syncers_.push_back([&c, w] { w->setText(qs(c.caption)); });
}

void Binder::edit(Edit& c, QLineEdit* w) {
    common(c, w);
    syncers_.push_back([&c, w] {
        const QString t = qs(c.text);
        // Only a differing text is set, so a field the core did not change keeps the operator's
        // cursor and selection.
        if (w->text() != t) {
            const QSignalBlocker block(w);
            w->setText(t);
        }
    });
    // Typing writes straight into c.text without entering the core; the core sees it the next time
    // it reads the field.
    QObject::connect(w, &QLineEdit::textEdited, w, [&c](const QString& t) { c.text = ss(t); });
}

void Binder::check(Check& c, QAbstractButton* w, std::function<void(bool)> onClick) {
    common(c, w);
    w->setCheckable(true);
    syncers_.push_back([&c, w] {
        w->setText(qs(c.caption));
        const QSignalBlocker block(w);
        w->setChecked(c.checked);
    });
    QObject::connect(w, &QAbstractButton::clicked, w, [this, w, onClick] {
        // The state is read after Qt toggled it and passed by value, so onClick gets the new
        // state.
        const bool state = w->isChecked();
        app_.entry([onClick, state] { onClick(state); });
    });
}

void Binder::combo(Combo& c, QComboBox* w, std::function<void(int)> onChosen) {
    common(c, w);
    syncers_.push_back([&c, w] {
        const QSignalBlocker block(w);
        // The list is rebuilt only when its length differs from the core's: 3 shown against 5 in
        // the core clears and adds all 5.
        if (w->count() != static_cast<int>(c.items.size())) {
            w->clear();
            for (const auto& item : c.items) w->addItem(qs(item));
        }
        w->setCurrentIndex(c.itemIndex);
    });
    // activated fires only on the operator's choice, not on setCurrentIndex from a sync, so
    // syncing never calls onChosen.
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated), w,
                     [this, onChosen](int index) { app_.entry([onChosen, index] { onChosen(index); }); });
}

void Binder::progress(Progress& c, QProgressBar* w) {
    common(c, w);
    syncers_.push_back([&c, w] {
        // Range and value are set only on change, so a sync with nothing new does not repaint the
        // bar.
        if (w->maximum() != c.maximum) w->setRange(0, c.maximum);
        if (w->value() != c.value) w->setValue(c.value);
    });
}

void Binder::window(const WindowState& s, QWidget* w) {
    syncers_.push_back([&s, w] { w->setWindowTitle(qs(s.caption)); });
}

void Binder::sync() {
    for (auto& f : syncers_) f();
}

}  // namespace kestora::gui
