#pragma once

// Spreadsheet export of a grid: a real .xlsx with numbers as numbers, dates
// as dates ("dd.mm.yyyy") and the column captions as the header row.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace morlenta {

struct GridTable;
struct GridTableColumn;

// A spreadsheet written a row at a time in constant memory, however many rows
// it gets; the file appears only when finish() succeeds, and a writer dropped
// before that (a cancelled export) leaves nothing behind.
class XlsxWriter {
public:
    XlsxWriter(const QString &path, const QList<GridTableColumn> &columns, const QString &sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;
    // false when the file could not be started (the reason in finish()).
    bool ok() const;
    // A data row: the stored values, and the texts as shown for text values.
    void addRow(const QVariantList &values, const QStringList &cells);
    bool finish(QString *error);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The data rows of `table` (group and total lines are left out). The file is
// written beside the target and moved over it only when complete, so a
// failure leaves an existing file as it was. false with `error` set on failure.
bool writeXlsx(const QString &path, const GridTable &table, const QString &sheetName, QString *error);

// The user's documents folder + stem + ".xlsx".
QString proposedExportPath(const QString &fileStem);
QString spreadsheetFilter();
// Adds ".xlsx" unless the name already ends with it.
QString withSpreadsheetSuffix(const QString &path);

} // namespace morlenta
