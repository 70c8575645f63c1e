#pragma once

// The data grid of every list window: sorting by a click on a column,
// grouping by columns with group rows and sums, footer sums, calculated
// columns, a column chooser, a preview line under each row, its layout kept
// per computer, print preview and spreadsheet export of what it shows.

#include "platform/grid_model.h"
#include "platform/grid_table.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QColor;
class QHeaderView;
class QMenu;
class QSettings;
class QTreeView;

namespace morlenta::data {
class Database;
}

namespace morlenta {

class Prompt;
class GridRowsModel;
class GridPagedModel;
class GridFooter;
class GridTreeView;
class GridFlatView;
class GridColumnChooser;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // A flat table model (not owned).
    void setModel(QAbstractItemModel *source);
    // The rows of a statement with bound parameters, held by the grid.
    void setQuery(data::Database &db, const QString &sql, const QVariantList &params = {});
    // A long list shows its first `rows` rows at once and the rest a moment later (0: all at once).
    void setFirstRows(int rows) { firstRows_ = rows; }
    // A list of more than `rows` rows with a key column (setKeyColumn) stays in
    // the engine and is read `pageRows` at a time as it comes into view (0: never).
    // `countedAtOnce`: rows counted before the first ones are shown, the rest
    // counted aside (0: as suits the engine; never fewer than tell the list long).
    void setLongList(int rows, int pageRows = 200, int countedAtOnce = 0);
    // The rows of the current list stay in the engine.
    bool longList() const;
    // The rest of a long list now (before reading every row in the same step).
    void finishLoading();
    // Drops the rows (and their memory), keeping the columns and the layout.
    void clearRows();
    GridModel *gridModel() const { return model_; }
    // The view the rows are shown in now: the tree, or a flat table while a
    // long list is not grouped (see treeView). Selection mode, edit triggers,
    // dragging and palette set on it pass to the other when the grid changes views.
    QAbstractItemView *view() const;
    QTreeView *treeView() const;
    // Event filters that must see the keys of the list, whichever view shows it.
    void installViewEventFilter(QObject *filter);

    void setColumnCaption(const QString &column, const QString &caption);
    void setColumnFormatter(const QString &column, GridModel::FormatFn format);
    void setColumnForeground(const QString &column, const QColor &color);
    // A column computed from the other values of the row.
    void addCalculatedColumn(const QString &name, const QString &caption,
                             std::function<QVariant(const QAbstractItemModel &source, int row)> value);
    // A column showing what `lookup` gives for the value of `keyColumn`.
    void addLookupColumn(const QString &name, const QString &caption, const QString &keyColumn,
                         std::function<QVariant(const QVariant &key)> lookup);
    void setSummedColumns(const QStringList &columns);

    void setGroupColumns(const QStringList &columns);
    QStringList groupColumns() const;
    void sortBy(const QString &column, Qt::SortOrder order = Qt::AscendingOrder);

    void setColumnVisible(const QString &column, bool visible);
    bool isColumnVisible(const QString &column) const;
    // Columns this clerk may not see: hidden whatever a stored layout or a
    // window asks, left out of the column chooser, the printout and the
    // export, and never grouped or sorted by. Given by name, before or after the rows.
    void setForbiddenColumns(const QStringList &columns);
    bool isColumnForbidden(const QString &column) const;
    // Names of the shown columns, left to right.
    QStringList visibleColumns() const;
    void moveColumn(const QString &column, int visualPosition);
    void setColumnWidth(const QString &column, int width);
    int columnWidth(const QString &column) const;

    // The text column painted under each row while the preview line is on.
    void setPreviewColumn(const QString &column);
    void setPreviewVisible(bool on);
    bool previewVisible() const;

    void expandOne();
    void collapseOne();
    void fullExpand();
    void fullCollapse();
    void bestFit();
    void showColumnChooser(bool show);
    bool columnChooserVisible() const;

    // The column that identifies a record (the table's id): when the rows are
    // loaded again, the same record stays current. Without one the first row becomes current.
    void setKeyColumn(const QString &column) { keyColumn_ = column; }
    // The current record: the source row of the focused data row, -1 on a group row or none.
    int currentSourceRow() const;
    // The first source row whose `column` holds `value` (compared as text); -1 when none.
    int sourceRowWhere(const QString &column, const QVariant &value) const;
    QVariant currentValue(const QString &column) const;
    void setCurrentSourceRow(int sourceRow);
    // All the rows: a long list shows its first rows before it is counted, and this waits for the count.
    int rowCount() const;
    // Whether there are rows at all, without waiting for a count.
    bool isEmpty() const;

    // Layout kept under `key` (a sub-group of the settings); restored at once, so the
    // calculated columns are added before.
    // Without `settings` the per-computer QSettings("Dravik", "Morlenta") is used.
    void setLayoutKey(const QString &key, QSettings *settings = nullptr);
    void saveLayout();
    // false when nothing fitting was stored; the layout stays as it is then.
    bool restoreLayout();

    // Printing and export.
    void setPrompt(Prompt *prompt) { prompt_ = prompt; }
    void setPrintTitle(const QString &title, const QStringList &extraLines = {});
    void setPrintFooter(const QString &footer) { printFooter_ = footer; }
    // The proposed spreadsheet name without extension and the save dialog's title.
    void setExportName(const QString &fileStem, const QString &dialogTitle = {});
    // What the grid shows: visible columns, group rows as expanded or collapsed, the totals.
    GridTable shownTable() const;
    // Every data row of the visible columns in the order shown, groups flattened.
    GridTable flatTable() const;
    void printPreview();
    bool writePdf(const QString &path) const;
    // The save dialog, then the spreadsheet; false when cancelled or failed (the error is shown).
    bool exportWithDialog();
    bool exportTo(const QString &path);

    // The context menu's commands: expandOne, collapseOne, fullExpand, fullCollapse,
    // grBestFit, mnInfo, mnColumns, mnSaveGrid, prnGrid, popExcel.
    QAction *action(const QString &name) const;
    QMenu *contextMenu() const { return menu_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void currentRecordChanged(int sourceRow);
    void columnChooserClosed();
    void rowActivated(int sourceRow);

private:
    QModelIndex indexOfSourceRow(int sourceRow) const;
    void attach(QAbstractItemModel *source);
    void createActions();
    void updateActions();
    void headerMenu(const QPoint &pos);
    void rememberState();
    void restoreState();
    Prompt &prompt();
    int column(const QString &name) const;
    bool forbidden(int column) const;
    // Hides the forbidden columns again and drops them from the grouping and the sort.
    void hideForbidden();
    int previewIndex() const;
    QList<int> visualColumns() const;
    GridTable tableHead() const;

    void dropRows();
    QHeaderView *header() const;
    // A long list without groups is shown flat; everything else in the tree.
    bool wantsFlat() const;
    void showFlat(bool on);
    void watchSelection();
    void watchReset();
    // Every data row in the order shown, groups flattened, until `visit` says false.
    void eachRowInOrder(const std::function<bool(int row)> &visit) const;

    int firstRows_ = 0;
    int longListRows_ = 2000;
    int pageRows_ = 200;
    int countedAtOnce_ = 0;
    GridPagedModel *paged_ = nullptr;
    GridModel *model_;
    GridTreeView *view_;
    GridFlatView *flat_;
    bool flatOn_ = false;
    QList<QPointer<QObject>> viewFilters_;
    QMetaObject::Connection currentWatch_;
    GridFooter *footer_;
    GridColumnChooser *chooser_ = nullptr;
    GridRowsModel *rows_ = nullptr;
    QMenu *menu_;
    QPointer<QAbstractItemModel> source_;
    QString layoutKey_;
    QSettings *settings_ = nullptr;
    std::unique_ptr<QSettings> ownSettings_;
    Prompt *prompt_ = nullptr;
    std::unique_ptr<Prompt> ownPrompt_;
    QString printTitle_;
    QStringList printExtra_;
    QString printFooter_;
    QString exportStem_ = QStringLiteral("export");
    QString exportTitle_;
    QString previewColumn_;
    QStringList forbidden_;
    // Kept over a rebuild of the model (sorting, new rows).
    QList<QVariantList> expandedPaths_;
    int keptSourceRow_ = -1;
    QString keyColumn_;
    QHash<QString, int> shownWidths_;
    QVariant currentKey_;
};

} // namespace morlenta
