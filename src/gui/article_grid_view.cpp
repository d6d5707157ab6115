/*
 * Shows the core's ArticleGrid in a Qt table and sends edits, moves and row changes back to it,
 * each through app_.entry. The model reads the grid live and converts its cp1251 text to and from
 * UTF-8. The view does not redraw on every change. sync compares the grid's version with the last
 * one seen and schedules one apply, which resets the model when the layout changed or repaints the
 * text otherwise. Moves go both ways: the core's current row becomes the view's current cell, and
 * cell changes made by the user call moveTo. The placing_ flag keeps these two from echoing each
 * other.
 */
#include "article_grid_view.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "base/cp1251.h"
#include "binder.h"
#include "modals.h"

namespace kestora::gui {

namespace {
// While a device operation fills or walks the table, the grid follows it
// this often; otherwise at once.
constexpr int kBusyRefreshMs = 250;

// The core keeps text in cp1251; Qt gets it converted to UTF-8.
QString shown(const std::string& cp1251) { return qs(cp1251ToUtf8(cp1251)); }
}  // namespace

// ---------------------------------------------------------------- model

int ArticleGridModel::rowCount(const QModelIndex& parent) const {
    // The grid is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : grid().rowCount();
}

int ArticleGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ArticleGrid::kColumns;
}

QVariant ArticleGridModel::data(const QModelIndex& index, int role) const {
    // Display and edit share the same text, so an editor opens with what the cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return shown(grid().text(index.row(), index.column()));
}

QVariant ArticleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return QString(ArticleGrid::title(section));
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags ArticleGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editability is one switch for the whole grid, not per cell.
    if (grid().editable) f |= Qt::ItemIsEditable;
    return f;
}

bool ArticleGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    std::optional<std::string> refused;
    const std::string text = utf8ToCp1251(ss(value.toString()));
    // A refusal comes back as a reason string; success returns nothing.
    app_.entry([&] { refused = grid().setText(index.row(), index.column(), text); });
    if (refused) {
        auto* parent = qobject_cast<QWidget*>(QObject::parent());
        const QString why = qs(*refused);
        // The warning is posted to run after setData returns, so it does not open while the editor
        // is still committing. Returning false keeps the old value.
        QTimer::singleShot(0, parent, [parent, why] { Modals::message(QMessageBox::Warning, parent, "Artikli", why); });
        return false;
    }
    // The whole row, from column 0 to the last, is reported changed and repainted.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ArticleGrid::kColumns - 1));
    return true;
}

void ArticleGridModel::relaid() {
    // A full reset is used when rows were added, removed or reordered.
    beginResetModel();
    endResetModel();
}

void ArticleGridModel::retexted() {
    const int rows = rowCount();
    // An empty grid has no valid index range to report, so nothing is emitted.
    if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, ArticleGrid::kColumns - 1));
}

// ---------------------------------------------------------------- delegate

QWidget* ArticleGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    if (index.column() == ArticleGrid::PORESKA_GRUPA) {
        auto* box = new QComboBox(parent);
        // The tax group is picked from 0 to kMaxTaxGroup inclusive, so no other value can be
        // typed.
        for (int g = 0; g <= ArticleGrid::kMaxTaxGroup; ++g) box->addItem(QString::number(g));
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == ArticleGrid::KSIFRA)
        line->setInputMask("0000000000000;_");
    return editor;
}

void ArticleGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // An unknown value makes findText return -1, which falls back to the first entry, group 0.
        box->setCurrentIndex(std::max(0, box->findText(index.data(Qt::EditRole).toString())));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ArticleGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---------------------------------------------------------------- view

ArticleGridView::ArticleGridView(App& app, QWidget* parent) : QTableView(parent), app_(app) {
    setObjectName("DBGrid1");
    model_ = new ArticleGridModel(app, this);
    setModel(model_);
    setItemDelegate(new ArticleGridDelegate(this));
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setStretchLastSection(true);
    // The last column stretches to fill the view.
    const int widths[] = {120, 60, 120, 230, 80};
    for (int c = 0; c < 5; ++c) setColumnWidth(c, widths[c]);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ArticleGridView::moved);
    sinceApply_.start();
    // Starting from the current version and layout means the first sync does nothing unless the
    // grid has changed since.
    seenVersion_ = grid().version();
    seenLayout_ = grid().layout();
}

QWidget* ArticleGridView::navigator(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName("DBNavigator1");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const std::pair<const char*, void (ArticleGrid::*)()> moves[] = {
        {"|◀", &ArticleGrid::first}, {"◀", &ArticleGrid::prior}, {"▶", &ArticleGrid::next}, {"▶|", &ArticleGrid::last}};
    const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast"};
    int i = 0;
    for (const auto& [caption, move] : moves) {
        auto* b = new QToolButton(bar);
        b->setObjectName(names[i++]);
        b->setText(QString::fromUtf8(caption));
        b->setFixedSize(32, 24);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, move] { app_.entry([this, move] { (grid().*move)(); }); });
    }
    row->addStretch();
    return bar;
}

void ArticleGridView::sync() {
    // pending_ merges bursts of changes into one scheduled apply.
    if (pending_ || grid().version() == seenVersion_) return;
    pending_ = true;
    // An editable grid refreshes at once. Otherwise the wait is the rest of 250 ms since the last
    // apply: 100 ms elapsed gives 150 ms, 300 ms gives 0.
    const int wait = grid().editable ? 0 : std::max<int>(0, kBusyRefreshMs - static_cast<int>(sinceApply_.elapsed()));
    QTimer::singleShot(wait, this, [this] { apply(); });
}

void ArticleGridView::apply() {
    pending_ = false;
    sinceApply_.restart();
    seenVersion_ = grid().version();
    const std::uint64_t layout = grid().layout();
    // A layout change needs a model reset; a text-only change only repaints.
    if (layout != seenLayout_) {
        seenLayout_ = layout;
        model_->relaid();
    } else {
        model_->retexted();
    }
    showCurrent();
}

// The view's current cell on the core's current row.
void ArticleGridView::showCurrent() {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const int row = grid().currentRow();
    // The column is kept; with no current cell it becomes 0.
    const int column = std::max(0, currentIndex().column());
    if (currentIndex().row() == row) return;
    // placing_ stops moved from sending this move back to the core.
    placing_ = true;
    setCurrentIndex(model_->index(row, column));
    placing_ = false;
}

void ArticleGridView::moved(const QModelIndex& now, const QModelIndex& before) {
    if (placing_ || !now.isValid()) return;
    app_.entry([&] {
        // Leaving a KSIFRA cell for another cell first tells the core about the row left, then
        // moves to the new row.
        if (before.isValid() && before.column() == ArticleGrid::KSIFRA && before != now)
            grid().leaveKsifra(before.row());
        grid().moveTo(now.row());
    });
}

void ArticleGridView::insertRow() {
    app_.entry([this] { grid().insertRow(); });
}

void ArticleGridView::deleteRow() {
    app_.entry([this] { grid().deleteRow(); });
}

void ArticleGridView::keyPressEvent(QKeyEvent* e) {
    // Down on the last row with no modifier adds a row instead of moving.
    const bool onLast = currentIndex().row() == model_->rowCount() - 1;
    if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Down && onLast && e->modifiers() == Qt::NoModifier)) {
        insertRow();
        return;
    }
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        deleteRow();
        return;
    }
    QTableView::keyPressEvent(e);
}

void ArticleGridView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* add = menu.addAction("Novi artikal\tInsert");
    QAction* remove = menu.addAction("Obrisi artikal\tCtrl+Del");
    add->setEnabled(grid().editable);
    // Delete is offered only when the grid is editable and has a row.
    remove->setEnabled(grid().editable && model_->rowCount() > 0);
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == add) insertRow();
    if (chosen == remove) deleteRow();
}

}  // namespace kestora::gui
