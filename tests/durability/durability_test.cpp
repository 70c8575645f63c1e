// Killed in the middle of its work, the program loses nothing and leaves
// nothing half-written: a child process posts the shop's actions without
// pause (posting_worker) and is killed with SIGKILL at random moments; after
// every kill the database opens, passes its integrity check and adds up.
// MORLENTA_CRASH_KILLS sets the number of kills per engine (default 12).

#include "common/money.h"
#include "data/database.h"
#include "data/snapshot.h"
#include "maintenance/demo_database.h"
#include "support/db_fixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>

#include <cstdio>

#include <csignal>
#include <memory>
#include <random>
#include <vector>

#include <signal.h>

namespace morlenta::test {
namespace {

// The client name the posting worker gives every order it takes in. It must equal the worker's own
// constant, or orders() and the paid-order checks in till() would select none of the worker's
// orders.
const QString kClient = QStringLiteral("Клиент Проверка");

// The row ids the demo shop ended with: what lies above them is the worker's.
struct Baseline {
    // Per log table, the largest row id before any worker ran. Checks look only at rows above it,
    // so the demo shop's own history is never judged against the worker's rules.
    QHash<QString, qint64> lastId;
    // Keyed by parts id. stock() walks only these keys, so an article created later is never
    // compared.
    QHash<qint64, qint64> stockResidual; // per article: stock less what its logs explain
};

// The tables whose high-water mark baselineOf records. after() reads a table missing here as 0,
// which would make every row of that table count as the worker's.
const char *const kLogTables[] = {"kasa",    "porychka", "sprSales", "razpiski",  "payNoFact",
                                  "zaplati", "sprDost",  "payments", "Part_Moves", "FactData"};

// porychka is keyed by idPor, the others by id. coalesce turns an empty table into 0, so a later
// "id > 0" takes all its rows. The table name is spliced into the SQL, so it must come from
// kLogTables.
qint64 lastId(data::Database &db, const QString &table)
{
    const QString key = table == QLatin1String("porychka") ? QStringLiteral("idPor") : QStringLiteral("id");
    return db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(key, table)).toLongLong();
}

// Stock against deliveries, sales (and pieces held in open packages), issues
// to orders and their take-backs: the difference is what the demo shop's own
// history (returns to suppliers, pieces handed to technicians) left, and no
// posting may change it.
QHash<qint64, qint64> stockResidual(data::Database &db)
{
    QHash<qint64, qint64> out;
    // Per article: stock, less deliveries, plus counter and package sales, less movements. Issues
    // to orders are logged as negative movements, so subtracting them adds them back. Example:
    // stock 5, delivered 10, sold 3, issued 2 (movement -2) gives 5 - 10 + 3 - (-2) = 0. A
    // delivery of 4 raises both stock and sprDost by 4, so the result does not change.
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("select p.id, coalesce(p.amnt, 0)"
                               " - coalesce((select sum(amnt) from sprDost where partID = p.id), 0)"
                               " + coalesce((select sum(amnt) from sprSales where idPart = p.id), 0)"
                               " + coalesce((select sum(amnt) from tmpSales where idPart = p.id), 0)"
                               " - coalesce((select sum(amnt) from Part_Moves where idPart = p.id), 0)"
                               " from parts p order by p.id"));
    // Column 0 is the parts id and column 1 the residual.
    for (const QVariantList &r : rows)
        out.insert(r[0].toLongLong(), r[1].toLongLong());
    return out;
}

// Called once in SetUp, before any worker starts. Every later check in a test therefore compares
// against the same demo state, even as the worker's rows pile up over many kills.
Baseline baselineOf(data::Database &db)
{
    Baseline b;
    for (const char *t : kLogTables)
        b.lastId.insert(QString::fromLatin1(t), lastId(db, QString::fromLatin1(t)));
    b.stockResidual = stockResidual(db);
    return b;
}

// Runs every invariant over one open database against a Baseline. It keeps references only, so the
// database and the baseline must outlive it, as they do inside check().
class Checker {
public:
    Checker(data::Database &db, const Baseline &b) : db_(db), b_(b) {}

    // Every failed invariant as a line; empty when the database adds up.
    QStringList problems()
    {
        // Failures are collected rather than thrown. A single call reports every broken invariant,
        // not only the first one found.
        if (!data::integrityOk(db_))
            fail(QStringLiteral("integrity check failed"));
        stock();
        till();
        orders();
        // Each of these queries lists the keys that occur more than once, so an empty result
        // passes. Two computers taking the same number at once would show up here.
        unique(QStringLiteral("select idPor from porychka group by idPor having count(*) > 1"),
               "order number");
        unique(QStringLiteral("select RazpNo from razpiski group by RazpNo having count(*) > 1"),
               "receipt number");
        // Grouped by clerk, month and year: a clerk may have many salary rows, but only one for
        // each month.
        unique(
            QStringLiteral("select idClerk from zaplati group by idClerk, mesec, godina having count(*) > 1"),
            "salary of a month");
        unique(QStringLiteral("select ProtNo from protokol_ka group by ProtNo having count(*) > 1"),
               "protocol number");
        unique(QStringLiteral("select FactNo from FactData group by FactNo having count(*) > 1"), "invoice number");
        // An invoice is stored with its lines, or not at all.
        expect(count(QStringLiteral("select count(*) from FactData d where not exists (select 1 from FactOpis o "
                                    "where o.FactNo = d.FactNo)")) == 0,
               QStringLiteral("an invoice without its lines"));
        return problems_;
    }
    // The number of expect() calls made so far, passed or failed. The integrity failure goes
    // through fail() alone and is not counted.
    int checks() const { return checks_; }

private:
    void fail(const QString &what) { problems_ << what; }
    // Counts the check, records the message when it fails, and passes the result back to the
    // caller.
    bool expect(bool ok, const QString &what)
    {
        ++checks_;
        if (!ok)
            fail(what);
        return ok;
    }
    // An absolute tolerance, half a cent by default. Callers widen it where several rounded
    // amounts are summed.
    static bool near(double a, double b, double tolerance = 0.005) { return std::abs(a - b) <= tolerance; }
    // The table's baseline id as text, ready to splice after "id > ". It is 0 for a table that
    // baselineOf did not record.
    QString after(const char *table) const
    {
        return QString::number(b_.lastId.value(QString::fromLatin1(table)));
    }
    // A query with no value gives a null QVariant, which converts to 0.
    double sum(const QString &sql, const QVariantList &params = {})
    {
        return db_.scalar(sql, params).toDouble();
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return db_.scalar(sql, params).toLongLong();
    }
    // Each line's price times its pieces, to the cent, as the till takes it.
    double lineTotals(const QString &sql)
    {
        // Each line is rounded on its own before summing, matching one till row per sold line
        // rather than one rounded grand total.
        double total = 0;
        for (const QVariantList &r : db_.rows(sql))
            total += Money::rounded(r[0].toDouble() * r[1].toDouble());
        return total;
    }
    // The SQL must return one row for each duplicated key.
    void unique(const QString &sql, const char *what)
    {
        expect(db_.rows(sql).isEmpty(), QStringLiteral("a %1 is taken twice").arg(QLatin1String(what)));
    }

    // A baseline article missing from the fresh query reads as 0 through value(). The message
    // reports the signed drift.
    void stock()
    {
        const QHash<qint64, qint64> now = stockResidual(db_);
        for (auto it = b_.stockResidual.begin(); it != b_.stockResidual.end(); ++it)
            expect(now.value(it.key()) == it.value(),
                   QStringLiteral("article %1: stock %2 off its deliveries, sales, issues and returns")
                       .arg(it.key())
                       .arg(now.value(it.key()) - it.value()));
    }

    // Every till row the worker wrote belongs to one whole action, and every
    // whole action that takes or pays money has its row.
    void till()
    {
        // A shared " from kasa where id > N" tail. Every query below adds its own conditions with
        // " and ...".
        const QString newCash = QStringLiteral(" from kasa where id > ") + after("kasa");
        // All till rows the worker wrote. Each kind below adds its count to classified, and the
        // last check requires the two to match. A row of an unknown kind, or one left by a
        // half-written action, therefore fails the test.
        const qint64 rows = count(QStringLiteral("select count(*)") + newCash);
        qint64 classified = 0;

        // Order payments: one row per paid order, of its total.
        const QList<QVariantList> payments =
            db_.rows(QStringLiteral("select Notes, Suma") + newCash + QStringLiteral(" and Notes like ?"),
                     {QStringLiteral("Плащане поръчка №%")});
        QHash<qint64, int> paidRows;
        for (const QVariantList &r : payments) {
            // The order number is everything after the first "№" in the note. Text that does not
            // parse gives 0, and then firstRow finds no order, so the check fails.
            const qint64 id = r[0].toString().section(QStringLiteral("№"), 1).toLongLong();
            // Counts the till rows per order, so the loop below can require exactly one.
            ++paidRows[id];
            const QVariantList o =
                db_.firstRow(QStringLiteral("select payed, sumAll from porychka where idPor = ?"), {id});
            // The row passes only if its order exists, is marked paid, and has a rounded total
            // within half a cent of the row's sum.
            expect(!o.isEmpty() && o[0].toBool() && near(r[1].toDouble(), Money::rounded(o[1].toDouble())),
                   QStringLiteral("till row of order %1 without its paid order").arg(id));
        }
        classified += payments.size();
        // The reverse direction: each paid worker order must have exactly one till row. Zero would
        // mean a payment without its cash; two would mean the order was paid twice.
        for (const QVariantList &o :
             db_.rows(QStringLiteral(
                          "select idPor from porychka where clientNames = ? and payed = ? and idPor > ") +
                          after("porychka"),
                      {kClient, true}))
            expect(paidRows.value(o[0].toLongLong()) == 1, QStringLiteral("paid order %1 has %2 till rows")
                                                               .arg(o[0].toLongLong())
                                                               .arg(paidRows.value(o[0].toLongLong())));

        // Counter sales: a till row per sold line, of its price times the pieces.
        const QString counterLines =
            QStringLiteral(" from sprSales where RazpNo is null and idClient is null and id > ") +
            after("sprSales");
        // Counter sales are sprSales rows with neither a receipt nor a client. They are paired one
        // to one with their till rows by count, then by amount below.
        const qint64 sales =
            count(QStringLiteral("select count(*)") + newCash + QStringLiteral(" and Notes = ?"),
                  {QStringLiteral("Продажба")});
        classified += sales;
        expect(sales == count(QStringLiteral("select count(*)") + counterLines),
               QStringLiteral("counter sales and their till rows differ in number"));
        expect(near(sum(QStringLiteral("select coalesce(sum(Suma), 0)") + newCash +
                            QStringLiteral(" and Notes = ?"),
                        {QStringLiteral("Продажба")}),
                    lineTotals(QStringLiteral("select Price, amnt") + counterLines), 0.01),
               QStringLiteral("counter sales and their till rows differ in amount"));

        // Packages paid at once: a receipt, its lines, its till row and the amount awaiting its invoice.
        const QString newReceipts = QStringLiteral(" from razpiski where id > ") + after("razpiski");
        // Package till rows use a note pattern of their own. They are disjoint from the
        // counter-sale rows, which are matched by exact equality.
        const qint64 packages =
            count(QStringLiteral("select count(*)") + newCash + QStringLiteral(" and Notes like ?"),
                  {QStringLiteral("Продажба към %")});
        classified += packages;
        // Each package closed writes one receipt, so new receipts and package till rows must be
        // equal in number.
        expect(packages == count(QStringLiteral("select count(*)") + newReceipts),
               QStringLiteral("receipts and their till rows differ in number"));
        // Each receipt awaits its invoice or is a line of one.
        // (the fixture's own receipts may be invoiced too: only this run's are counted)
        const QString invoiced =
            QStringLiteral(" from FactOpis o where o.Stooka like ? and exists (select 1 from razpiski r where r.id > ") +
            after("razpiski") +
            QStringLiteral(" and o.Stooka like 'Резервни части - стокова разп. №' || cast(r.RazpNo as varchar(12)) "
                           "|| '/%')");
        // Each receipt of this run is either still waiting in payNoFact or already an invoice line
        // that names its receipt number. The two counts together must equal the package till rows,
        // so an invoice that consumed an awaiting amount without writing its line breaks the
        // equality.
        expect(packages ==
                   count(QStringLiteral("select count(*) from payNoFact where opis like ? and id > ") +
                             after("payNoFact"),
                         {QStringLiteral("Резервни части%")}) +
                       count(QStringLiteral("select count(*)") + invoiced, {QStringLiteral("Резервни части%")}),
               QStringLiteral("receipts and the amounts awaiting invoices differ in number"));
        // A receipt with no sprSales rows carrying its number means the package's lines were lost.
        expect(count(QStringLiteral("select count(*)") + newReceipts +
                     QStringLiteral(
                         " and not exists (select 1 from sprSales s where s.RazpNo = razpiski.RazpNo)")) == 0,
               QStringLiteral("a receipt without its lines"));
        // The total cash the packages took, to be matched against what is awaiting invoice or
        // already invoiced.
        const double packageCash = sum(QStringLiteral("select coalesce(sum(Suma), 0)") + newCash +
                                           QStringLiteral(" and Notes like ?"),
                                       {QStringLiteral("Продажба към %")});
        // Invoice lines are stored net, so EUPrice * Amnt * 1.2 restores the gross amount. This
        // matches the worker's invoice(), which divides each awaiting sum by 1.2.
        expect(near(packageCash,
                    sum(QStringLiteral(
                            "select coalesce(sum(suma), 0) from payNoFact where opis like ? and id > ") +
                            after("payNoFact"),
                        {QStringLiteral("Резервни части%")}) +
                        sum(QStringLiteral("select coalesce(sum(EUPrice * Amnt * 1.2), 0)") + invoiced,
                            {QStringLiteral("Резервни части%")}),
                    0.01),
               QStringLiteral("packages' till rows and the amounts awaiting invoices differ"));

        // Salaries: one row per paid month, the month's earnings marked paid.
        const qint64 salaries =
            count(QStringLiteral("select count(*)") + newCash + QStringLiteral(" and Notes like ?"),
                  {QStringLiteral("Заплата - %")});
        // Every new zaplati row is a paid month, so new rows and salary till rows must be equal in
        // number.
        classified += salaries;
        expect(salaries ==
                   count(QStringLiteral("select count(*) from zaplati where id > ") + after("zaplati")),
               QStringLiteral("salaries and their till rows differ in number"));
        // Joins each new salary to the earnings rows of the same clerk and month. Any earnings row
        // still marked unpaid fails.
        expect(count(QStringLiteral(
                         "select count(*) from zaplati z join paymClerks p on p.idClerk = z.idClerk and "
                         "p.mesec = z.mesec and p.godina = z.godina where z.id > ") +
                         after("zaplati") + QStringLiteral(" and p.payed = ?"),
                     {false}) == 0,
               QStringLiteral("a paid salary with earnings left unpaid"));

        // Deliveries paid at once: the till row, the payment and the debt on the supplier's account.
        const QString newPayments = QStringLiteral(" from payments where id > ") + after("payments");
        // A paid delivery writes a till row, a payment row and a debt row in payments. The three
        // counts must agree.
        const qint64 deliveries =
            count(QStringLiteral("select count(*)") + newCash + QStringLiteral(" and Notes like ?"),
                  {QStringLiteral("Доставка от %")});
        classified += deliveries;
        const qint64 paid =
            count(QStringLiteral("select count(*)") + newPayments + QStringLiteral(" and Notes like ?"),
                  {QStringLiteral("Плащане доставка от %")});
        const qint64 owed =
            count(QStringLiteral("select count(*)") + newPayments + QStringLiteral(" and Notes like ?"),
                  {QStringLiteral("Доставка от %")});
        expect(deliveries == paid && paid == owed,
               QStringLiteral("deliveries' till rows and account rows differ in number"));
        const double deliveryCash = sum(QStringLiteral("select coalesce(sum(Suma), 0)") + newCash +
                                            QStringLiteral(" and Notes like ?"),
                                        {QStringLiteral("Доставка от %")});
        // The delivery till rows and the debt rows must cancel each other out.
        expect(near(deliveryCash,
                    -sum(QStringLiteral("select coalesce(sum(Suma), 0)") + newPayments +
                             QStringLiteral(" and Notes like ?"),
                         {QStringLiteral("Доставка от %")}),
                    0.01),
               QStringLiteral("deliveries' till rows and their debts differ"));
        // The cash must match the logged pieces times their price. The allowed gap grows by 0.05
        // per delivery; for example, 3 deliveries allow 0.20.
        expect(near(-deliveryCash,
                    sum(QStringLiteral("select coalesce(sum(Price * amnt), 0) from sprDost where id > ") +
                        after("sprDost")),
                    0.05 * double(deliveries + 1)),
               QStringLiteral("deliveries' till rows and their logged pieces differ"));

        // The message gives the number of till rows that no category above accounted for.
        expect(rows == classified,
               QStringLiteral("%1 till rows belong to no whole action").arg(rows - classified));
    }

    // Each order's postings: issues with their movements and sums, the
    // completion with the technician's pay, the payment after the completion.
    void orders()
    {
        // Only the worker's orders above the baseline are checked, so demo orders keep their own
        // history.
        const QList<QVariantList> list = db_.rows(
            QStringLiteral("select idPor, ready, payed, sumParts from porychka where clientNames = ? "
                           "and idPor > ") +
                after("porychka"),
            {kClient});
        for (const QVariantList &o : list) {
            const qint64 id = o[0].toLongLong();
            const bool ready = o[1].toBool(), payed = o[2].toBool();
            // An order may be paid only after it has been completed.
            expect(!payed || ready, QStringLiteral("order %1 paid but not completed").arg(id));
            // There is exactly one technician's pay row when the order is completed, and none when
            // it is not.
            expect(count(QStringLiteral("select count(*) from paymClerks where noPor = ?"), {id}) ==
                       (ready ? 1 : 0),
                   QStringLiteral("order %1: completion and the technician's pay disagree").arg(id));
            // The order's stored parts sum must equal its part lines' prices times pieces, to
            // about a cent.
            expect(near(o[3].toDouble(),
                        sum(QStringLiteral(
                                "select coalesce(sum(priceLV * amnt), 0) from PartsInPor where idPor = ?"),
                            {id}),
                        0.011),
                   QStringLiteral("order %1: its parts sum and its part lines disagree").arg(id));
            // For each article of the order, the movements must equal minus the part lines, since
            // issues are negative movements. A take-back that removed a line but not its movement,
            // or the reverse, breaks this.
            const QList<QVariantList> moves = db_.rows(
                QStringLiteral(
                    "select m.idPart, sum(m.amnt), coalesce((select sum(amnt) from PartsInPor l where "
                    "l.idPor = m.idPor and l.idPart = m.idPart), 0) from Part_Moves m where m.idPor = ? "
                    "group by m.idPor, m.idPart"),
                {id});
            for (const QVariantList &m : moves)
                expect(m[1].toLongLong() == -m[2].toLongLong(),
                       QStringLiteral("order %1, article %2: movements and part lines disagree")
                           .arg(id)
                           .arg(m[0].toLongLong()));
            // The reverse case. The grouped query above starts from Part_Moves, so it cannot see a
            // part line that has no movement at all.
            expect(count(QStringLiteral(
                             "select count(*) from PartsInPor l where l.idPor = ? and not exists (select 1 "
                             "from Part_Moves m where m.idPor = l.idPor and m.idPart = l.idPart)"),
                         {id}) == 0,
                   QStringLiteral("order %1: a part line without its movement").arg(id));
        }
    }

    data::Database &db_;
    const Baseline &b_;
    QStringList problems_;
    int checks_ = 0;
};

// An unset, unparsable or non-positive value falls back to 12 kills.
int killsWanted()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("MORLENTA_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 12;
}

class DurabilityTest : public DbTest {
protected:
    // Fills a demo database from a fixed seed, so each run starts from the same shop and the same
    // baseline.
    void SetUp() override
    {
        DbTest::SetUp();
        maintenance::DemoOptions o;
        o.orders = 60;
        o.years = 1;
        o.seed = 11;
        ASSERT_TRUE(maintenance::fillDemoDatabase(db(), o));
        baseline_ = baselineOf(db());
        closeDatabase(); // the checks open the database as the program would after a crash
    }

    // Opens a new connection for each check and adds its number of checks to the caller's running
    // total.
    QStringList check(int *checks)
    {
        auto db = openAnother();
        Checker c(*db, baseline_);
        QStringList p = c.problems();
        *checks += c.checks();
        return p;
    }

    // Starts the worker on the fixture's database; the caller owns the returned process. ACTIONS
    // must come before "cashier", so it is passed whenever cashier mode is asked for. An ACTIONS
    // of 0 makes the worker run until it is killed.
    QProcess *worker(quint64 seed, long actions = 0, bool cashier = false)
    {
        auto *p = new QProcess;
        p->setProgram(QStringLiteral(MORLENTA_POSTING_WORKER));
        QStringList args{location(), QString::number(seed)};
        if (actions > 0 || cashier)
            args << QString::number(actions);
        if (cashier)
            args << QStringLiteral("cashier");
        p->setArguments(args);
        // Kept separate so that stderr never mixes into the stdout lines counted by lines().
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start();
        return p;
    }

    // Counts the newline-ended lines read so far. It consumes the buffer, so each process is
    // counted once.
    static int lines(QProcess &p) { return int(p.readAllStandardOutput().count('\n')); }

    Baseline baseline_;
};

TEST_P(DurabilityTest, EveryActionIsWholeAfterAKill)
{
    int checks = 0;
    // Left to finish, the worker's actions add up: the checks hold without a kill.
    {
        // 150 actions, after which the worker exits on its own.
        std::unique_ptr<QProcess> p(worker(1, 150));
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // The "ready" line plus one line for each of the 150 actions.
        EXPECT_EQ(lines(*p), 151);
        const QStringList problems = check(&checks);
        ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // Requires that the stream wrote at least one invoice, so the invoice path was really
        // exercised.
        auto db = openAnother();
        EXPECT_GT(db->scalar(QStringLiteral("select count(*) from FactData where id > ?"),
                             {baseline_.lastId.value(QStringLiteral("FactData"))})
                      .toInt(),
                  0)
            << "the stream wrote no invoice";
    }

    // The seed is fixed per engine, so a failing sequence of kill moments can be repeated.
    std::mt19937 random(20261212u + unsigned(engine()));
    const int kills = killsWanted();
    int actions = 0, killedBusy = 0;
    for (int k = 0; k < kills; ++k) {
        std::unique_ptr<QProcess> p(worker(100 + quint64(k)));
        // The first output is "ready", which the worker prints only after setup. Kills therefore
        // land in the posting stream, not while the worker is opening the database.
        ASSERT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
        // Some actions, then the kill at a moment no one chose.
        QElapsedTimer t;
        t.start();
        // A kill moment between 5 and 600 ms after "ready".
        const int wait = std::uniform_int_distribution<int>(5, 600)(random);
        // Waits out the chosen moment in slices, and stops early if the worker exits on its own.
        while (t.elapsed() < wait && p->state() == QProcess::Running)
            p->waitForFinished(int(std::max<qint64>(1, wait - t.elapsed())));
        // A worker that ended before its kill fails the test, with its stderr shown.
        ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().toStdString();
        ::kill(pid_t(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(30000));
        // Subtracts the "ready" line. An action cut off by the kill printed nothing, so it is not
        // counted.
        const int done = lines(*p) - 1;
        actions += std::max(0, done);
        // Counts kills that came after at least one finished action.
        killedBusy += done > 0;

        const QStringList problems = check(&checks);
        ASSERT_TRUE(problems.isEmpty()) << "after kill " << k + 1 << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }
    // At least one kill must have landed while the worker was posting.
    EXPECT_GT(killedBusy, 0);
    std::printf("%s: %d kills, %d actions done between them, %d invariant checks passed\n",
                engine() == Engine::Sqlite ? "SQLite" : "PostgreSQL", kills, actions, checks);
}

// Three computers at once: a clerk taking in, repairing and completing orders,
// and two cashiers who both reach for the first order awaiting its payment
// (and for the same amounts to invoice). Each is killed at a moment of its own;
// after every round each paid order has one till row, one payment's profit,
// and every amount is invoiced once.
TEST_P(DurabilityTest, TwoCashiersPayEachOrderOnceThroughKills)
{
    std::mt19937 random(770077u + unsigned(engine()));
    // At least 3 rounds, otherwise half the kill count.
    const int rounds = std::max(3, killsWanted() / 2);
    int checks = 0, actions = 0, doneElsewhere = 0;
    for (int k = 0; k < rounds; ++k) {
        // One clerk and two cashiers working on the same database at once.
        std::vector<std::unique_ptr<QProcess>> computers;
        computers.emplace_back(worker(500 + quint64(k)));
        computers.emplace_back(worker(600 + quint64(k), 0, true));
        computers.emplace_back(worker(700 + quint64(k), 0, true));
        for (auto &p : computers)
            ASSERT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
        std::vector<int> moments;
        // Each computer gets its own kill moment between 200 and 1500 ms, measured on one shared
        // timer.
        for (size_t i = 0; i < computers.size(); ++i)
            moments.push_back(std::uniform_int_distribution<int>(200, 1500)(random));
        QElapsedTimer t;
        t.start();
        QByteArray said;
        for (int left = int(computers.size()); left > 0; --left) {
            // The next to be killed: the earliest moment still waiting.
            size_t next = 0;
            for (size_t i = 0; i < computers.size(); ++i)
                if (moments[i] >= 0 && (moments[next] < 0 || moments[i] < moments[next]))
                    next = i;
            QProcess &p = *computers[next];
            // Waits until that moment on the shared timer, and stops early if the process exits.
            while (t.elapsed() < moments[next] && p.state() == QProcess::Running)
                p.waitForFinished(int(std::max<qint64>(1, moments[next] - t.elapsed())));
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
            ::kill(pid_t(p.processId()), SIGKILL);
            ASSERT_TRUE(p.waitForFinished(30000));
            // Collects the output of all three computers for the round totals.
            said += p.readAllStandardOutput();
            moments[next] = -1;
        }
        actions += int(said.count('\n'));
        // Counts the actions refused because another computer changed the row first.
        doneElsewhere += int(said.count("refused: done elsewhere"));
        const QStringList problems = check(&checks);
        ASSERT_TRUE(problems.isEmpty()) << "after round " << k + 1 << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }
    std::printf("%s: %d rounds of three computers, %d actions, %d refused as done elsewhere, %d checks passed\n",
                engine() == Engine::Sqlite ? "SQLite" : "PostgreSQL", rounds, actions, doneElsewhere, checks);
}

MORLENTA_ON_BOTH_ENGINES(DurabilityTest);

} // namespace
} // namespace morlenta::test
