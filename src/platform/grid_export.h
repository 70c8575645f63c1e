#pragma once

// Spreadsheet export of a grid: a real .xlsx with numbers as numbers, dates
// as dates ("dd.mm.yyyy") and the column captions as the header row.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace morlenta {

struct GridTable;
struct GridTableColumn;

// A spreadsheet written a row at a time in constant memory, however many rows
// it gets; the file appears only when finish() succeeds, and a writer dropped
// before that (a cancelled export) leaves nothing behind. The rows are written
// and the file packed on a thread of its own while the caller reads the next ones.
class XlsxWriter {
public:
    // `expectedRows`: how many rows will come, for a sheet that may outgrow
    // the plain zip format (0: a short one).
    XlsxWriter(const QString &path, const QList<GridTableColumn> &columns, const QString &sheetName,
               qint64 expectedRows = 0);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;
    // false when the file could not be started (the reason in finish()).
    bool ok() const;
    // Whether a value goes to the sheet as text (as the grid shows it);
    // numbers, dates and yes/no go as values of their own, empty ones not at all.
    static bool writtenAsText(const QVariant &value);
    // A data row: the stored values, and the texts as shown for the values
    // written as text (the others' texts are not read).
    void addRow(const QVariantList &values, const QStringList &cells);
    // Packing a long sheet takes a while: `waiting`, when given, is called
    // every few hundredths of a second until it is done; if it says false the
    // file is dropped when packed, and finish returns false with no error.
    bool finish(QString *error, const std::function<bool()> &waiting = {});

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
