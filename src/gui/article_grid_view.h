#pragma once
// DBGrid1 and DBNavigator1: a table view over the core's article grid. The
// operator's edits and moves go to the core through its entry point; what
// the core changed comes back in sync(), at most a few times a second while
// a device operation fills or walks the table.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "app/app.h"

namespace kestora::gui {

class ArticleGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ArticleGridModel(App& app, QObject* parent) : QAbstractTableModel(parent), app_(app) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The rows were reordered, added or removed / only texts changed.
    void relaid();
    void retexted();

private:
    ArticleGrid& grid() const { return app_.frmArt.grid; }
    App& app_;
};

// KSIFRA through its digit mask, the tax group from "0" to "8".
class ArticleGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class ArticleGridView : public QTableView {
    Q_OBJECT
public:
    ArticleGridView(App& app, QWidget* parent);
    ArticleGridModel* model_;
    // The navigator's buttons: first, prior, next, last.
    QWidget* navigator(QWidget* parent);
    // Called after every entry into the core.
    void sync();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void apply();
    void showCurrent();
    void moved(const QModelIndex& now, const QModelIndex& before);
    void insertRow();
    void deleteRow();
    ArticleGrid& grid() { return app_.frmArt.grid; }
    App& app_;
    std::uint64_t seenVersion_ = 0, seenLayout_ = 0;
    bool pending_ = false;
    bool placing_ = false;  // the view's current cell set from the core
    QElapsedTimer sinceApply_;
};

}  // namespace kestora::gui
