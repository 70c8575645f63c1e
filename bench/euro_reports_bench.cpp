// The profit report and the financial summary of the last five years on a
// shop that changed over to the euro inside them (on the first day of this
// year, when the demo shop has not changed over: that row is written in a
// transaction that is never committed, so the shop stays as it was). Each is
// timed three ways: bare, the statements the reports ran before the euro,
// every row read; the report's logic (its rows and its totals in euro with
// the leva rows at the fixed rate); and the window, from its button to the
// rows painted. The shops are those of bench_shop.h (demo shop, both engines).

#include "bench_shop.h"
#include "common/local_settings.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"
#include "finance/profit.h"
#include "finance/report_total.h"
#include "finance/tsr_spr_pech.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <optional>

using namespace morlenta;

namespace {

enum Report : int64_t { Summary, Profit };

struct Period {
    QDate from, to;
};

Period fiveYears()
{
    const QDate today = QDate::currentDate();
    return {today.addYears(-5).addDays(1), today};
}

// The shop changed over inside the period for as long as it lives; rolled back after.
// `on` false: the shop as it is (the window as it ran before the euro, on a shop that keeps leva).
class ChangedOver {
public:
    explicit ChangedOver(data::Database &db, bool on = true)
    {
        if (!on || finance::euroFrom(db).isValid())
            return;
        tx_.emplace(db);
        db.insert(QStringLiteral("changeover"),
                  {{QStringLiteral("id"), 1},
                   {QStringLiteral("Day"), QDate(QDate::currentDate().year(), 1, 1)},
                   {QStringLiteral("Kind"), 1}});
    }

private:
    std::optional<data::Transaction> tx_;
};

void label(benchmark::State &state, int rows, data::Database &db)
{
    const QDate d = finance::euroFrom(db);
    state.SetLabel(
        std::string(bench::onServer(state.range(0)) ? "pg " : "sqlite ") +
        (state.range(2) == Summary ? "summary" : "profit") + " 5y, " +
        (d.isValid() ? "euro from " + d.toString(Qt::ISODate).toStdString() : std::string("leva")));
    state.counters["rows"] = rows;
}

int readAll(QSqlQuery &q)
{
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

// What the reports ran before the euro, every row read.
int bare(data::Database &db, int64_t report, const Period &p)
{
    if (report == Profit) {
        const finance::ProfitList l = finance::profitList(p.from, p.to, p.to);
        QSqlQuery q = db.exec(l.sql, l.params);
        return readAll(q);
    }
    const QVariantList params{p.from, p.to};
    const QString where = QStringLiteral(" where Data >= ? and Data <= ?");
    QSqlQuery q = db.exec(QStringLiteral("select idNote, idVal, sum(Pech) from pech") + where +
                              QStringLiteral(" group by idNote, idVal"),
                          params);
    const int rows = readAll(q);
    benchmark::DoNotOptimize(db.scalar(QStringLiteral("select sum(suma) from prihodi") + where, params));
    benchmark::DoNotOptimize(db.scalar(QStringLiteral("select sum(suma) from expenses") + where, params));
    return rows + 2;
}

// The report's logic in a changed-over shop, as its window runs it: the
// changeover day read once, the rows, and their totals in the period's currency.
int logic(data::Database &db, int64_t report, const Period &p)
{
    const finance::DayCurrency days(db);
    if (report == Profit) {
        const finance::ProfitList l = finance::profitList(p.from, p.to, p.to);
        QSqlQuery q = db.exec(l.sql, l.params);
        finance::ReportTotal total(days.ofPeriod(p.to, p.to));
        int rows = 0;
        while (q.next()) {
            total.add(q.value(4).toDouble(), q.value(3).toInt());
            ++rows;
        }
        benchmark::DoNotOptimize(total.text());
        return rows;
    }
    QList<finance::SummaryLine> lines = finance::financialSummary(db, p.from, p.to, days);
    benchmark::DoNotOptimize(
        finance::computeTotals(lines, days.ofPeriod(p.to, p.to), days.changedOver(), nullptr));
    return int(lines.size());
}

} // namespace

static void BM_EuroReportBare(benchmark::State &state)
{
    data::Database *db = bench::shop(state);
    if (!db)
        return;
    const ChangedOver euro(*db);
    const Period p = fiveYears();
    int rows = 0;
    for (auto _ : state)
        rows = bare(*db, state.range(2), p);
    label(state, rows, *db);
}

static void BM_EuroReportLogic(benchmark::State &state)
{
    data::Database *db = bench::shop(state);
    if (!db)
        return;
    const ChangedOver euro(*db);
    const Period p = fiveYears();
    int rows = 0;
    for (auto _ : state)
        rows = logic(*db, state.range(2), p);
    label(state, rows, *db);
}

// The window as the command opens it; the period set; timed from the button to
// the rows painted. Argument "euro" 0: the same window on the shop kept in leva.
static void BM_EuroReportWindow(benchmark::State &state)
{
    data::Database *db = bench::shop(state);
    if (!db)
        return;
    const ChangedOver euro(*db, state.range(3) != 0);
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath(QStringLiteral("bench.conf")));
    bench::SilentPrompt prompt;
    Session session;
    session.db = db;
    session.prompt = &prompt;
    session.settings = &settings;
    session.clerkName = QStringLiteral("Администратор");
    session.rights = QString(60, QLatin1Char('1'));
    const Period p = fiveYears();
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<QDialog> w;
        DataGrid *grid = nullptr;
        QPushButton *button = nullptr;
        if (state.range(2) == Profit) {
            auto *s = new finance::TsrSprPech(session, p.to);
            setDateOf(s->period->date2, p.to);
            setDateOf(s->period->date1, p.from);
            w.reset(s);
            grid = s->grid;
            button = s->btnSpr;
        } else {
            auto *f = new finance::TfrmFinSum(session, p.to);
            setDateOf(f->period->date2, p.to);
            setDateOf(f->period->date1, p.from);
            w.reset(f);
            grid = f->grid;
            button = f->btnCalc;
        }
        w->show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        button->click();
        grid->view()->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        rows = grid->rowCount();
    }
    label(state, rows, *db);
}

static void euroArgs(benchmark::internal::Benchmark *b, bool both)
{
    // A smaller shop for a quick look: MORLENTA_BENCH_ORDERS=10000.
    const int64_t orders = qEnvironmentVariableIntValue("MORLENTA_BENCH_ORDERS") > 0
                               ? qEnvironmentVariableIntValue("MORLENTA_BENCH_ORDERS")
                               : 1000000;
    for (int64_t engine : {0, 1})
        for (int64_t report : {Summary, Profit})
            for (int64_t euro : {int64_t(1), int64_t(0)})
                if (both || euro == 1)
                    b->Args({engine, orders, report, euro});
    b->ArgNames({"pg", "orders", "report", "euro"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_EuroReportBare)->Apply([](auto *b) { euroArgs(b, false); }) -> UseRealTime();
BENCHMARK(BM_EuroReportLogic)->Apply([](auto *b) { euroArgs(b, false); }) -> UseRealTime();
BENCHMARK(BM_EuroReportWindow)->Apply([](auto *b) { euroArgs(b, true); }) -> UseManualTime();

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
