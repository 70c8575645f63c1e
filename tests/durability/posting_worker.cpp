// A clerk who never stops: a stream of the shop's postings through the
// program's own logic, each action in its own transaction, on the database
// named on the command line, until it is killed or has done the number of
// actions asked for. The durability test kills it at random moments and
// then checks that every action is in the database whole or not at all.
//
//   posting_worker LOCATION SEED [ACTIONS] [cashier]
//
// It prints "ready" once set up and one line per action done. A cashier is
// the clerk at another computer: he only pays the first order awaiting its
// payment, invoices and pays salaries, so that two cashiers keep reaching
// for the same order, the same amounts and the same salary at once.

#include "common/labels.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "invoicing/banks.h"
#include "invoicing/firms.h"
#include "invoicing/invoice.h"
#include "orders/order_intake.h"
#include "orders/order_money.h"
#include "orders/order_parts.h"
#include "orders/order_settlement.h"
#include "orders/order_work.h"
#include "sales/counter_sale.h"
#include "sales/package_sale.h"
#include "sales/sale_posting.h"
#include "staff/salaries.h"
#include "stock/delivery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace morlenta;

namespace {

// The client name of the orders this worker takes in, to find them again after a restart.
const QString kClient = QStringLiteral("Клиент Проверка");
// The computer id under which package lines are reserved. After a kill, unfinishedPackageClient
// finds the package left open under it.
const QString kPc = QStringLiteral("DURABILITY-PC");

// Answers every question with Yes, or Ok when Yes/No is not offered, so the posting logic never
// waits for a person. Messages and waits are dropped.
class YesPrompt final : public Prompt {
public:
    void show(const QString &, const QString &, PromptIcon) override {}
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons buttons) override
    {
        return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    }
    void waitMessage(const QString &) override {}
};

// A saleable article: its supplier, taken as the largest idDost of its deliveries, and a purchase
// price used when a new delivery line brings none.
struct Article {
    qint64 id;
    qint64 supplier;
    double inPrice;
};

// Posts actions through the program's own logic under a session of clerk 1. It draws from lists
// gathered once at construction, choosing with random_, which is seeded from the command line.
class Worker {
public:
    Worker(data::Database &db, quint64 seed) : db_(db), prefs_(db), random_(seed), intake_(db)
    {
        prefs_.load();
        session_.db = &db;
        session_.prompt = &prompt_;
        session_.prefs = &prefs_;
        session_.clerkId = 1;
        // A string of '1's longer than Right::Count, so every right reads as granted.
        session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
        session_.pcId = kPc;
        // Fixed at start. now() adds the current time to it, so dates do not roll over during a
        // run.
        today_ = QDate::currentDate();
        // Articles priced in the shop's own currency, without serial numbers, each with
        // the supplier that brought it last and its purchase price.
        const int own = finance::ownCurrency(db_, today_);
        // The join keeps only articles that have at least one delivery. The purchase price is
        // floored at 1.0.
        for (const QVariantList &r : db_.rows(
                 QStringLiteral(
                     "select p.id, max(d.idDost), max(p.inPrice) from parts p join sprDost d on d.partID = p.id "
                     "where p.salePrice > 0 and coalesce(p.ipVal, 1) = ? and coalesce(p.opVal, 1) = ? "
                     "and not exists (select 1 from sprDost s where s.partID = p.id and s.serial <> '') "
                     "group by p.id order by p.id"),
                 {own, own}))
            articles_.push_back({r[0].toLongLong(), r[1].toLongLong(), std::max(1.0, r[2].toDouble())});
        // Only operations whose client price is above the worker's price.
        for (const QVariantList &r :
             db_.rows(QStringLiteral("select id from Operations where workerPrice > 0 "
                                     "and clientPrice > workerPrice order by id")))
            operations_.push_back(r[0].toInt());
        for (const orders::OrderTechnician &t : orders::orderTechnicians(db_))
            technicians_.push_back(t.id);
        for (const QVariantList &r : db_.rows(QStringLiteral("select ID, Name from firms order by ID")))
            firms_.push_back({r[0].toLongLong(), r[1].toString()});
        for (const auto &c : staff::activeClerks(db_))
            clerks_.push_back(c.first);
    }

    // Every draw uses below(size), which needs a list of at least one element.
    bool usable() const
    {
        return !articles_.empty() && !operations_.empty() && !technicians_.empty() && !firms_.empty() &&
               !clerks_.empty();
    }

    void run(long actions, bool cashier)
    {
        // A package left open by the last run is closed first, as the sale window offers.
        if (!cashier)
            if (const auto client = sales::unfinishedPackageClient(db_, kPc))
                closePackage(*client);
        // With actions at 0 or below, the loop runs until the process is killed.
        for (long done = 0; actions <= 0 || done < actions; ++done) {
            const char *what = nullptr;
            try {
                // Only StateChanged is caught here. Any other exception reaches main, and the
                // worker exits with 1.
                what = cashier ? cashierStep() : step();
            } catch (const StateChanged &) {
                // Another computer moved the row first: refused whole, as the window tells the clerk.
                what = "refused: done elsewhere";
            }
            // Flushed at once, because stdout to a pipe is fully buffered. Without it the test
            // would miss finished actions when the SIGKILL lands.
            std::printf("%s\n", what);
            std::fflush(stdout);
        }
    }

private:
    // A uniform draw in 0..n-1; n must be at least 1.
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
    QDateTime now() const { return QDateTime(today_, QTime::currentTime()); }

    // Out of ten: 2 new orders, 3 advances of an order, and 1 each of delivery, counter sale,
    // package, salary and invoice.
    const char *step()
    {
        switch (below(10)) {
        case 0:
        case 1: return newOrder();
        case 2:
        case 3:
        case 4: return advanceOrder();
        case 5: return delivery();
        case 6: return counterSale();
        case 7: return package();
        case 8: return salary();
        default: return invoice();
        }
    }

    // One time in ten it pays a salary. Otherwise, one time in five it invoices when amounts are
    // awaiting. Otherwise it pays the lowest-numbered ready, unpaid order, so two cashiers keep
    // reaching for the same one.
    const char *cashierStep()
    {
        if (below(10) == 0)
            return salary();
        if (below(5) == 0 && !db_.scalar(QStringLiteral("select min(idClient) from payNoFact")).isNull())
            return invoice();
        const QVariantList first = db_.firstRow(
            QStringLiteral("select idPor, idClerk from porychka where clientNames = ? and ready = ? and "
                           "(payed is null or payed = ?) order by idPor"),
            {kClient, true, false});
        if (first.isEmpty()) {
            // A short pause, so an idle cashier does not spin on the query.
            QThread::msleep(2);
            return "nothing to pay";
        }
        return pay(first[0].toLongLong(), first[1].toInt());
    }

    // Invoices the awaiting amounts of the lowest client id, capped at kMaxInvoiceLines lines.
    // With nothing awaiting, it falls back to advancing an order.
    const char *invoice()
    {
        // A firm's receipts awaiting their invoice, invoiced as the non-invoiced window does.
        const QVariant client = db_.scalar(QStringLiteral("select min(idClient) from payNoFact"));
        if (client.isNull())
            return advanceOrder();
        const std::optional<invoicing::Firm> firm = invoicing::firmById(db_, client.toInt());
        const QList<invoicing::NoFactRow> rows =
            invoicing::loadNoFact(db_, client.toLongLong()).mid(0, invoicing::kMaxInvoiceLines);
        invoicing::InvoiceHeader h;
        h.date = h.dateNa = today_;
        h.currency = finance::ownCurrency(db_, today_);
        h.vat = true;
        h.clientId = client.toInt();
        h.name = firm ? firm->name : QStringLiteral("Клиент");
        h.cash = true;
        invoicing::Invoice invoice(true);
        QList<qint64> ids;
        for (const invoicing::NoFactRow &r : rows) {
            invoicing::InvoiceLine line;
            line.stoka = r.opis;
            line.merka = QStringLiteral("бр.");
            // The awaiting sum is gross, so the net line price is divided by 1.2, as the invoice
            // carries VAT.
            line.price = r.suma / 1.2;
            invoice.appendLine(line);
            ids << r.id;
        }
        invoice.setPayment(true, false);
        // A true result from checkSave refuses the invoice, as does an empty set of lines.
        if (ids.isEmpty() || invoice.checkSave())
            return "invoice refused";
        // The number is taken just before saving. ids are the awaiting rows this invoice covers.
        h.number = invoicing::nextInvoiceNumber(db_);
        invoicing::saveInvoice(session_, h, invoice, ids);
        return "invoice";
    }

    // Uses the number the intake proposes, or 1 when it has none. The serial and the technician
    // are drawn at random.
    const char *newOrder()
    {
        orders::IntakeInput in;
        in.number = intake_.proposedNumber().value_or(1);
        in.clientName = kClient;
        in.clientAddress = QStringLiteral("ул. Опит 1");
        in.clientPhones = QStringLiteral("0888 000 000");
        in.article = QStringLiteral("GSM");
        in.brand = QStringLiteral("Nokia");
        in.model = QStringLiteral("3310");
        in.serial = QStringLiteral("SN%1").arg(below(1000000));
        in.defect = QStringLiteral("Не включва");
        in.clerkId = technicians_[size_t(below(int(technicians_.size())))];
        in.warrantyBasis = WarrPaid;
        in.returnDate = today_.addDays(3);
        // A true result from checkIntake refuses the intake.
        if (orders::checkIntake(in))
            return "intake refused";
        intake_.save(session_, in, 1, today_, QTime::currentTime());
        return "intake";
    }

    // Picks a random unpaid worker order. A completed one is paid; an open one gets a part issued,
    // a part taken back, or is moved toward completion.
    const char *advanceOrder()
    {
        const QList<QVariantList> open = db_.rows(
            QStringLiteral("select idPor, ready, idClerk, Serial from porychka where clientNames = ? and "
                           "(payed is null or payed = ?) order by idPor"),
            {kClient, false});
        if (open.isEmpty())
            return newOrder();
        const QVariantList &o = open[below(int(open.size()))];
        const qint64 id = o[0].toLongLong();
        if (o[1].toBool())
            return pay(id, o[2].toInt());
        // The session acts as the order's technician, or as clerk 1 when the order has none.
        session_.clerkId = o[2].toInt() > 0 ? o[2].toInt() : 1;
        const QList<orders::PartLine> parts = orders::partLines(db_, id);
        // Choice 0 issues a part. Choice 1 takes one back, or issues one if the order has no
        // parts. Choices 2 and 3 complete the order.
        const int choice = below(4);
        if (choice == 0 || (choice == 1 && parts.isEmpty())) {
            const Article &a = articles_[size_t(below(int(articles_.size())))];
            // An article out of stock is delivered instead, so a later issue can succeed.
            if (db_.scalar(QStringLiteral("select amnt from parts where id = ?"), {a.id}).toInt() < 1)
                return deliver(a);
            orders::PartPick pick;
            pick.idPart = a.id;
            pick.amount = 1;
            return orders::issuePart(session_, id, o[3].toString(), pick, now()).ok ? "issue"
                                                                                    : "issue refused";
        }
        if (choice == 1) {
            orders::takeBackPart(session_, id, parts[below(int(parts.size()))].id, o[3].toString(), now());
            return "take back";
        }
        return complete(id, o[2].toInt());
    }

    // Recomputed from the order's lines and the Taksa preference, as the completion and payment
    // windows would compute them.
    orders::OrderAmounts amounts(qint64 id)
    {
        const orders::LineSums sums = orders::lineSums(db_, id);
        orders::OrderAmounts a;
        a.parts = sums.parts;
        a.trudClient = sums.trudClient;
        a.trudClerk = sums.trudClerk;
        a.taksa = prefs_.num(QLatin1String(Pref::Taksa));
        a.recompute();
        return a;
    }

    const char *complete(qint64 id, int technician)
    {
        // An order without work lines first gets one, so its completion comes on a later call.
        if (orders::workLines(db_, id).isEmpty()) {
            const int op = operations_[size_t(below(int(operations_.size())))];
            const QVariantList r =
                db_.firstRow(QStringLiteral("select Code, Operation from Operations where id = ?"), {op});
            orders::addWorkLine(session_, id,
                                {op, r[0].toString(), r[1].toString(), *orders::operationPrices(db_, op)},
                                orders::Basis::Paid, rule_, 0);
            return "work line";
        }
        orders::CompletionInput in;
        in.idPor = id;
        in.clerkId = technician;
        in.amounts = amounts(id);
        in.clientName = kClient;
        in.today = today_;
        in.now = QTime::currentTime();
        orders::completeOrder(session_, in);
        return "completion";
    }

    const char *pay(qint64 id, int technician)
    {
        orders::OrderAmounts a = amounts(id);
        // The sum is rounded before the discount is taken from the total.
        a.suma = Money::rounded(a.suma);
        a.discountFromTotal();
        orders::PaymentInput in;
        in.idPor = id;
        in.clerkId = technician;
        in.amounts = a;
        in.clientName = kClient;
        in.multiCurrency = finance::multiCurrency(&prefs_);
        in.userId = 1;
        in.today = today_;
        in.now = QTime::currentTime();
        orders::payOrder(session_, in);
        return "payment";
    }

    const char *deliver(const Article &a)
    {
        // The delivery line is proposed by the program. A price that is not positive falls back to
        // the article's purchase price, and the count is 1 to 6.
        stock::DeliveryLine line = stock::newDeliveryLine(db_, a.id, a.supplier, false).line;
        if (!(line.inPrice > 0))
            line.inPrice = a.inPrice;
        line.count = 1 + below(6);
        if (!stock::checkLine(line, true, {}).ok())
            return "delivery refused";
        const stock::CloseResult r =
            stock::closeDelivery(session_, {a.supplier, today_, true, 1, now()}, {line}, {});
        return r.ok() ? "delivery" : "delivery refused";
    }

    const char *delivery() { return deliver(articles_[size_t(below(int(articles_.size())))]); }

    // Sells 1 to min(3, stock) pieces at the sale price. An article out of stock is delivered
    // instead.
    const char *counterSale()
    {
        const Article &a = articles_[size_t(below(int(articles_.size())))];
        const std::optional<sales::SaleArticle> article = sales::loadSaleArticle(db_, a.id);
        if (!article || article->amnt < 1)
            return deliver(a);
        session_.clerkId = 1;
        sales::CounterSaleEntry entry;
        entry.partId = a.id;
        entry.price = QString::number(article->salePrice, 'f', 2);
        entry.amount = QString::number(1 + below(std::min(3, article->amnt)));
        entry.currency = article->opVal;
        const sales::CounterSaleOutcome sold = sales::CounterSale(session_).record(entry, today_);
        return sold.result == sales::CounterSaleOutcome::Recorded ? "counter sale" : "counter sale refused";
    }

    // Reserves 1 to 3 one-piece lines for one firm and skips articles that are out of stock. If
    // every line is skipped, closePackage reports an empty package.
    const char *package()
    {
        const auto &firm = firms_[size_t(below(int(firms_.size())))];
        const int lines = 1 + below(3);
        for (int i = 0; i < lines; ++i) {
            const Article &a = articles_[size_t(below(int(articles_.size())))];
            const std::optional<sales::SaleArticle> article = sales::loadSaleArticle(db_, a.id);
            if (!article || article->amnt < 1)
                continue;
            sales::PackageLine line;
            line.idPart = a.id;
            line.amount = 1;
            line.currency = article->opVal;
            line.price = article->salePrice;
            sales::reserveLine(session_, kPc, firm.first, line);
        }
        return closePackage(firm.first);
    }

    const char *closePackage(qint64 client)
    {
        const QString name =
            db_.scalar(QStringLiteral("select Name from firms where ID = ?"), {client}).toString();
        sales::SaleDay day;
        day.day = today_;
        day.multiCurrency = finance::multiCurrency(&prefs_);
        return sales::closePackage(session_, kPc, client, name, true, day, 1, now()) ? "package"
                                                                                     : "empty package";
    }

    // A month 1 to 120 months back. A clerk and month already paid is reported as refused, which
    // is how two cashiers on the same month show up.
    const char *salary()
    {
        // A month of the last ten years that may not be paid yet.
        const QDate month = QDate(today_.year(), today_.month(), 1).addMonths(-1 - below(120));
        session_.clerkId = 1;
        const qint64 clerk = clerks_[size_t(below(int(clerks_.size())))];
        // A true result from paySalary means refused.
        return staff::paySalary(session_, clerk, month.month(), month.year(), now()) ? "salary refused"
                                                                                     : "salary";
    }

    data::Database &db_;
    Preferences prefs_;
    YesPrompt prompt_;
    Session session_;
    std::mt19937_64 random_;
    orders::OrderIntake intake_;
    // A default PayRule, passed to every work line added.
    orders::PayRule rule_;
    QDate today_;
    std::vector<Article> articles_;
    std::vector<int> operations_;
    std::vector<int> technicians_;
    std::vector<std::pair<qint64, QString>> firms_;
    std::vector<qint64> clerks_;
};

} // namespace

// Exit codes: 2 for usage, 3 for a database that lacks what the actions need, 1 for an exception,
// and 0 once the asked number of actions is done.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: posting_worker LOCATION SEED [ACTIONS]\n");
        return 2;
    }
    try {
        auto db = data::Database::open(QString::fromLocal8Bit(argv[1]));
        // An unparsable seed reads as 0.
        Worker worker(*db, std::strtoull(argv[2], nullptr, 10));
        if (!worker.usable()) {
            std::fprintf(stderr, "the database lacks articles, operations, technicians, firms or clerks\n");
            return 3;
        }
        // Printed only after setup, so the test's waitForReadyRead marks the start of the posting
        // stream.
        std::printf("ready\n");
        std::fflush(stdout);
        // "cashier" counts only as the fifth argument, so ACTIONS must come before it; 0 means run
        // without end.
        worker.run(argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0,
                   argc > 4 && std::strcmp(argv[4], "cashier") == 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
