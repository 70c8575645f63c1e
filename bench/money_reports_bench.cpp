// The manager's money reports on a busy shop: the financial summary, the
// profit report and the salary report for the last year and the last five
// years. Each is timed as the window does it, from the button that shows the
// period to its rows on screen, and bare: the same statements on the engine,
// every row read. The shops are those of bench_shop.h (demo shop, both engines).

#include "bench_shop.h"
#include "common/local_settings.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/profit.h"
#include "finance/tsr_spr_pech.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "staff/salaries.h"
#include "staff/tsr_paym.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

using namespace morlenta;

namespace {

enum Report : int64_t { Summary, Profit, Salaries };

const char *reportName(int64_t r)
{
    static const char *const names[] = {"summary", "profit", "salaries"};
    return names[r];
}

struct Period {
    QDate from, to;
};

Period lastYears(int64_t years)
{
    const QDate today = QDate::currentDate();
    return {today.addYears(-int(years)).addDays(1), today};
}

void label(benchmark::State &state, int rows)
{
    state.SetLabel(std::string(bench::onServer(state.range(0)) ? "pg " : "sqlite ") + reportName(state.range(2)) +
                   " " + std::to_string(state.range(3)) + "y");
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

// The statements of a report, run bare.
int bareReport(data::Database &db, int64_t report, const Period &p)
{
    switch (report) {
    case Summary: {
        // As the summary asks: profit by source and currency, then the two sums.
        const QVariantList params{p.from, p.to};
        const QString where = QStringLiteral(" where Data >= ? and Data <= ?");
        QSqlQuery q = db.exec(QStringLiteral("select idNote, idVal, sum(Pech) from pech") + where +
                                  QStringLiteral(" group by idNote, idVal"),
                              params);
        int rows = readAll(q);
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("select sum(suma) from prihodi") + where, params));
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("select sum(suma) from expenses") + where, params));
        return rows + 2;
    }
    case Profit: {
        const finance::ProfitList l = finance::profitList(p.from, p.to, p.to);
        QSqlQuery q = db.exec(l.sql, l.params);
        return readAll(q);
    }
    default: {
        const staff::SalaryReport r = staff::paidSalaries(p.from, p.to);
        QSqlQuery q = db.exec(r.sql, r.params);
        return readAll(q);
    }
    }
}

} // namespace

static void BM_MoneyBare(benchmark::State &state)
{
    data::Database *db = bench::shop(state);
    if (!db)
        return;
    const Period p = lastYears(state.range(3));
    int rows = 0;
    for (auto _ : state)
        rows = bareReport(*db, state.range(2), p);
    label(state, rows);
}

// The window, opened as the command opens it (counted apart, "open_ms"); the
// period typed in; then timed from the button to the rows painted.
static void BM_MoneyWindow(benchmark::State &state)
{
    data::Database *db = bench::shop(state);
    if (!db)
        return;
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath(QStringLiteral("bench.conf")));
    bench::SilentPrompt prompt;
    Session session;
    session.db = db;
    session.prompt = &prompt;
    session.settings = &settings;
    session.clerkName = QStringLiteral("Администратор");
    session.rights = QString(60, QLatin1Char('1'));
    const Period p = lastYears(state.range(3));
    const int64_t report = state.range(2);
    double open = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QDialog> w;
        DataGrid *grid = nullptr;
        if (report == Salaries) {
            auto *z = new staff::TsrSprZapl(session);
            w.reset(z);
            grid = z->grid;
        } else if (report == Profit) {
            auto *s = new finance::TsrSprPech(session, p.to);
            w.reset(s);
            grid = s->grid;
        } else {
            auto *f = new finance::TfrmFinSum(session, p.to);
            w.reset(f);
            grid = f->grid;
        }
        w->show();
        QApplication::processEvents();
        open += double(t.nsecsElapsed()) / 1e6;

        t.restart();
        if (report == Salaries) {
            // The report follows each box, as the clerk fills them: the start, then the end.
            auto *z = static_cast<staff::TsrSprZapl *>(w.get());
            setDateOf(z->dateFrom, p.from);
            setDateOf(z->dateTo, p.to);
        } else if (report == Profit) {
            auto *s = static_cast<finance::TsrSprPech *>(w.get());
            setDateOf(s->period->date2, p.to);
            setDateOf(s->period->date1, p.from);
            t.restart();
            s->btnSpr->click();
        } else {
            auto *f = static_cast<finance::TfrmFinSum *>(w.get());
            setDateOf(f->period->date2, p.to);
            setDateOf(f->period->date1, p.from);
            t.restart();
            f->btnCalc->click();
        }
        grid->view()->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        rows = grid->rowCount();
    }
    label(state, rows);
    state.counters["open_ms"] = open / double(state.iterations());
}

static void moneyArgs(benchmark::internal::Benchmark *b)
{
    // A smaller shop for a quick look: MORLENTA_BENCH_ORDERS=10000.
    const int64_t orders = qEnvironmentVariableIntValue("MORLENTA_BENCH_ORDERS") > 0
                               ? qEnvironmentVariableIntValue("MORLENTA_BENCH_ORDERS")
                               : 1000000;
    for (int64_t engine : {0, 1})
        for (int64_t report : {Summary, Profit, Salaries})
            for (int64_t years : {1, 5})
                b->Args({engine, orders, report, years});
    b->ArgNames({"pg", "orders", "report", "years"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MoneyBare)->Apply(moneyArgs)->UseRealTime();
BENCHMARK(BM_MoneyWindow)->Apply(moneyArgs)->UseManualTime();

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
