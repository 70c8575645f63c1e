/*
 * Checks and records the two settlement steps of a repair order, completion and payment. The
 * window first uses loadOrderRecord and orderEntryRefusal to refuse an order in the wrong state.
 * completeOrder and payOrder then repeat that check atomically with a conditional update, and when
 * it matches no row, settlementRefusal rereads the order to explain why. Completion stores the
 * amounts, the clerk's earning, the warrantor's claim, the home visit and any transport income.
 * Payment hands the receipt from paymentReceipt and its writes to fiscal::paySale, then closes the
 * protocol, books profits, and posts the money to the till or the firm's account.
 */
#include "orders/order_settlement.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/bookings.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/profit.h"
#include "fiscal/fiscal_sale.h"
#include "stock/posted_currency.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace morlenta::orders {

using data::Database;

std::optional<OrderRecord> loadOrderRecord(Database &db, qint64 idPor)
{
    // nullopt when no row has this idPor; columns are read by name from select *, so a null column
    // yields 0, an empty string or false.
    QSqlQuery q = db.exec(QStringLiteral("select * from porychka where idPor = ?"), {idPor});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    auto s = [&](const char *c) { return r.value(QLatin1String(c)).toString(); };
    auto d = [&](const char *c) { return r.value(QLatin1String(c)).toDouble(); };
    auto i = [&](const char *c) { return r.value(QLatin1String(c)).toInt(); };
    OrderRecord o;
    o.idPor = idPor;
    o.clientNames = s("clientNames");
    o.warName = s("WarName");
    o.serial = s("Serial");
    o.softVersion = s("SoftVersion");
    o.codeGet = s("codeGet");
    o.typeWarr = i("TypeWarr");
    o.idClerk = i("idClerk");
    o.porState = i("porState");
    o.ready = r.value(QStringLiteral("ready")).toBool();
    o.payed = r.value(QStringLiteral("payed")).toBool();
    o.taksa = d("taksa");
    o.sumTrud = d("sumTrud");
    o.sumParts = d("sumParts");
    o.sumAll = d("sumAll");
    o.transport = d("Transport");
    o.pech = d("Pech");
    return o;
}

QString noSuchOrderText(qint64 idPor)
{
    return QStringLiteral("Няма поръчка с номер %1!").arg(idPor);
}

namespace {

QString orderText(qint64 idPor, const char *what)
{
    return QStringLiteral("Поръчка  №") + QString::number(idPor) + QString::fromUtf8(what);
}

// The order's device is still at an outside service.
std::optional<QString> sentOutRefusal(Database &db, qint64 idPor)
{
    // An externals row still marked not back means the device is away; when there is no such row
    // the scalar is null and there is no refusal.
    if (db.scalar(QStringLiteral("select id from externals where back = ? and idPor = ?"), {false, idPor})
            .isNull())
        return std::nullopt;
    return orderText(idPor, " e изпратена към външен сервиз и не е върната");
}

// Why the conditional change of the order found it no longer as the window
// saw it: read again inside the transaction, after the other computer's change.
QString settlementRefusal(Database &db, qint64 idPor, OrderMode mode)
{
    // Order of reasons: a vanished order, then the same check the window makes; if that passes,
    // the fixed "already paid" or "already completed" text is used.
    const std::optional<OrderRecord> o = loadOrderRecord(db, idPor);
    if (!o)
        return noSuchOrderText(idPor);
    if (const auto refusal = orderEntryRefusal(db, *o, mode))
        return *refusal;
    return orderText(idPor, mode == OrderMode::Pay ? " вече е платена!" : " вече е отчетена!");
}

} // namespace

// Any mode other than Pay is refused on a ready order; Pay needs a ready, unpaid one. Complete
// also refuses while the device is at an outside service, e.g. an open order sent out and not
// back.
std::optional<QString> orderEntryRefusal(Database &db, const OrderRecord &o, OrderMode mode)
{
    if (mode != OrderMode::Pay && o.ready)
        return orderText(o.idPor, " вече е отчетена!");
    if (mode == OrderMode::Pay && !o.ready)
        return orderText(o.idPor, " не е готова!");
    if (mode == OrderMode::Pay && o.payed)
        return orderText(o.idPor, " вече е платена!");
    if (mode == OrderMode::Complete)
        return sentOutRefusal(db, o.idPor);
    return std::nullopt;
}

bool techniciansExist(Database &db)
{
    // True when at least one active clerk with worker = 0 exists.
    return !db.scalar(QStringLiteral("select id from clerks where Active = ? and worker = 0"), {true})
                .isNull();
}

QString noTechniciansText()
{
    return QStringLiteral(
        "Няма въведени сервизни техници!\nЗа да отчетете поръчка, трябва да сте ги въвели!");
}

FirmDiscounts firmDiscounts(Database &db, const QString &clientName)
{
    // The lowest-ID firm with exactly this name; no match leaves the default-constructed value.
    // Negative discounts are clamped to 0.
    FirmDiscounts f;
    const QVariantList v =
        db.firstRow(QStringLiteral("select ID, Reduction, ReductJobs from firms where Name = ? order by ID"),
                    {clientName});
    if (v.isEmpty())
        return f;
    f.firmId = v[0].toInt();
    f.parts = std::max(0.0, v[1].toDouble());
    f.jobs = std::max(0.0, v[2].toDouble());
    return f;
}

std::optional<ExternalPrice> externalRepair(Database &db, qint64 idPor)
{
    // The first successful dispatch by id; a null idVal is read as 1.
    const QVariantList v = db.firstRow(
        QStringLiteral("select Price, idVal from externals where success = ? and idPor = ? order by id"),
        {true, idPor});
    if (v.isEmpty())
        return std::nullopt;
    return ExternalPrice{v[0].toDouble(), v[1].isNull() ? 1 : v[1].toInt()};
}

int completedState(int stateIndex)
{
    // Indexes 0–3 map to the four completed states; any other index gives 0, which makes
    // completeOrder leave porState as it is.
    static const int kStates[] = {StateRepaired, StateRepairedReplaced, StateRefused, StateIrreparable};
    return stateIndex >= 0 && stateIndex < 4 ? kStates[stateIndex] : 0;
}

// Reverse of completedState; a state not among the four also gives index 0. Example: StateRefused
// gives 2.
int stateIndexOf(int porState)
{
    for (int i = 0; i < 4; ++i)
        if (completedState(i) == porState)
            return i;
    return 0;
}

namespace {

void addIncome(Database &db, const char *type, const QDate &day, double amount, const QString &notes)
{
    finance::addFixedBooking(db, finance::BookingKind::Income, type, day, amount, notes);
}

void addExpense(Database &db, const char *type, const QDate &day, double amount, const QString &notes)
{
    finance::addFixedBooking(db, finance::BookingKind::Expense, type, day, amount, notes);
}

QString clientNote(const QString &client, qint64 idPor)
{
    return client + QStringLiteral(" - поръчка ") + QString::number(idPor);
}

} // namespace

bool warrantorClaimed(const QString &warName, const OrderAmounts &a)
{
    // A claim needs a warrantor name and positive parts or clerk labour; transport alone, or
    // client labour alone, makes no claim.
    return !warName.isEmpty() && (a.parts > 0 || a.trudClerk > 0);
}

QVariant warrantorSupplier(Database &db, const QString &warName)
{
    // Matched by exact name, lowest id first; null when the warrantor is not a supplier.
    return db.scalar(QStringLiteral("select id from delivers where Name = ? order by id"), {warName});
}

std::optional<QString> missingWarrantorWarning(Database &db, qint64 idPor, const OrderAmounts &a)
{
    // Reads the stored warrantor name, the same one completeOrder rereads inside its transaction.
    const QString warName =
        db.scalar(QStringLiteral("select WarName from porychka where idPor = ?"), {idPor}).toString();
    if (!warrantorClaimed(warName, a) || !warrantorSupplier(db, warName).isNull())
        return std::nullopt;
    return QStringLiteral(
               "Гарантът \u201E%1\u201C вече не е в списъка на доставчиците!\n"
               "За поръчката няма да бъде записан иск към гаранта, нито задължение по сметката му.\n"
               "Желаете ли да продължите?")
        .arg(warName);
}

void completeOrder(const Session &session, const CompletionInput &in)
{
    requireRight(session, Right::CompleteOrder);
    Database &db = *session.db;
    const OrderAmounts &a = in.amounts;
    const QString number = QString::number(in.idPor);
    data::inTransaction(db, [&] {
        // The warrantor's account row is in the own currency of the day; a day of
        // closed leva books is refused before anything is written.
        const int own = finance::postingCurrency(db, in.today);
        QString sql = QStringLiteral("update porychka set ready = ?, readyDate = ?, idClerk = ?, taksa = ?, "
                                     "sumTrud = ?, sumParts = ?, sumAll = ?, Transport = ?, SoftVersion = ?");
        QVariantList params{true,    in.today, in.clerkId, a.taksa, a.trudClient,
                            a.parts, a.suma,   a.trans,    in.artNo};
        // A state of 0 adds no porState to the update.
        if (const int state = completedState(in.stateIndex)) {
            sql += QStringLiteral(", porState = ?");
            params << state;
        }
        // Only from registered: of two computers completing the same order, the
        // second waits here and is refused before anything else is written.
        if (db.execute(sql + QStringLiteral(" where idPor = ? and (ready = ? or ready is null)"),
                       params << in.idPor << false) == 0)
            throw StateChanged(settlementRefusal(db, in.idPor, OrderMode::Complete));
        // A dispatch changes the order row too, so one made meanwhile is seen here.
        if (const auto refusal = sentOutRefusal(db, in.idPor))
            throw StateChanged(*refusal);
        // The clerk's earning is stored only when positive, rounded, and unpaid.
        if (a.trudClerk > 0)
            db.insert(QStringLiteral("paymClerks"),
                      {{QStringLiteral("idClerk"), in.clerkId},
                       {QStringLiteral("data"), in.today},
                       {QStringLiteral("mesec"), in.today.month()},
                       {QStringLiteral("godina"), in.today.year()},
                       {QStringLiteral("suma"), Money::rounded(a.trudClerk)},
                       {QStringLiteral("noPor"), in.idPor},
                       {QStringLiteral("payed"), false},
                       {QStringLiteral("notes"), QStringLiteral("От поръчка")}});
        // Read back from the row rather than from the input, so the claim follows the warrantor
        // stored on the order.
        const QString warName =
            db.scalar(QStringLiteral("select WarName from porychka where idPor = ?"), {in.idPor}).toString();
        if (warrantorClaimed(warName, a)) {
            const QVariant supplier = warrantorSupplier(db, warName);
            // A warrantor that is no longer a supplier has no account to charge
            // (the clerk was warned before completing).
            if (!supplier.isNull()) {
                // The supplier's account row is negative: parts 30, client labour 20 and transport
                // 5 give -55 in the day's currency.
                db.insert(QStringLiteral("payments"),
                          {{QStringLiteral("Data"), in.today},
                           {QStringLiteral("Chas"), in.now},
                           {QStringLiteral("Suma"), -Money::rounded(a.parts + a.trudClient + a.trans)},
                           {QStringLiteral("idVal"), own},
                           {QStringLiteral("Notes"), QStringLiteral("От поръчка №") + number},
                           {QStringLiteral("idDost"), supplier}});
                db.insert(QStringLiteral("otchet_warranties"), {{QStringLiteral("idPor"), in.idPor},
                                                                {QStringLiteral("idDost"), supplier},
                                                                {QStringLiteral("sumParts"), a.parts},
                                                                {QStringLiteral("sumTrud"), a.trudClient},
                                                                {QStringLiteral("Transport"), a.trans},
                                                                {QStringLiteral("ready"), false}});
            }
        }
        // The visit is found by its field1 holding the order number as text, lowest id first, then
        // marked visited with the clerk and the day as text.
        const QVariant visit =
            db.scalar(QStringLiteral("select id from homevisit where field1 = ? order by id"), {number});
        if (!visit.isNull())
            db.execute(
                QStringLiteral("update homevisit set visited = ?, idClerk = ?, field2 = ? where id = ?"),
                {true, in.clerkId, dateText(in.today), visit});
        // Transport becomes income only when positive.
        if (a.trans > 0)
            addIncome(db, finance::Category::OrderTransport, in.today, a.trans,
                      clientNote(in.clientName, in.idPor));
    });
}

// Returns an empty receipt for a warranty, for a total not above zero, or for a payment on a
// firm's account.
fiscal::SaleReceipt paymentReceipt(const PaymentInput &in)
{
    fiscal::SaleReceipt r;
    const OrderAmounts &a = in.amounts;
    // Only money into the till takes a receipt: not a warranty repair, not the firm's account.
    if (in.warranty || a.suma <= 0 || (in.onAccount && in.firmId > 0))
        return r;
    const QString number = QString::number(in.idPor);
    r.what = QStringLiteral("Плащане поръчка №") + number;
    // A line is added only when its rounded value is above zero, so a 0.004 amount prints nothing.
    const auto add = [&](double value, const QString &text, fiscal::TaxKind kind) {
        if (Money::rounded(value) > 0)
            r.lines.append({text, 1, Money::rounded(value), kind});
    };
    add(a.trudClient, QStringLiteral("Ремонт по поръчка №") + number, fiscal::TaxKind::Service);
    add(a.parts, QStringLiteral("Части по поръчка №") + number, fiscal::TaxKind::Goods);
    add(a.taksa, QStringLiteral("Такса"), fiscal::TaxKind::Service);
    add(a.outer, QStringLiteral("Външен ремонт"), fiscal::TaxKind::Service);
    add(a.trans, QStringLiteral("Транспорт"), fiscal::TaxKind::Service);
    // The discount (or surcharge) and any rounding of the typed total.
    r.payTo(Money::rounded(a.suma));
    return r;
}

PaymentResult payOrder(const Session &session, const PaymentInput &in)
{
    requireRight(session, Right::PayOrder);
    Database &db = *session.db;
    const OrderAmounts &a = in.amounts;
    const QString number = QString::number(in.idPor);
    PaymentResult result;
    fiscal::paySale(session, paymentReceipt(in), [&](const QString &unp) {
        // Every row of the payment is in the own currency of the day.
        const int own = finance::postingCurrency(db, in.today);
        // Only a completed order not yet paid: of two computers paying the same
        // order, the second waits here and is refused before anything else is written.
        if (db.execute(QStringLiteral("update porychka set payed = ?, payDate = ?, idClerk = ?, taksa = ?, "
                                      "sumTrud = ?, sumParts = ?, sumAll = ? where idPor = ? and ready = ? "
                                      "and (payed = ? or payed is null)"),
                       {true, in.today, in.clerkId, a.taksa, a.trudClient, a.parts, a.suma, in.idPor, true,
                        false}) == 0)
            throw StateChanged(settlementRefusal(db, in.idPor, OrderMode::Pay));
        // The active protocol, also when an extension has just replaced the one first found.
        for (;;) {
            // Takes the open protocol with the lowest id and closes it only if it is still open.
            // If another computer closed it first, no row changes and the search repeats. The loop
            // ends when none is open or one was closed here.
            const QVariant protocol = db.scalar(
                QStringLiteral("select id from protokol_ka where closed = ? and idPor = ? order by id"),
                {false, in.idPor});
            if (protocol.isNull() ||
                db.execute(QStringLiteral("update protokol_ka set closed = ? where id = ? and closed = ?"),
                           {true, protocol, false}) == 1)
                break;
        }

        // The clerk's share already paid out of this order; no rows give a null sum, which becomes
        // 0.
        const double earned =
            db.scalar(QStringLiteral("select sum(suma) from paymClerks where noPor = ?"), {in.idPor})
                .toDouble();
        // Client labour minus the clerk's share, e.g. 50 - 20 = 30; booked only when client labour
        // is positive, even if the result is negative.
        const double labour = a.trudClient - earned;
        if (a.trudClient > 0)
            finance::addProfit(db, in.today, ProfitOrderLabour, own, labour);
        if (a.taksa > 0)
            finance::addProfit(db, in.today, ProfitOrderFee, own, a.taksa);
        // Parts profit split by purchase currency: own, USD, and every other currency, which is
        // kept with euro.
        double pl = 0, pu = 0, pe = 0;
        const QList<QVariantList> lines =
            db.rows(QStringLiteral("select pp.priceLV, pp.amnt, p.inPrice, p.ipVal from PartsInPor pp "
                                   "left join parts p on p.id = pp.idPart where pp.idPor = ? "
                                   "order by pp.id"),
                    {in.idPor});
        for (const QVariantList &line : lines) {
            const double priceLV = line[0].toDouble();
            const int amnt = line[1].toInt();
            const double inPrice = line[2].toDouble();
            // With one currency only, every price is in the own one.
            const int ipVal = stock::postedCurrency(in.multiCurrency ? line[3].toInt() : own, own);
            const double rate = ipVal == own ? 1 : in.rates.of(ipVal);
            // The profit is first reckoned in own money, then foreign lines are divided back by
            // their rate. Example: price 12, cost 5 at a rate of 1.8, amount 2: (12 - 9) × 2 = 6,
            // and 6 / 1.8 = 3.33.
            const double lineProfit = (priceLV - inPrice * rate) * amnt;
            if (ipVal == own)
                pl += lineProfit;
            else if (ipVal == CurUsd)
                pu += lineProfit / in.rates.usd;
            else
                pe += lineProfit / in.rates.eur;
        }
        // Rounded before totalling and booking, so result.profit adds up to the booked amounts.
        pl = Money::rounded(pl);
        pu = Money::rounded(pu);
        pe = Money::rounded(pe);
        double profit = labour + a.taksa + pl;
        // Foreign parts profit counts toward the total only with several currencies, converted
        // back at the same rates.
        if (in.multiCurrency)
            profit += pu * in.rates.usd + pe * in.rates.eur;
        result.profit = Money::rounded(profit);
        if (pl != 0)
            finance::addProfit(db, in.today, ProfitOrderParts, own, pl);
        if (pu != 0)
            finance::addProfit(db, in.today, ProfitOrderParts, CurUsd, pu);
        if (pe != 0)
            finance::addProfit(db, in.today, ProfitOrderParts, CurEur, pe);
        // A warranty repair books its profits but moves no money and leaves Pech untouched.
        if (in.warranty)
            return;

        if (a.suma > 0) {
            // A firm's account is charged only when paying on account with a firm chosen;
            // otherwise the cash goes through the till.
            if (in.onAccount && in.firmId > 0)
                db.insert(QStringLiteral("payClient"),
                          {{QStringLiteral("Data"), in.today},
                           {QStringLiteral("Chas"), in.now},
                           {QStringLiteral("Suma"), Money::rounded(a.suma)},
                           {QStringLiteral("idVal"), own},
                           {QStringLiteral("Notes"), QStringLiteral("От поръчка №") + number},
                           {QStringLiteral("idName"), in.firmId}});
            else
                finance::postCash(
                    db, in.userId,
                    {Money::fromAmount(a.suma), own, QStringLiteral("Плащане поръчка №") + number},
                    QDateTime(in.today, in.now));
            // A firm always gets its payNoFact row, also when paying in cash; an empty unp is
            // stored as null.
            if (in.firmId > 0)
                db.insert(QStringLiteral("payNoFact"),
                          {{QStringLiteral("idClient"), in.firmId},
                           {QStringLiteral("data"), in.today},
                           {QStringLiteral("opis"), QStringLiteral("Ремонт - сервизна поръчка № ") + number},
                           {QStringLiteral("suma"), a.suma},
                           {QStringLiteral("Unp"), unp.isEmpty() ? QVariant() : QVariant(unp)}});
            if (!unp.isEmpty())
                db.execute(QStringLiteral("update porychka set Unp = ? where idPor = ?"), {unp, in.idPor});
        }
        // A positive otst is a discount expense; a negative one is an income of its absolute
        // value.
        if (a.otst > 0)
            addExpense(db, finance::Category::OrderDiscounts, in.today, a.otst,
                       clientNote(in.clientName, in.idPor));
        else if (a.otst < 0)
            addIncome(db, finance::Category::OrderCorrections, in.today, -a.otst,
                      clientNote(in.clientName, in.idPor));
        // Pech is the profit less the discount, e.g. 40 - 5 = 35.
        db.execute(QStringLiteral("update porychka set Pech = ? where idPor = ?"),
                   {Money::rounded(result.profit - a.otst), in.idPor});
    });
    // result.profit is set inside the callback passed to paySale.
    return result;
}

} // namespace morlenta::orders
