#include "platform/grid_export.h"

#include "platform/grid_table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morlenta {

namespace {

// Sheet names: at most 31 characters, none of []:*?/\ .
QString sheetTitle(const QString &name)
{
    QString s;
    for (QChar ch : name)
        if (!QStringLiteral("[]:*?/\\").contains(ch))
            s += ch;
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("Лист1") : s;
}

lxw_datetime toLxw(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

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
};

XlsxWriter::XlsxWriter(const QString &path, const QList<GridTableColumn> &columns, const QString &sheetName)
    : d_(std::make_unique<Impl>())
{
    const QFileInfo target(path);
    d_->target = target.absoluteFilePath();
    d_->temp = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    d_->tempName = QFile::encodeName(d_->temp);
    d_->columns = int(columns.size());
    if (!target.absoluteDir().exists()) {
        d_->error = QStringLiteral("Папката не съществува.");
        return;
    }
    // Rows go to the file as they come: a million rows cost what one does.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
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
    worksheet_freeze_panes(d_->sheet, 1, 0);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(d_->sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), head);
}

XlsxWriter::~XlsxWriter()
{
    if (d_->finished)
        return;
    if (d_->book)
        workbook_close(d_->book);
    QFile::remove(d_->temp);
}

bool XlsxWriter::ok() const
{
    return d_->book != nullptr;
}

void XlsxWriter::addRow(const QVariantList &values, const QStringList &cells)
{
    if (!d_->book || d_->row >= LXW_ROW_MAX)
        return;
    lxw_worksheet *sheet = d_->sheet;
    const lxw_row_t row = d_->row++;
    for (int c = 0; c < values.size() && c < d_->columns; ++c) {
        const QVariant &v = values[c];
        const auto col = lxw_col_t(c);
        if (v.isNull())
            continue;
        if (isNumberValue(v)) {
            worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr); break;
        case QMetaType::QDate: {
            lxw_datetime d = toLxw(QDateTime(v.toDate(), QTime(0, 0)));
            worksheet_write_datetime(sheet, row, col, &d, d_->date);
            break;
        }
        case QMetaType::QDateTime: {
            lxw_datetime d = toLxw(v.toDateTime());
            worksheet_write_datetime(sheet, row, col, &d, d_->dateTime);
            break;
        }
        default: {
            // A cell holds at most 32767 characters.
            const QString text = (c < cells.size() ? cells[c] : v.toString()).left(32767);
            if (!text.isEmpty())
                worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
        }
        }
    }
}

bool XlsxWriter::finish(QString *error)
{
    auto fail = [&](const QString &why) {
        QFile::remove(d_->temp);
        d_->finished = true;
        if (error)
            *error = why;
        return false;
    };
    if (!d_->book)
        return fail(d_->error);
    const lxw_error result = workbook_close(d_->book);
    d_->book = nullptr;
    if (result != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(result)));
    if (std::rename(d_->tempName.constData(), QFile::encodeName(d_->target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    d_->finished = true;
    return true;
}

bool writeXlsx(const QString &path, const GridTable &table, const QString &sheetName, QString *error)
{
    XlsxWriter writer(path, table.columns, sheetName);
    for (const GridTableLine &line : table.lines)
        if (line.kind == GridTableLine::Row)
            writer.addRow(line.values, line.cells);
    return writer.finish(error);
}

QString proposedExportPath(const QString &fileStem)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(withSpreadsheetSuffix(fileStem));
}

QString spreadsheetFilter()
{
    return QStringLiteral("Книга на Excel (*.xlsx)");
}

QString withSpreadsheetSuffix(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? path
                                                                       : path + QStringLiteral(".xlsx");
}

} // namespace morlenta
