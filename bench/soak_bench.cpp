// Several computers selling at once: PROCESSES processes (4), each recording
// SALES counter sales (500) of the same few articles through the program's own
// sale, with an order taken in after every fifth sale, on one shared SQLite
// file and on a PostgreSQL server. Prints the sales per second, the longest
// wait for a sale to be written (on SQLite: for the write lock), every
// failure, and the final stock against the expected one, which must be exact.
// Bounded in time: a process stops after SECONDS (300) whatever it has done.
//
//   soak_bench [--pg postgresql://...] [--processes N] [--sales N] [--articles N] [--seconds N]
//
// Without --pg only SQLite runs. --articles picks how many of the demo shop's
// articles the sales share (3), so the mix can be changed.

#include "common/labels.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/default_database.h"
#include "maintenance/demo_database.h"
#include "orders/order_intake.h"
#include "sales/counter_sale.h"
#include "sales/sale_posting.h"
#include "stock/delivery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace morlenta;

namespace {

// Answers every question without a user: Yes when it is a yes/no question, otherwise Ok. It keeps
// the text of the last message shown so that a refused sale can be printed.
class QuietPrompt final : public Prompt {
public:
    void show(const QString &, const QString &text, PromptIcon) override { last = text; }
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons b) override
    {
        return b == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    }
    void waitMessage(const QString &) override {}
    // Never cleared, so after a refusal it holds whatever message was shown last.
    QString last;
};

// The child receives sales, articles and seconds on its command line. Only the parent uses pg and
// processes.
struct Options {
    QString pg;
    int processes = 4;
    int sales = 500;
    int articles = 3;
    int seconds = 300;
};

// Keeps up to n articles with a positive sale price, currency 1 for both fields (null counts as
// 1), at least one supplier row and no serial in any supplier row. The rows are ordered by id, so
// the parent and every child get the same list. It returns fewer than n when the shop has fewer
// such articles.
std::vector<qint64> soldArticles(data::Database &db, int n)
{
    std::vector<qint64> ids;
    for (const QVariantList &r : db.rows(QStringLiteral(
             "select p.id from parts p where p.salePrice > 0 and coalesce(p.opVal, 1) = 1 and "
             "coalesce(p.ipVal, 1) = 1 and exists (select 1 from sprDost d where d.partID = p.id) and not "
             "exists "
             "(select 1 from sprDost s where s.partID = p.id and s.serial <> '') order by p.id")))
        if (int(ids.size()) < n)
            ids.push_back(r[0].toLongLong());
    return ids;
}

// One computer: its sales and intakes; prints "sold N failed N longest MS elapsed MS".
int child(const QString &location, int index, const Options &o)
{
    // Each child opens its own connection to the same location, so the processes compete for the
    // same file or server.
    auto db = data::Database::open(location);
    Preferences prefs(*db);
    prefs.load();
    QuietPrompt prompt;
    Session s;
    s.db = db.get();
    s.prompt = &prompt;
    s.prefs = &prefs;
    s.clerkId = 1;
    s.rights = QString(Right::Count + 13, QLatin1Char('1'));
    // The modulo below needs a non-empty list; the parent only starts children after its own copy
    // of this list turned out non-empty.
    const std::vector<qint64> ids = soldArticles(*db, o.articles);
    orders::OrderIntake intake(*db);
    const QList<orders::Technician> technicians = intake.technicians();
    int sold = 0, failed = 0, intakes = 0;
    qint64 longest = 0;
    QElapsedTimer all;
    all.start();
    // The time limit is checked before each sale, so a sale already started is finished. The
    // 1000LL keeps the milliseconds from overflowing an int.
    for (int i = 0; i < o.sales && all.elapsed() < o.seconds * 1000LL; ++i) {
        // Offsetting by the process index spreads the starting articles: with 3 articles, process
        // 1 sells ids[1], ids[2], ids[0], ids[1] and so on.
        const qint64 id = ids[size_t((i + index) % int(ids.size()))];
        QElapsedTimer t;
        t.start();
        try {
            const auto article = sales::loadSaleArticle(*db, id);
            sales::CounterSaleEntry e;
            e.partId = id;
            // Each sale is one piece at the article's own price, formatted with two decimals. The
            // final stock check relies on these amounts.
            e.price = QString::number(article->salePrice, 'f', 2);
            e.amount = QStringLiteral("1");
            e.currency = article->opVal;
            const auto r = sales::CounterSale(s).record(e, QDate::currentDate());
            // An outcome other than Recorded counts as a failure and prints the last prompt text;
            // thrown exceptions are counted the same way below.
            if (r.result == sales::CounterSaleOutcome::Recorded)
                ++sold;
            else {
                ++failed;
                std::fprintf(stderr, "process %d: sale refused: %s\n", index, qPrintable(prompt.last));
            }
        } catch (const std::exception &e) {
            ++failed;
            std::fprintf(stderr, "process %d: sale failed: %s\n", index, e.what());
        }
        // The wait covers loading the article and recording the sale. The intake is timed
        // separately but feeds the same maximum.
        longest = std::max(longest, t.elapsed());
        // Runs after the 5th, 10th, 15th sale and so on, and is skipped entirely when the shop has
        // no technicians.
        if (i % 5 == 4 && !technicians.isEmpty()) {
            orders::IntakeInput in;
            in.number = intake.proposedNumber().value_or(1);
            in.clientName = QStringLiteral("Клиент %1").arg(index);
            in.clientAddress = QStringLiteral("София");
            in.clientPhones = QStringLiteral("0888 123 456");
            in.article = QStringLiteral("GSM");
            in.brand = QStringLiteral("Nokia");
            in.model = QStringLiteral("3310");
            // Gives each intake its own serial, such as S1-9 for process 1 at its tenth loop.
            in.serial = QStringLiteral("S%1-%2").arg(index).arg(i);
            in.defect = QStringLiteral("Не зарежда");
            in.clerkId = technicians.first().id;
            in.warrantyBasis = WarrPaid;
            in.returnDate = QDate::currentDate().addDays(2);
            t.restart();
            try {
                intake.save(s, in, 1, QDate::currentDate(), QTime::currentTime());
                ++intakes;
            } catch (const std::exception &e) {
                ++failed;
                std::fprintf(stderr, "process %d: intake failed: %s\n", index, e.what());
            }
            longest = std::max(longest, t.elapsed());
        }
    }
    // The parent splits this line on spaces and reads the counts at positions 1, 3, 5 and 7, so
    // the words and their order must stay as they are (10 fields).
    std::printf("sold %d intakes %d failed %d longest %lld elapsed %lld\n", sold, intakes, failed,
                static_cast<long long>(longest), static_cast<long long>(all.elapsed()));
    return 0;
}

// Delivers stock, notes the stock and the last sale id, starts the children and sums their lines.
// It then checks that each article's stock fell by exactly the pieces logged after that id, and
// that the total logged equals the sales the children reported. It returns true only if both hold
// and nothing failed.
bool soak(const QString &engine, const QString &location, data::Database &db, const Options &o,
          const QString &self)
{
    const std::vector<qint64> ids = soldArticles(db, o.articles);
    if (ids.empty()) {
        std::printf("%s: no article to sell\n", qPrintable(engine));
        return false;
    }
    // Enough stock for every sale, delivered as the shop does.
    Session manager;
    manager.db = &db;
    manager.clerkId = 1;
    manager.rights = QString(Right::Count + 13, QLatin1Char('1'));
    for (qint64 id : ids) {
        // Delivers from the highest supplier id already linked to the article; the !(> 0) test
        // also replaces a NaN price with 1.
        const qint64 supplier =
            db.scalar(QStringLiteral("select max(idDost) from sprDost where partID = ?"), {id}).toLongLong();
        stock::DeliveryLine line = stock::newDeliveryLine(db, id, supplier, false).line;
        if (!(line.inPrice > 0))
            line.inPrice = 1;
        // With 4 processes and 500 sales this is 2000 pieces per article, enough even if every
        // sale took the same article.
        line.count = o.processes * o.sales;
        stock::closeDelivery(
            manager, {supplier, QDate::currentDate(), false, 1, QDateTime::currentDateTime()}, {line}, {});
    }
    std::map<qint64, qint64> before, logged;
    // Sales rows made from here on have larger ids; coalesce gives 0 on an empty table.
    const qint64 lastSale =
        db.scalar(QStringLiteral("select coalesce(max(id), 0) from sprSales")).toLongLong();
    for (qint64 id : ids)
        before[id] = db.scalar(QStringLiteral("select amnt from parts where id = ?"), {id}).toLongLong();

    std::vector<std::unique_ptr<QProcess>> children;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < o.processes; ++i) {
        auto p = std::make_unique<QProcess>();
        // The children's stderr goes straight to the parent's stderr, while their stdout is kept
        // for the summary line.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The argument order must match the --child branch of main: location, index, sales,
        // articles, seconds at positions 2 to 6.
        p->start(self, {QStringLiteral("--child"), location, QString::number(i), QString::number(o.sales),
                        QString::number(o.articles), QString::number(o.seconds)});
        children.push_back(std::move(p));
    }
    int sold = 0, failed = 0, intakes = 0;
    qint64 longest = 0;
    for (auto &p : children) {
        // Waits with no timeout, one child after another; all of them were started first, so they
        // run at the same time.
        p->waitForFinished(-1);
        const QStringList f =
            QString::fromLocal8Bit(p->readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        // A child that exits with an error or prints a short line counts as a single failure, and
        // none of its sales are added.
        if (p->exitCode() != 0 || f.size() < 10) {
            ++failed;
            continue;
        }
        sold += f[1].toInt();
        intakes += f[3].toInt();
        failed += f[5].toInt();
        longest = std::max(longest, f[7].toLongLong());
    }
    // Wall time from the first start to the last finish, including each child's start-up and
    // connection.
    const double seconds = double(wall.elapsed()) / 1000;
    bool exact = true;
    qint64 soldLogged = 0;
    for (qint64 id : ids) {
        const qint64 now =
            db.scalar(QStringLiteral("select amnt from parts where id = ?"), {id}).toLongLong();
        const qint64 log =
            db.scalar(QStringLiteral("select coalesce(sum(amnt), 0) from sprSales where idPart = ? "
                                     "and id > ?"),
                      {id, lastSale})
                .toLongLong();
        soldLogged += log;
        exact = exact && now == before[id] - log;
    }
    // Catches sales that a child counted but that never reached the sales log, and the reverse.
    exact = exact && soldLogged == sold;
    std::printf("%s: %d processes, %d sales and %d intakes in %.1f s: %.0f sales/s; longest wait for a write "
                "%lld ms; %d failures; final stock %s (%lld pieces sold, %d reported)\n",
                qPrintable(engine), o.processes, sold, intakes, seconds, sold / seconds,
                static_cast<long long>(longest), failed, exact ? "exact" : "WRONG",
                static_cast<long long>(soldLogged), sold);
    return exact && failed == 0;
}

// A small shop (200 orders over one year); the other demo options keep their defaults.
maintenance::DemoOptions shop()
{
    maintenance::DemoOptions d;
    d.orders = 200;
    d.years = 1;
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Options o;
    // The parent starts this same executable with --child, so this branch is the body of each
    // child process.
    if (args.value(1) == QLatin1String("--child")) {
        o.sales = args.value(4).toInt();
        o.articles = args.value(5).toInt();
        o.seconds = args.value(6).toInt();
        return child(args.value(2), args.value(3).toInt(), o);
    }
    // Reads key/value pairs. Unknown keys and a trailing key with no value are ignored, and a
    // value that is not a number or is below 1 becomes 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i];
        const QString v = args[i + 1];
        if (k == QLatin1String("--pg"))
            o.pg = v;
        else if (k == QLatin1String("--processes"))
            o.processes = std::max(1, v.toInt());
        else if (k == QLatin1String("--sales"))
            o.sales = std::max(1, v.toInt());
        else if (k == QLatin1String("--articles"))
            o.articles = std::max(1, v.toInt());
        else if (k == QLatin1String("--seconds"))
            o.seconds = std::max(1, v.toInt());
    }
    bool ok = true;
    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Soak.sv"));
        maintenance::createDemoDatabase(file, shop());
        {
            auto db = data::Database::open(file);
            // soak is called before && ok, so it runs even after an earlier failure.
            ok = soak(QStringLiteral("SQLite"), file, *db, o, app.applicationFilePath()) && ok;
        }
        if (!o.pg.isEmpty()) {
            // Naming the schema after the process id keeps two runs on one server apart.
            const QString schema = QStringLiteral("soak_%1").arg(app.applicationPid());
            auto admin = data::Database::open(o.pg);
            admin->execute(QStringLiteral("set client_min_messages to warning"));
            admin->execute(QStringLiteral("create schema ") + schema);
            QUrl url(o.pg);
            QUrlQuery query(url);
            // The search path travels in the connection location, so every child that opens this
            // location works inside the new schema.
            query.addQueryItem(QStringLiteral("options"), QStringLiteral("-c search_path=") + schema);
            url.setQuery(query);
            const QString location = url.toString();
            {
                auto db = data::Database::open(location);
                data::initializeNewDatabase(*db);
                maintenance::fillDemoDatabase(*db, shop());
                ok = soak(QStringLiteral("PostgreSQL"), location, *db, o, app.applicationFilePath()) && ok;
            }
            // Reached only when nothing above has thrown.
            admin->execute(QStringLiteral("drop schema %1 cascade").arg(schema));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "soak failed: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
