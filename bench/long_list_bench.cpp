// The register's list of every order in the data grid, on the demo shop of
// 10 000, 100 000 and 1 000 000 orders, on SQLite and on the server: the time
// to the first rows shown, to the end of the list, to a sort and to a
// grouping with sums, the export of the whole list, and the process's
// resident memory before, while and after the list is open. Beside each,
// the same statement run bare by the engine's own shell (sqlite3, psql).
// With "export" only the export of the sorted list is timed, beside the bare
// read of it and the floor: the spreadsheet library writing as many rows of
// the same cells on its own.
//
//   long_list_bench [sqlite|pg] [export] [orders ...]   (default: both engines; 10000 100000 1000000)
//
// The SQLite shops are /tmp/morlenta-bench-<orders>.sv (bench_shop.h); a size
// whose file is missing is made first, which takes minutes at a million.
// MORLENTA_BENCH_PG (or MORLENTA_TEST_PG) names the server.

#include "bench_shop.h"
#include "data/database.h"
#include "orders/order_register.h"
#include "platform/data_grid.h"
#include "platform/grid_table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <variant>

using namespace morlenta;

namespace {

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The statements run bare by the engine's shell, each one's time in ms.
QList<double> bareTimes(int64_t engine, int64_t orders, const QStringList &statements)
{
    QProcess p;
    QStringList script;
    QRegularExpression time;
    if (bench::onServer(engine)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=bench_%1").arg(orders));
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral("psql"));
        p.setArguments({bench::shopLocation(engine, orders), QStringLiteral("-X"), QStringLiteral("-q")});
        script << QStringLiteral("\\timing on") << QStringLiteral("\\o /dev/null");
        time.setPattern(QStringLiteral("Time: ([0-9.]+) ms"));
    } else {
        p.setProgram(QStringLiteral("sqlite3"));
        p.setArguments({QStringLiteral("-batch"), bench::shopLocation(engine, orders)});
        script << QStringLiteral(".timer on") << QStringLiteral(".output /dev/null");
        time.setPattern(QStringLiteral("Run Time: real ([0-9.]+)"));
    }
    for (const QString &s : statements)
        script << s + QLatin1Char(';');
    p.start();
    p.write(script.join(QLatin1Char('\n')).toUtf8() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(-1);
    QList<double> out;
    auto it = time.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext())
        out << it.next().captured(1).toDouble() * (bench::onServer(engine) ? 1.0 : 1000.0);
    while (out.size() < statements.size())
        out << -1;
    return out;
}

data::Database *shop(int64_t engine, int64_t orders)
{
    data::Database *db = bench::shopOf(engine, orders);
    if (!db)
        std::printf("%s %lld: no server named\n", bench::onServer(engine) ? "pg" : "sqlite",
                    (long long)orders);
    return db;
}

// A short list first, as a clerk's day has them: the first grid of a process
// loads the style, the fonts and the engine's caches once.
void warmUp(data::Database &db, const QString &sql)
{
    {
        DataGrid warm;
        warm.setKeyColumn(QStringLiteral("idPor"));
        warm.show();
        warm.setQuery(db, sql + QStringLiteral(" where idPor <= 50"));
        warm.view()->viewport()->repaint();
    }
    QApplication::processEvents();
}

double msSince(QElapsedTimer &t)
{
    const double ms = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return ms;
}

// libxlsxwriter alone writing `rows` rows of the list's first rows over and
// over, with the export's cell types and formats: what no reader can beat.
double writerFloor(const GridModel &model, int rows, const QString &path)
{
    using Cell = std::variant<std::monostate, double, bool, lxw_datetime, QByteArray>;
    const int columns = model.columnCount();
    const int sample = std::min(rows, 200);
    std::vector<Cell> cells;
    for (int r = 0; r < sample; ++r)
        for (int c = 0; c < columns; ++c) {
            const QVariant v = model.rawValue(r, c);
            const auto when = [](const QDate &d, const QTime &t) {
                return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
            };
            if (v.isNull())
                cells.emplace_back();
            else if (v.typeId() == QMetaType::Bool)
                cells.emplace_back(v.toBool());
            else if (v.typeId() == QMetaType::QDate)
                cells.emplace_back(when(v.toDate(), QTime(0, 0)));
            else if (v.typeId() == QMetaType::QDateTime)
                cells.emplace_back(when(v.toDate(), v.toDateTime().time()));
            else if (isNumberValue(v))
                cells.emplace_back(v.toDouble());
            else
                cells.emplace_back(v.toString().toUtf8());
        }
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "floor");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), "column", nullptr);
    for (int r = 0; r < rows; ++r) {
        const Cell *row = &cells[size_t(r % sample) * size_t(columns)];
        for (int c = 0; c < columns; ++c) {
            const lxw_row_t at = lxw_row_t(r + 1);
            const Cell &v = row[c];
            if (const double *d = std::get_if<double>(&v))
                worksheet_write_number(sheet, at, lxw_col_t(c), *d, nullptr);
            else if (const bool *b = std::get_if<bool>(&v))
                worksheet_write_boolean(sheet, at, lxw_col_t(c), *b, nullptr);
            else if (const lxw_datetime *dt = std::get_if<lxw_datetime>(&v)) {
                lxw_datetime copy = *dt;
                worksheet_write_datetime(sheet, at, lxw_col_t(c), &copy, date);
            } else if (const QByteArray *s = std::get_if<QByteArray>(&v); s && !s->isEmpty())
                worksheet_write_string(sheet, at, lxw_col_t(c), s->constData(), nullptr);
        }
    }
    workbook_close(book);
    return double(t.nsecsElapsed()) / 1e6;
}

// The export alone: the list as opened (in its key's order), then sorted as
// in the full run, each written whole beside the bare read in the same order.
void runExport(int64_t engine, int64_t orders)
{
    data::Database *db = shop(engine, orders);
    if (!db)
        return;
    const QString sql = orders::RegisterQuery{}.sql();
    const QString from = QStringLiteral("select * from (") + sql + QStringLiteral(") t ");
    const QList<double> bare = bareTimes(engine, orders,
                                         {from + QStringLiteral("order by idPor"),
                                          from + QStringLiteral("order by PorDate desc nulls last, idPor")});
    bench::SilentPrompt prompt;
    QTemporaryDir dir;
    warmUp(*db, sql);
    DataGrid grid;
    grid.setPrompt(&prompt);
    grid.setKeyColumn(QStringLiteral("idPor"));
    grid.resize(1000, 700);
    grid.show();
    grid.setQuery(*db, sql);
    grid.view()->viewport()->repaint();
    QApplication::processEvents();
    const double before = residentMb();
    const QString path = dir.filePath(QStringLiteral("all.xlsx"));
    QElapsedTimer t;
    t.start();
    grid.exportTo(path);
    const double byKey = msSince(t);
    const double afterKey = residentMb();
    const double size = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    grid.sortBy(QStringLiteral("PorDate"), Qt::DescendingOrder);
    grid.view()->viewport()->repaint();
    t.restart();
    grid.exportTo(path);
    const double sorted = msSince(t);
    const double after = residentMb();
    // MORLENTA_BENCH_KEEP names a folder where the sorted list's file is kept for a look.
    if (const QString keep = qEnvironmentVariable("MORLENTA_BENCH_KEEP"); !keep.isEmpty())
        QFile::copy(path, QDir(keep).filePath(QStringLiteral("export-%1-%2.xlsx")
                                                  .arg(bench::onServer(engine) ? QStringLiteral("pg")
                                                                               : QStringLiteral("sqlite"))
                                                  .arg(orders)));
    const double floor =
        writerFloor(*grid.gridModel(), grid.rowCount(), dir.filePath(QStringLiteral("floor.xlsx")));
    std::printf(
        "%-6s %8lld orders, %8d rows | export ms: by key %8.0f (bare read %6.0f), by date %8.0f (bare "
        "read %6.0f); writer alone %8.0f | %.1f MB file | MB: before %.0f, after export by key %.0f, sorted "
        "and exported %.0f\n",
        bench::onServer(engine) ? "pg" : "sqlite", (long long)orders, grid.rowCount(), byKey, bare[0], sorted,
        bare[1], floor, size, before, afterKey, after);
    std::fflush(stdout);
}

void run(int64_t engine, int64_t orders)
{
    data::Database *db = shop(engine, orders);
    if (!db)
        return;
    const QString sql = orders::RegisterQuery{}.sql();
    const QString from = QStringLiteral("select * from (") + sql + QStringLiteral(") t ");
    const QString nullsLast = QStringLiteral(" desc nulls last");
    const QList<double> bare = bareTimes(
        engine, orders,
        {from + QStringLiteral("order by idPor limit 200"),
         from + QStringLiteral("order by idPor desc limit 200"),
         from + QStringLiteral("order by PorDate") + nullsLast + QStringLiteral(", idPor limit 200"),
         QStringLiteral("select Marka, count(*), sum(sumAll) from (") + sql +
             QStringLiteral(") t group by Marka order by Marka"),
         from + QStringLiteral("order by idPor"),
         from + QStringLiteral("order by PorDate") + nullsLast + QStringLiteral(", idPor limit 200 offset ") +
             QString::number(orders / 2)});

    bench::SilentPrompt prompt;
    QTemporaryDir dir;
    warmUp(*db, sql);
    const double before = residentMb();
    double pause = 0;
    double first, sums, end, sort, middle, group, expand, exported, during, grouped, afterExport;
    int rows;
    {
        DataGrid grid;
        grid.setPrompt(&prompt);
        grid.setKeyColumn(QStringLiteral("idPor"));
        grid.resize(1000, 700);
        grid.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        grid.setQuery(*db, sql);
        grid.setSummedColumns({QStringLiteral("sumAll")});
        grid.view()->viewport()->repaint();
        first = msSince(t);
        // The count and the footer's sums follow; the window keeps answering meanwhile.
        while (grid.gridModel()->totalsPending() || grid.gridModel()->countPending()) {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            pause = std::max(pause, double(step.nsecsElapsed()) / 1e6);
            QThread::usleep(500);
        }
        sums = msSince(t);
        rows = grid.rowCount();
        t.restart();
        grid.view()->scrollToBottom();
        grid.view()->viewport()->repaint();
        end = msSince(t);
        grid.sortBy(QStringLiteral("PorDate"), Qt::DescendingOrder);
        grid.view()->viewport()->repaint();
        sort = msSince(t);
        // The middle of the sorted list, once the keys in its order are read aside.
        QApplication::processEvents();
        QThread::msleep(2000);
        QApplication::processEvents();
        t.restart();
        grid.setCurrentSourceRow(rows / 2);
        grid.view()->viewport()->repaint();
        middle = msSince(t);
        during = residentMb();
        // Grouped as the clerk first sees it (groups closed), then every group opened.
        grid.setGroupColumns({QStringLiteral("Marka")});
        grid.view()->viewport()->repaint();
        group = msSince(t);
        grid.fullExpand();
        grid.view()->viewport()->repaint();
        expand = msSince(t);
        grouped = residentMb();
        grid.setGroupColumns({});
        t.restart();
        grid.exportTo(dir.filePath(QStringLiteral("all.xlsx")));
        exported = msSince(t);
        afterExport = residentMb();
    }
    QApplication::processEvents();
    const double after = residentMb();
    std::printf("%-6s %8lld orders, %8d rows | ms: first %7.1f (bare %7.1f)  count and sums after %7.1f "
                "(longest pause %5.1f)  end %7.1f (bare %7.1f)  "
                "sort %7.1f (bare %7.1f)  middle %7.1f (bare %7.1f)  group %7.1f (bare %7.1f)  all groups "
                "opened %7.1f  export %8.0f "
                "(bare %8.0f) | "
                "MB: before %.0f, open %.0f, grouped and opened %.0f, after export %.0f, closed %.0f\n",
                bench::onServer(engine) ? "pg" : "sqlite", (long long)orders, rows, first, bare[0], sums,
                pause, end, bare[1], sort, bare[2], middle, bare[5], group, bare[3], expand, exported,
                bare[4], before, during, grouped, afterExport, after);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QList<int64_t> sizes, engines;
    bool exportOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "export")
            exportOnly = true;
        else if (a == "sqlite" || a == "pg")
            engines << (a == "pg" ? 1 : 0);
        else
            sizes << a.toLongLong();
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    if (engines.isEmpty())
        engines = {0, 1};
    for (int64_t engine : engines)
        for (int64_t orders : sizes)
            exportOnly ? runExport(engine, orders) : run(engine, orders);
    bench::closeShops();
    return 0;
}
