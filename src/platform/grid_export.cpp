/*
 * Writes a spreadsheet with libxlsxwriter in constant-memory mode, with a worker thread doing the
 * writing. The constructor creates the workbook under a hidden temporary name beside the target,
 * writes the bold head row and starts the thread. addRow turns each row's values into typed cells
 * and collects them in batches of 256 rows, handed to the thread through a queue of at most four.
 * finish hands over the last batch, waits while the thread writes and packs the book, then renames
 * the temporary file onto the target. Destroying an unfinished writer drops the queued rows and
 * deletes the temporary file.
 */
#include "platform/grid_export.h"

#include "platform/grid_table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace morlenta {

namespace {

// Sheet names: at most 31 characters, none of []:*?/\ .
QString sheetTitle(const QString &name)
{
    // The forbidden characters are dropped, the rest trimmed and cut to 31, so "Sales [Q1]"
    // becomes "Sales Q1". A name left empty becomes "Лист1".
    QString s;
    for (QChar ch : name)
        if (!QStringLiteral("[]:*?/\\").contains(ch))
            s += ch;
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Лист1") : s;
}

// A date's parts as they are: through QDateTime every value would ask the
// time zone's rules again.
lxw_datetime toLxw(const QDate &d, const QTime &t)
{
    // Milliseconds join the seconds as a fraction: 12 s 500 ms gives 12.5.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

// A row's cells ready for the sheet, handed to the writing thread a batch at a time.
struct XlsxCell {
    // Bool keeps 0 or 1 in number. text is an index into the batch's texts, not the text itself,
    // so cells stay small and are copied cheaply.
    enum Kind : quint8 { Number, Bool, Date, DateTime, Text };
    lxw_row_t row;
    lxw_col_t column;
    Kind kind;
    double number;
    lxw_datetime when;
    qsizetype text; // in the batch's texts
};

struct XlsxBatch {
    std::vector<XlsxCell> cells;
    std::vector<QString> texts;
    // Counts rows added, including rows whose cells were all skipped, so batches are cut by rows
    // and not by cells.
    int rows = 0;
};

// Once the thread starts, book, sheet and the formats are used only by it. row is the next sheet
// row, starting at 1 below the head row 0. finished means the temporary file is settled, renamed
// or removed, so the destructor does nothing.
struct XlsxWriter::Impl {
    QString target;
    QString temp;
    QByteArray tempName;
    QString error;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    int columns = 0;
    lxw_row_t row = 1;
    bool finished = false;

    XlsxBatch filling;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<XlsxBatch> queue; // under the lock
    bool closing = false;        // under the lock: no more batches
    bool dropped = false;        // under the lock: the rest is not written
    bool closed = false;         // under the lock
    lxw_error result = LXW_NO_ERROR;

    void start();
    void hand(XlsxBatch batch);
    void write(const XlsxBatch &batch, QByteArray &utf8);
    // Ends the thread after the batches handed (or none of them when dropped);
    // the file is packed by then.
    void stop(bool drop);
};

namespace {

// Rows per batch and batches waiting at most: the memory stays what a few hundred rows take.
constexpr int kBatchRows = 256;
constexpr size_t kBatchesWaiting = 4;

} // namespace

void XlsxWriter::Impl::start()
{
    thread = std::thread([this] {
        // The loop waits for a batch, for closing or for dropped. Dropped clears what waits, and
        // the loop ends only on an empty queue, so closing first drains every batch. The notify
        // after taking a batch frees a hand() blocked on a full queue. The utf8 buffer is reused
        // for every text.
        QByteArray utf8;
        for (;;) {
            XlsxBatch batch;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [this] { return !queue.empty() || closing || dropped; });
                if (dropped)
                    queue.clear();
                if (queue.empty())
                    break;
                batch = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            write(batch, utf8);
        }
        bool drop;
        {
            const std::lock_guard<std::mutex> hold(lock);
            drop = dropped;
        }
        lxw_error packed = LXW_NO_ERROR;
        // On drop, the sheet's temporary row file is closed and its pointers cleared before the
        // book is freed rather than closed, so nothing is packed. Otherwise workbook_close packs
        // the file.
        if (drop) {
            // Packing what was written only to delete it would keep the
            // clerk waiting after a cancel: the sheet's rows are let go unread.
            if (sheet && sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
                sheet->file = nullptr;
            }
            lxw_workbook_free(book);
        } else {
            packed = workbook_close(book);
        }
        // result and closed are published under the lock; finish waits on closed.
        const std::lock_guard<std::mutex> hold(lock);
        result = packed;
        closed = true;
        changed.notify_all();
    });
}

void XlsxWriter::Impl::hand(XlsxBatch batch)
{
    {
        std::unique_lock<std::mutex> hold(lock);
        // The caller blocks while four batches wait, so reading rows cannot outrun writing and the
        // memory stays bounded.
        changed.wait(hold, [this] { return queue.size() < kBatchesWaiting; });
        queue.push_back(std::move(batch));
    }
    changed.notify_all();
}

void XlsxWriter::Impl::write(const XlsxBatch &batch, QByteArray &utf8)
{
    for (const XlsxCell &c : batch.cells) {
        switch (c.kind) {
        case XlsxCell::Number: worksheet_write_number(sheet, c.row, c.column, c.number, nullptr); break;
        case XlsxCell::Bool: worksheet_write_boolean(sheet, c.row, c.column, c.number != 0, nullptr); break;
        case XlsxCell::Date:
        case XlsxCell::DateTime: {
            lxw_datetime when = c.when;
            worksheet_write_datetime(sheet, c.row, c.column, &when,
                                     c.kind == XlsxCell::Date ? date : dateTime);
            break;
        }
        case XlsxCell::Text: {
            const QString &text = batch.texts[size_t(c.text)];
            // UTF-8 takes at most three bytes per UTF-16 unit, plus one for the terminator: a
            // 10-character text reserves 31 bytes.
            utf8.resize(text.size() * 3 + 1);
            QStringEncoder encoder(QStringEncoder::Utf8);
            char *end = encoder.appendToBuffer(utf8.data(), text);
            *end = '\0';
            worksheet_write_string(sheet, c.row, c.column, utf8.constData(), nullptr);
            break;
        }
        }
    }
}

void XlsxWriter::Impl::stop(bool drop)
{
    // Returns at once when the thread was never started. Afterwards book is cleared because the
    // thread has already closed or freed it.
    if (!thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        closing = true;
        dropped = dropped || drop;
    }
    changed.notify_all();
    thread.join();
    book = nullptr; // closed by the thread
}

XlsxWriter::XlsxWriter(const QString &path, const QList<GridTableColumn> &columns, const QString &sheetName,
                       qint64 expectedRows)
    : d_(std::make_unique<Impl>())
{
    const QFileInfo target(path);
    d_->target = target.absoluteFilePath();
    // The temporary file sits in the target's own folder, so the final rename stays within one
    // file system. The UUID keeps concurrent exports to one name apart.
    d_->temp = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    d_->tempName = QFile::encodeName(d_->temp);
    d_->columns = int(columns.size());
    if (!target.absoluteDir().exists()) {
        d_->error = QStringLiteral("Папката не съществува.");
        return;
    }
    // Rows go to the file as they come: a million rows cost what one does.
    // A sheet past 4 GB needs the zip format's large sizes, or its package is
    // written broken; a cell takes well under 100 bytes but for long texts.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Rows times columns over ten million cells selects zip64: 1,000,000 rows × 12 columns =
    // 12,000,000 does; 500,000 × 12 = 6,000,000 does not.
    options.use_zip64 =
        expectedRows * std::max<qint64>(1, columns.size()) > 10'000'000 ? LXW_TRUE : LXW_FALSE;
    d_->book = workbook_new_opt(d_->tempName.constData(), &options);
    if (!d_->book) {
        d_->error = QStringLiteral("Не може да се създаде работна книга.");
        return;
    }
    const QByteArray title = sheetTitle(sheetName).toUtf8();
    d_->sheet = workbook_add_worksheet(d_->book, title.constData());
    lxw_format *head = workbook_add_format(d_->book);
    format_set_bold(head);
    d_->date = workbook_add_format(d_->book);
    format_set_num_format(d_->date, "dd.mm.yyyy");
    d_->dateTime = workbook_add_format(d_->book);
    format_set_num_format(d_->dateTime, "dd.mm.yyyy hh:mm:ss");
    for (int c = 0; c < columns.size(); ++c)
        worksheet_set_column(d_->sheet, lxw_col_t(c), lxw_col_t(c), qBound(6.0, columns[c].width / 7.0, 80.0),
                             nullptr);
    // Freezes the head row, so it stays in view while scrolling.
    worksheet_freeze_panes(d_->sheet, 1, 0);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(d_->sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), head);
    // Started only after the head row and the formats are written; from here on only the thread
    // writes to the sheet.
    d_->start();
}

XlsxWriter::~XlsxWriter()
{
    // An unfinished writer, as after a cancelled export, drops the queued rows, waits for the
    // thread, and removes the temporary file, leaving any target untouched.
    if (d_->finished)
        return;
    d_->stop(true);
    if (d_->book)
        workbook_close(d_->book);
    QFile::remove(d_->temp);
}

bool XlsxWriter::ok() const
{
    return d_->book != nullptr;
}

bool XlsxWriter::writtenAsText(const QVariant &v)
{
    // Nulls, numbers, bools, dates and date-times become typed cells. Only the rest is written as
    // text, so only the rest needs the grid's display text.
    if (v.isNull() || isNumberValue(v))
        return false;
    const int type = v.typeId();
    return type != QMetaType::Bool && type != QMetaType::QDate && type != QMetaType::QDateTime;
}

void XlsxWriter::addRow(const QVariantList &values, const QStringList &cells)
{
    // Without a book, or once the sheet's row limit is reached, the row is not written.
    if (!d_->book || d_->row >= LXW_ROW_MAX)
        return;
    XlsxBatch &batch = d_->filling;
    const lxw_row_t row = d_->row++;
    for (int c = 0; c < values.size() && c < d_->columns; ++c) {
        const QVariant &v = values[c];
        if (v.isNull())
            continue;
        // A null value leaves its cell empty. A text cell prefers the display text given for the
        // column and falls back to toString; an empty text writes no cell.
        XlsxCell cell{row, lxw_col_t(c), XlsxCell::Number, 0, {}, 0};
        if (isNumberValue(v)) {
            cell.number = v.toDouble();
        } else if (v.typeId() == QMetaType::Bool) {
            cell.kind = XlsxCell::Bool;
            cell.number = v.toBool() ? 1 : 0;
        } else if (v.typeId() == QMetaType::QDate) {
            cell.kind = XlsxCell::Date;
            cell.when = toLxw(v.toDate(), QTime(0, 0));
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            cell.kind = XlsxCell::DateTime;
            cell.when = toLxw(dt.date(), dt.time());
        } else {
            // A cell holds at most 32767 characters.
            QString text = (c < cells.size() ? cells[c] : v.toString()).left(32767);
            if (text.isEmpty())
                continue;
            cell.kind = XlsxCell::Text;
            cell.text = qsizetype(batch.texts.size());
            batch.texts.push_back(std::move(text));
        }
        batch.cells.push_back(cell);
    }
    // Every 256th row hands the batch over and leaves a fresh empty one; hand may block.
    if (++batch.rows >= kBatchRows)
        d_->hand(std::exchange(batch, XlsxBatch{}));
}

bool XlsxWriter::finish(QString *error, const std::function<bool()> &waiting)
{
    // Each failure removes the temporary file and marks the writer finished, so the destructor
    // does not repeat it. error is left empty when the cause is a cancel.
    auto fail = [&](const QString &why) {
        QFile::remove(d_->temp);
        d_->finished = true;
        if (error)
            *error = why;
        return false;
    };
    if (!d_->book)
        return fail(d_->error);
    if (d_->filling.rows > 0)
        d_->hand(std::exchange(d_->filling, XlsxBatch{}));
    {
        const std::lock_guard<std::mutex> hold(d_->lock);
        // Set after the last hand-over, so the thread drains the queue and then packs.
        d_->closing = true;
    }
    d_->changed.notify_all();
    bool kept = true;
    // Every 40 ms it checks whether the thread has closed, runs waiting with the lock released,
    // and keeps a false once seen. A false does not stop the packing: it runs to its end, and the
    // file is removed afterwards.
    if (waiting) {
        std::unique_lock<std::mutex> hold(d_->lock);
        while (!d_->changed.wait_for(hold, std::chrono::milliseconds(40), [this] { return d_->closed; })) {
            hold.unlock();
            kept = waiting() && kept;
            hold.lock();
        }
    }
    d_->stop(false);
    if (!kept)
        return fail(QString());
    if (d_->result != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(d_->result)));
    // Moves the finished file onto the target; on failure the system's error text is reported and
    // the temporary file is removed.
    if (std::rename(d_->tempName.constData(), QFile::encodeName(d_->target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    d_->finished = true;
    return true;
}

bool writeXlsx(const QString &path, const GridTable &table, const QString &sheetName, QString *error)
{
    // The whole table is written at once, Row lines only, so group and total lines are skipped.
    // With no waiting callback, finish blocks until the file is packed.
    XlsxWriter writer(path, table.columns, sheetName, table.lines.size());
    for (const GridTableLine &line : table.lines)
        if (line.kind == GridTableLine::Row)
            writer.addRow(line.values, line.cells);
    return writer.finish(error);
}

QString proposedExportPath(const QString &fileStem)
{
    // Proposes the stem, with its suffix, in the user's documents folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(withSpreadsheetSuffix(fileStem));
}

QString spreadsheetFilter()
{
    return QStringLiteral("Книга на Excel (*.xlsx)");
}

QString withSpreadsheetSuffix(const QString &path)
{
    // The suffix check ignores case: "list.XLSX" stays as it is, while "list" becomes "list.xlsx".
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? path
                                                                       : path + QStringLiteral(".xlsx");
}

} // namespace morlenta
