// What the grid prints and exports: the rows as shown, in their order.

#include "platform/data_grid.h"

#include "common/prompt.h"
#include "platform/grid_export.h"
#include "platform/grid_print.h"
#include "platform/grid_view.h"
#include "platform/message_prompt.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>

namespace morlenta {

// A prompt set from outside (prompt_) wins. Otherwise a MessagePrompt parented to the grid is made
// on first use and kept in ownPrompt_, so later calls return that same one.
Prompt &DataGrid::prompt()
{
    if (prompt_)
        return *prompt_;
    if (!ownPrompt_)
        ownPrompt_ = std::make_unique<MessagePrompt>(this);
    return *ownPrompt_;
}

void DataGrid::setPrintTitle(const QString &title, const QStringList &extraLines)
{
    printTitle_ = title;
    printExtra_ = extraLines;
}

void DataGrid::setExportName(const QString &fileStem, const QString &dialogTitle)
{
    exportStem_ = fileStem;
    exportTitle_ = dialogTitle;
}

// Column heads in visual order: the caption, the header's current section width, and right
// alignment for a summed column or for one whose first leaf row holds a number. The first row
// alone decides for the whole column; with no leaf rows, only summing decides.
GridTable DataGrid::tableHead() const
{
    GridTable t;
    for (int c : visualColumns()) {
        GridTableColumn col;
        col.caption = model_->caption(c);
        col.width = header()->sectionSize(c);
        col.alignRight =
            model_->isSummed(c) || (model_->leafCount() > 0 && isNumberValue(model_->rawValue(0, c)));
        t.columns << col;
    }
    return t;
}

// Counts and totals are settled first, so group sums and the grand total are read complete. walk
// goes down from the root, and a group's children are walked one level deeper.
GridTable DataGrid::shownTable() const
{
    model_->settleCount();
    model_->settleTotals();
    GridTable t = tableHead();
    const QList<int> columns = visualColumns();
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int level) {
        const int n = model_->rowCount(parent);
        GridEngineSource *engine = model_->engine();
        // When an engine backs the model and a level begins with a leaf, the level is read as n
        // engine rows in one scan, starting at the first child's source row.
        if (engine && n > 0 && !model_->isGroup(model_->index(0, 0, parent))) {
            // A run of the engine's rows, read through once.
            engine->scan(model_->sourceRow(model_->index(0, 0, parent)), n, [&](int row) {
                GridTableLine line;
                line.level = level;
                for (int c : columns)
                    line.cells << model_->displayText(c, model_->rawValue(row, c));
                t.lines << line;
                return true;
            });
            return;
        }
        for (int r = 0; r < n; ++r) {
            const QModelIndex index = model_->index(r, 0, parent);
            GridTableLine line;
            // A group line carries the group's text and one sum for each summed column. Its
            // children are walked only when flat mode is off and the view has the group expanded,
            // so a collapsed group prints as a single line.
            if (model_->isGroup(index)) {
                line.kind = GridTableLine::Group;
                line.level = level;
                line.text = index.data(GridModel::GroupTextRole).toString();
                for (int c : columns)
                    line.cells << (model_->isSummed(c) ? model_->sumText(c, model_->groupSum(index, c))
                                                       : QString());
                t.lines << line;
                if (!flatOn_ && view_->isExpanded(index))
                    walk(index, level + 1);
            } else {
                const int row = model_->sourceRow(index);
                line.level = level;
                for (int c : columns)
                    line.cells << model_->displayText(c, model_->rawValue(row, c));
                t.lines << line;
            }
        }
    };
    walk({}, 0);
    // The "Общо" line is appended only when at least one visible column is summed; its unsummed
    // cells stay empty.
    bool summed = false;
    GridTableLine total;
    total.kind = GridTableLine::Total;
    total.text = QStringLiteral("Общо");
    for (int c : columns) {
        summed = summed || model_->isSummed(c);
        total.cells << (model_->isSummed(c) ? model_->sumText(c, model_->total(c)) : QString());
    }
    if (summed)
        t.lines << total;
    return t;
}

// Unlike shownTable, grouping, expansion and the total line are ignored: every leaf row in order.
// Raw values are kept beside the display texts so that numbers and dates can be written as such.
GridTable DataGrid::flatTable() const
{
    GridTable t = tableHead();
    const QList<int> columns = visualColumns();
    eachRowInOrder([&](int row) {
        GridTableLine line;
        for (int c : columns) {
            const QVariant v = model_->rawValue(row, c);
            line.values << v;
            line.cells << model_->displayText(c, v);
        }
        t.lines << line;
        return true;
    });
    return t;
}

// visit returning false stops the walk. With an engine, the count is settled first so that the
// single scan from row 0 covers all leafCount rows; otherwise the model's own row order is used.
void DataGrid::eachRowInOrder(const std::function<bool(int)> &visit) const
{
    // The engine's list is read through once rather than a page at a time.
    if (GridEngineSource *engine = model_->engine()) {
        model_->settleCount();
        engine->scan(0, model_->leafCount(), visit);
        return;
    }
    for (int row : model_->rowsInOrder())
        if (!visit(row))
            return;
}

void DataGrid::printPreview()
{
    // Printing and the PDF both take shownTable, so paper matches the grid as it is grouped and
    // expanded.
    GridPrinter(shownTable(), printTitle_, printExtra_, printFooter_).preview(this, &prompt());
}

bool DataGrid::writePdf(const QString &path) const
{
    return GridPrinter(shownTable(), printTitle_, printExtra_, printFooter_).writePdf(path);
}

bool DataGrid::exportWithDialog()
{
    // With no leaf rows, nothing is offered and false is returned. A cancelled file dialog gives
    // an empty path, and false as well.
    if (model_->leafCount() == 0)
        return false;
    const QString path = QFileDialog::getSaveFileName(
        this, exportTitle_.isEmpty() ? QStringLiteral("Експорт в Excel") : exportTitle_,
        proposedExportPath(exportStem_), spreadsheetFilter());
    if (path.isEmpty())
        return false;
    return exportTo(withSpreadsheetSuffix(path));
}

// Head captions and widths come from tableHead. The rows are streamed through eachRowInOrder, and
// total sizes both the progress range and the writer's estimate.
bool DataGrid::exportTo(const QString &path)
{
    // Row by row into the file: a list of any length costs a row's memory.
    const GridTable head = tableHead();
    const QList<int> columns = visualColumns();
    model_->settleCount();
    const int total = model_->leafCount();
    XlsxWriter writer(path, head.columns, exportTitle_, total);
    QProgressDialog progress(QStringLiteral("Експорт в Excel, моля изчакайте ..."), QStringLiteral("Отказ"),
                             0, total, this);
    progress.setWindowTitle(QStringLiteral("Експорт"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the work lasts over half a second. With auto reset off,
    // reaching total does not hide the dialog before the packing phase reuses it.
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    QElapsedTimer since;
    since.start();
    bool cancelled = false;
    int done = 0;
    if (writer.ok()) {
        QVariantList values;
        QStringList cells;
        eachRowInOrder([&](int row) {
            values.clear();
            cells.clear();
            for (int c : columns) {
                const QVariant v = model_->rawValue(row, c);
                // Only a text is written as the grid shows it.
                cells << (XlsxWriter::writtenAsText(v) ? model_->displayText(c, v) : QString());
                values << v;
            }
            writer.addRow(values, cells);
            // Progress is updated and cancel is checked once every 1000 rows: for 2500 rows, at
            // 1000 and 2000. After a cancel the lambda returns false and the scan stops.
            if (++done % 1000 == 0) {
                progress.setValue(done);
                cancelled = progress.wasCanceled();
            }
            return !cancelled;
        });
    }
    // Nothing is packed after a cancel; the writer's destructor removes its temporary file.
    if (cancelled) {
        progress.close();
        return false; // the unfinished file goes with the writer
    }
    // The rows are read; the file is packed meanwhile, the window still answering.
    progress.setLabelText(QStringLiteral("Записване на файла, моля изчакайте ..."));
    // A 0..0 range turns the bar into a busy indicator, because packing has no row count to show.
    progress.setRange(0, 0);
    QString error;
    // finish calls this about every 40 ms while the writing thread packs. The dialog is shown once
    // the minimum duration has passed, as it would have been during the rows.
    const bool written = writer.finish(&error, [&] {
        if (!progress.isVisible() && since.elapsed() >= progress.minimumDuration())
            progress.show();
        // As the dialog's own steps: events only while it keeps the window from the clerk.
        if (progress.isVisible())
            QCoreApplication::processEvents();
        cancelled = cancelled || progress.wasCanceled();
        return !cancelled;
    });
    progress.close();
    // A cancel returns false without a message. Only a real failure is reported, with the path and
    // the writer's reason.
    if (written || cancelled)
        return written;
    prompt().error(QStringLiteral("Файлът не може да бъде записан: %1\n%2").arg(path, error));
    return false;
}

} // namespace morlenta
