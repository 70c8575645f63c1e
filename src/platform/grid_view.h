#pragma once

// The parts DataGrid is made of: the tree view that paints group rows and
// preview lines, the flat table of a long list, the footer with the sums,
// and the column chooser. Internal to the grid; windows use DataGrid.

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <functional>

class QHeaderView;
class QListWidget;

namespace morlenta {

class GridModel;

// The logical index of the leftmost shown section, -1 when none is shown.
int firstShownSection(const QHeaderView *header);

// The preview line under each row, as both views paint it.
class GridPreview {
public:
    int previewColumn() const { return previewColumn_; }
    bool previewOn() const { return previewOn_ && previewColumn_ >= 0; }

protected:
    // false when nothing changed.
    bool changePreview(int column, bool on);

private:
    int previewColumn_ = -1;
    bool previewOn_ = false;
};

class GridTreeView final : public QTreeView, public GridPreview {
    Q_OBJECT
public:
    explicit GridTreeView(QWidget *parent = nullptr);
    void setPreview(int column, bool on);
    // The logical index of the leftmost shown column, -1 when none is shown.
    int firstVisualColumn() const;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    GridModel *gridModel() const;
};

// A long list without groups. The tree lays out an item for every row before
// it paints one (about 40 bytes and 150 ns a row, so 40 MB and a pause at a
// million); a table's rows are only a position and a height.
class GridFlatView final : public QTableView, public GridPreview {
    Q_OBJECT
public:
    explicit GridFlatView(QWidget *parent = nullptr);
    void setPreview(int column, bool on);
    // The rows take the delegate's height (twice as tall with the preview line).
    void updateRowHeight();
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent *event) override;

private:
    GridModel *gridModel() const;
};

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(QAbstractItemView *view, const GridPreview *preview);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const GridPreview *preview_;
};

// The sums of the summed columns under the grid, aligned with the columns.
class GridFooter final : public QWidget {
    Q_OBJECT
public:
    GridFooter(QAbstractItemView *view, QHeaderView *header, GridModel *model, QWidget *parent = nullptr);
    // The view it follows: the grid shows the tree or the flat table.
    void follow(QAbstractItemView *view, QHeaderView *header);
    QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractItemView *view_ = nullptr;
    QHeaderView *header_ = nullptr;
    GridModel *model_;
    QList<QMetaObject::Connection> followed_;
};

// A small tool window with a tick for every column.
class GridColumnChooser final : public QWidget {
    Q_OBJECT
public:
    // `offered`: whether a column may be listed (a column the clerk may not see is not).
    GridColumnChooser(GridModel *model, std::function<bool(int column)> offered, QWidget *parent);
    void refresh(const QHeaderView *header);

Q_SIGNALS:
    void closed();
    void columnToggled(int column, bool visible);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    GridModel *model_;
    std::function<bool(int)> offered_;
    QListWidget *list_;
    bool filling_ = false;
};

} // namespace morlenta
