/*
 * Converts a shop database from leva to euro in a single transaction and stores a protocol of
 * every sum it touched. changeOver first asks changeoverRefusal for a reason to stop and
 * optionally writes an archive. It then opens a transaction, locking the changeover table on
 * Postgres, and checks the state and the day again. Changeover::run next posts offsetting leva and
 * euro rows for the till and the holder accounts, rewrites open amounts and price lists in place,
 * and writes the protocol lines. Only after that is the single changeover row with id 1 inserted
 * and committed; changeoverRecord and changeoverProtocol read both back.
 */
#include "maintenance/euro_changeover.h"

#include "common/money.h"
#include "common/preferences.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "maintenance/archive.h"
#include "sales/package_sale.h"
#include "staff/clerks.h"

#include <QDir>
#include <QHash>

#include <cmath>
#include <vector>

namespace morlenta::maintenance {

namespace {

// Every table whose dated rows move money; none may be left in leva from D on.
struct MoneyDate {
    // Table and dated column are formatted straight into SQL by lastMoneyDay, so they must be
    // fixed identifiers. The column case differs between tables.
    const char *table;
    const char *column;
};
constexpr MoneyDate kMoneyDates[] = {
    {"kasa", "Data"},       {"pech", "Data"},        {"payments", "Data"},
    {"payClient", "Data"},  {"sprDost", "Data"},     {"sprSales", "Data"},
    {"tmpSales", "Data"},   {"expenses", "data"},    {"prihodi", "data"},
    {"paymClerks", "data"}, {"zaplati", "data"},     {"payNoFact", "data"},
    {"FactData", "data"},   {"porychka", "payDate"}, {"otchet_warranties", "otchDate"},
};

// Returns an invalid QDate for null, which lastMoneyDay skips. Text is cut to its first ten
// characters, so an ISO value "yyyy-MM-ddTHH:mm:ss" parses as its date part.
QDate dayOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // A file keeps dates and date-times as ISO text.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The fixed earliest changeover day. earliestChangeoverDay moves past it only when money rows
// already carry dates on or after it.
QDate firstEuroDay()
{
    return {2026, 1, 1};
}

// Builds the rows of one changeover inside its transaction and its protocol.
class Changeover {
public:
    // Keeps references to the session and request, so both must outlive the object; changeOver
    // uses it only as a temporary. session.db must be non-null because it is dereferenced here.
    Changeover(const Session &session, const ChangeoverRequest &request)
        : db_(*session.db), session_(session), request_(request)
    {
    }

    // The protocol is numbered in the order lines are added, so this sequence fixes the Ord of
    // every line. writeProtocol must come last so that it sees every line, including those
    // recountFromFile corrected.
    void run()
    {
        step(QStringLiteral("Каса"));
        till();
        step(QStringLiteral("Сметки на доставчици"));
        accounts(QStringLiteral("payments"), QStringLiteral("idDost"), QStringLiteral("delivers"),
                 QStringLiteral("id"), QStringLiteral("Доставчик: "));
        step(QStringLiteral("Сметки на клиенти"));
        accounts(QStringLiteral("payClient"), QStringLiteral("idName"), QStringLiteral("firms"),
                 QStringLiteral("ID"), QStringLiteral("Клиент: "));
        step(QStringLiteral("Отворени суми"));
        openAmounts();
        step(QStringLiteral("Ценови листи"));
        priceLists();
        step(QStringLiteral("Протокол"));
        writeProtocol();
    }

private:
    // name is a SQL column of the converted table and caption the protocol text; pay selects
    // levaToEuroNotLess instead of levaToEuro.
    struct Column {
        const char *name;
        const char *caption;
        // Pay is never worth less in euro than it was in leva: rounded up to the cent.
        bool pay = false;
    };

    // Progress is reported only when the request carries a step callback; the conversion does not
    // depend on it.
    void step(const QString &name)
    {
        if (request_.step)
            request_.step(name);
    }

    // ord is the 1-based position in lines_. difference compares the new sum with a single
    // conversion of the old sum, so it shows the cents gained or lost by converting rows one at a
    // time. Example: old rows whose total converts to 10.23 but which add up to 10.22 after
    // separate conversion give -0.01. Adding 0.0 turns a negative zero into zero.
    void line(const QString &section, const QString &name, qint64 rows, double oldAmount, double newAmount)
    {
        ProtocolLine l;
        l.ord = int(lines_.size()) + 1;
        l.section = section;
        l.name = name;
        l.rows = rows;
        l.oldAmount = Money::rounded(oldAmount);
        l.newAmount = Money::rounded(newAmount);
        l.difference = Money::rounded(newAmount - levaToEuro(oldAmount)) + 0.0; // never "-0.00"
        lines_.push_back(l);
    }

    // Uses the request's time when it is set, so demo runs are repeatable, and the current time
    // otherwise. when() puts that time on the changeover day.
    QDateTime made() const { return request_.made.isValid() ? request_.made : QDateTime::currentDateTime(); }
    QDateTime when() const { return QDateTime(request_.day, made().time()); }

    // The till's leva goes out and the same money comes in as euro.
    void till()
    {
        // Counts and sums every leva row in kasa, so the balance is the till's whole leva history.
        const QVariantList r = db_.firstRow(
            QStringLiteral("select count(*), sum(Suma) from kasa where idVal = ?"), {int(CurLeva)});
        const qint64 rows = r.value(0).toLongLong();
        const double balance = r.value(1).toDouble();
        const double euro = levaToEuro(balance);
        // No rows are posted when there are no leva rows or the balance is zero. The euro row is
        // also skipped when the balance converts to zero, so the till may only lose leva. The
        // protocol line is written in every case.
        if (rows > 0 && balance != 0) {
            finance::postCash(
                db_, session_.clerkId,
                {.amount = Money::fromAmount(-balance), .currency = CurLeva, .notes = changeoverNote()},
                when());
            if (euro != 0)
                finance::postCash(
                    db_, session_.clerkId,
                    {.amount = Money::fromAmount(euro), .currency = CurEur, .notes = changeoverNote()},
                    when());
        }
        line(sectionBalances(), QStringLiteral("Каса"), rows, balance, euro);
    }

    // Each holder's leva balance: a row taking it out, a row bringing it back in euro.
    void accounts(const QString &table, const QString &holder, const QString &holders,
                  const QString &holderKey, const QString &prefix)
    {
        // One group per holder id. The left join keeps holders whose record is gone, with a null
        // name, and min(h.Name) only picks one name per group. Identifiers are formatted into the
        // SQL, so run passes only fixed table and column names.
        const QList<QVariantList> sums = db_.rows(
            QStringLiteral("select a.%2, count(*), sum(a.Suma), min(h.Name) from %1 a left join %3 h "
                           "on h.%4 = a.%2 where a.idVal = ? group by a.%2 order by a.%2")
                .arg(table, holder, holders, holderKey),
            {int(CurLeva)});
        // The time is read once, so the rows of all holders carry the same Chas.
        const QTime t = made().time();
        for (const QVariantList &s : sums) {
            const double balance = s.value(2).toDouble();
            const double euro = levaToEuro(balance);
            // Sums below 1e-9 in size are treated as zero: no rows are inserted, but the holder
            // still gets a protocol line. For the rest, the pair is one row removing the leva
            // balance and one adding its euro value, both on the changeover day, with the time
            // truncated to whole seconds.
            if (std::abs(balance) > 1e-9) // a balance of float dust is no balance
                for (const auto &[amount, currency] : {std::pair{-balance, CurLeva}, std::pair{euro, CurEur}})
                    db_.insert(table, {{QStringLiteral("Data"), request_.day},
                                       {QStringLiteral("Chas"), QTime(t.hour(), t.minute(), t.second())},
                                       {QStringLiteral("Suma"), amount},
                                       {QStringLiteral("idVal"), int(currency)},
                                       {QStringLiteral("Notes"), changeoverNote()},
                                       {holder, s.value(0)}});
            // A holder missing from its table is shown by its number.
            const QString name = s.value(3).isNull()
                                     ? QStringLiteral("№ %1 (изтрит)").arg(s.value(0).toLongLong())
                                     : s.value(3).toString();
            line(sectionBalances(), prefix + name, s.value(1).toLongLong(), balance, euro);
        }
    }

    // Converts `columns` of the rows of `table` that match `where`, row by
    // row; a currency column given is set to the euro. One protocol line per column.
    void convertRows(const QString &section, const QString &table, const QString &key,
                     std::initializer_list<Column> columns, const QString &where,
                     const QVariantList &params = {}, const QString &currencyColumn = {})
    {
        // All rows are selected before any is updated, so a where clause testing the currency
        // column still matches the original leva rows. The update's placeholders run column
        // values, then the optional currency, then the key, and values is built in that same
        // order.
        QStringList names;
        for (const Column &c : columns)
            names << QLatin1String(c.name);
        const QList<QVariantList> rows =
            db_.rows(QStringLiteral("select %1, %2 from %3 where %4")
                         .arg(key, names.join(QStringLiteral(", ")), table, where),
                     params);
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral(" = ?");
        if (!currencyColumn.isEmpty())
            sets << currencyColumn + QStringLiteral(" = ?");
        const QString update =
            QStringLiteral("update %1 set %2 where %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key);
        // One old and one new sum per column, indexed like names and columns.
        std::vector<double> oldSum(names.size(), 0.0), newSum(names.size(), 0.0);
        for (const QVariantList &r : rows) {
            QVariantList values;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QVariant v = r.value(i + 1);
                // A null cell stays null and adds nothing to either sum.
                if (v.isNull()) {
                    values << v;
                    continue;
                }
                const Money leva = Money::fromAmount(v.toDouble());
                // Pay columns are rounded up to the cent, so the euro amount is never below the
                // leva value; others use ordinary conversion.
                const double euro =
                    (columns.begin()[i].pay ? leva.levaToEuroNotLess() : leva.levaToEuro()).amount();
                oldSum[size_t(i)] += v.toDouble();
                newSum[size_t(i)] += euro;
                values << euro;
            }
            if (!currencyColumn.isEmpty())
                values << int(CurEur);
            values << r.value(0);
            db_.execute(update, values);
        }
        // Each column gets its own line. rows.size() counts every selected row, including those
        // whose cell was null. sources_ maps the line's 0-based index to its table, column and
        // filter so recountFromFile can sum it again.
        size_t i = 0;
        for (const Column &c : columns) {
            line(section, QString::fromUtf8(c.caption), rows.size(), oldSum[i], newSum[i]);
            sources_.insert(lines_.size() - 1, {table, QLatin1String(c.name), where, params});
            ++i;
        }
    }

    // The protocol states what the file holds: the new sums of lines [from, to) read again
    // after a later step moved cents between the rows they count.
    void recountFromFile(qsizetype from, qsizetype to)
    {
        // Lines without a source, such as the till or preferences, keep their sums. coalesce makes
        // an empty selection read as zero, and difference is recomputed exactly as line() does.
        for (qsizetype i = from; i < to; ++i) {
            const auto source = sources_.constFind(i);
            if (source == sources_.cend())
                continue;
            ProtocolLine &l = lines_[i];
            l.newAmount =
                Money::fromAmount(db_.scalar(QStringLiteral("select coalesce(sum(%1), 0) from %2 where %3")
                                                 .arg(source->column, source->table, source->where),
                                             source->params)
                                      .toDouble())
                    .amount();
            l.difference = Money::rounded(l.newAmount - levaToEuro(l.oldAmount)) + 0.0; // never "-0.00"
        }
    }

    // The leva snapshot of open orders must be taken before porychka is converted, because addsUp
    // compares leva totals. orderLines is the index of the first porychka line; after
    // keepOrdersAddingUp moves cents, the porychka, PartsInPor and Jobs_In_Por lines are
    // re-summed. Their filters do not depend on the converted values, so they match the same rows.
    void openAmounts()
    {
        const QString s = QStringLiteral("Отворени суми");
        const QString openOrders =
            QStringLiteral("idPor in (select idPor from porychka where payed = false or "
                           "payed is null)");
        // A null currency counts as leva and is set to euro together with the sum.
        convertRows(s, QStringLiteral("payNoFact"), QStringLiteral("id"), {{"suma", "Суми за фактуриране"}},
                    QStringLiteral("idVal is null or idVal = ?"), {int(CurLeva)}, QStringLiteral("idVal"));
        // Unpaid clerk amounts are pay, so they are rounded up.
        convertRows(s, QStringLiteral("paymClerks"), QStringLiteral("id"),
                    {{"suma", "Неизплатени заработки, аванси, удръжки и награди", true}},
                    QStringLiteral("payed = false or payed is null"));
        convertRows(s, QStringLiteral("paycontracts"), QStringLiteral("id"),
                    {{"suma", "Неплатени вноски по абонаментни договори"}},
                    QStringLiteral("payed = false or payed is null"));
        const QList<OpenOrder> orders = openOrdersInLeva();
        const qsizetype orderLines = lines_.size();
        convertRows(s, QStringLiteral("porychka"), QStringLiteral("idPor"),
                    {{"taksa", "Отворени поръчки: такса"},
                     {"sumTrud", "Отворени поръчки: труд"},
                     {"sumParts", "Отворени поръчки: части"},
                     {"Transport", "Отворени поръчки: транспорт"},
                     {"sumAll", "Отворени поръчки: общо"},
                     {"Pech", "Отворени поръчки: печалба"}},
                    QStringLiteral("payed = false or payed is null"));
        convertRows(s, QStringLiteral("PartsInPor"), QStringLiteral("id"),
                    {{"priceLV", "Части в отворени поръчки (цена за брой)"}}, openOrders);
        convertRows(
            s, QStringLiteral("Jobs_In_Por"), QStringLiteral("id"),
            {{"Pr1", "Труд в отворени поръчки: цена"}, {"Pr2", "Труд в отворени поръчки: дял на техника"}},
            openOrders);
        // Runs after the order columns, part lines and job lines are all in euro, since it
        // compares their converted sums.
        keepOrdersAddingUp(orders);
        recountFromFile(orderLines, lines_.size());
        // Externals are converted only after keepOrdersAddingUp, which uses the leva sums taken in
        // openOrdersInLeva and converts them itself.
        convertRows(s, QStringLiteral("externals"), QStringLiteral("id"),
                    {{"Price", "Неплатени външни ремонти"}},
                    QStringLiteral("idVal = ? and (payed = false or payed is null)"), {int(CurLeva)},
                    QStringLiteral("idVal"));
        // A claim to a warranty giver not yet settled is settled in euro against its converted debt.
        convertRows(s, QStringLiteral("otchet_warranties"), QStringLiteral("id"),
                    {{"sumParts", "Неотчетени гаранционни поръчки: части"},
                     {"sumTrud", "Неотчетени гаранционни поръчки: труд"},
                     {"Transport", "Неотчетени гаранционни поръчки: транспорт"}},
                    QStringLiteral("ready = false or ready is null"));
        // The currency column becomes euro, so these rows no longer match idVal = leva afterwards.
        convertRows(s, QStringLiteral("tmpSales"), QStringLiteral("id"),
                    {{"Price", "Незавършени продажби към клиенти (цена за брой)"}},
                    QStringLiteral("idVal = ?"), {int(CurLeva)}, QStringLiteral("idVal"));
    }

    // An open order as it stood in leva: its total and the sum of its lines as its total adds them.
    struct OpenOrder {
        // The order's idPor, used as the key when its converted row is read again.
        QVariant id;
        bool addsUp = false;    // the total is the sum of fee, labour, parts and transport...
        bool withOuter = false; // ...and of its external repair in leva
        // Leva sum of the order's externals whose currency is leva or null.
        Money outer;
    };

    // Reads a column as Money, so comparisons and sums work in whole cents.
    static Money money(const QVariant &v) { return Money::fromAmount(v.toDouble()); }

    // Column 7 counts externals of the order whose currency id is greater than the leva id. An
    // order with any of those is never marked withOuter.
    QList<OpenOrder> openOrdersInLeva()
    {
        QList<OpenOrder> out;
        const QList<QVariantList> rows = db_.rows(
            QStringLiteral("select p.idPor, p.sumAll, p.taksa, p.sumTrud, p.sumParts, p.Transport, "
                           "(select coalesce(sum(e.Price), 0) from externals e where e.idPor = p.idPor and "
                           "(e.idVal is null or e.idVal = ?)), "
                           "(select count(*) from externals e where e.idPor = p.idPor and e.idVal > ?) "
                           "from porychka p where p.payed = false or p.payed is null"),
            {int(CurLeva), int(CurLeva)});
        for (const QVariantList &r : rows) {
            OpenOrder o;
            o.id = r.value(0);
            const Money total = money(r.value(1));
            // Example: a total of 100.00 with fee 10, labour 40, parts 30 and transport 0 gives
            // lines of 80, so addsUp is false. With leva externals of 20 the total equals lines
            // plus outer, so addsUp and withOuter both become true.
            const Money lines = money(r.value(2)) + money(r.value(3)) + money(r.value(4)) + money(r.value(5));
            o.outer = money(r.value(6));
            // A free warranty order or one with a discount owes no sum of its lines.
            o.addsUp = total == lines;
            if (!o.addsUp && r.value(7).toLongLong() == 0 && !o.outer.isZero() && total == lines + o.outer)
                o.addsUp = o.withOuter = true;
            out << o;
        }
        return out;
    }

    // An open order owes its leva total converted once (converted as a column with the others).
    // Its labour and parts stay the sums of its converted lines, and where its lines added up to
    // its total in leva, the cents of converting each by itself go onto the largest of them, so
    // that they add up to the converted total again.
    void keepOrdersAddingUp(const QList<OpenOrder> &orders)
    {
        // Reads each order's columns again, now converted, and rebuilds labour and parts from
        // their lines when it has any. Otherwise the converted column stands.
        for (const OpenOrder &o : orders) {
            const QVariantList r = db_.firstRow(
                QStringLiteral(
                    "select sumAll, taksa, sumTrud, sumParts, Transport from porychka where idPor = ?"),
                {o.id});
            const Money total = money(r.value(0));
            Money fee = money(r.value(1)), labour = money(r.value(2)), parts = money(r.value(3)),
                  transport = money(r.value(4));
            const QList<QVariantList> jobs = db_.rows(
                QStringLiteral("select id, Pr1 from Jobs_In_Por where idPor = ? order by id"), {o.id});
            const QList<QVariantList> partLines = db_.rows(
                QStringLiteral("select id, priceLV, amnt from PartsInPor where idPor = ? order by id"),
                {o.id});
            if (!jobs.isEmpty()) {
                labour = Money();
                for (const QVariantList &j : jobs)
                    labour += money(j.value(1));
            }
            // Each part line counts as its amount times its price, via Money::product.
            if (!partLines.isEmpty()) {
                parts = Money();
                for (const QVariantList &l : partLines)
                    parts += Money::product(l.value(2).toDouble(), l.value(1).toDouble());
            }
            // diff is what the converted total exceeds the converted parts by, plus the converted
            // externals when withOuter is set. Orders that did not add up in leva get a zero diff
            // and only have their rebuilt labour and parts written.
            const Money diff = o.addsUp ? total - (fee + labour + parts + transport +
                                                   (o.withOuter ? o.outer.levaToEuro() : Money()))
                                        : Money();
            if (!diff.isZero()) {
                // The line that takes the cents: the largest that can, with the row of it that holds them.
                // A part line of several pieces cannot take a cent in its price.
                QVariant jobId, partId;
                Money largestJob, largestPart;
                // Largest job price wins, with ties kept by the lowest id because the comparison
                // is strict and rows come ordered by id.
                for (const QVariantList &j : jobs)
                    if (jobId.isNull() || money(j.value(1)) > largestJob) {
                        jobId = j.value(0);
                        largestJob = money(j.value(1));
                    }
                // Only single-piece part lines are eligible; with none, partId stays null and
                // parts cannot take the cents.
                for (const QVariantList &l : partLines)
                    if (l.value(2).toDouble() == 1 && (partId.isNull() || money(l.value(1)) > largestPart)) {
                        partId = l.value(0);
                        largestPart = money(l.value(1));
                    }
                struct Candidate {
                    Money *sum;
                    const char *table; // the row that takes the cents too, when the sum has rows
                    QVariant row;
                };
                // Fee and transport are always candidates. Labour and parts join only when they
                // have no lines, or when their largest line stays non-negative after taking the
                // cents.
                QList<Candidate> candidates{{&fee, nullptr, {}}, {&transport, nullptr, {}}};
                if (jobs.isEmpty() || largestJob + diff >= Money())
                    candidates << Candidate{&labour, jobs.isEmpty() ? nullptr : "Jobs_In_Por", jobId};
                if (partLines.isEmpty() || (!partId.isNull() && largestPart + diff >= Money()))
                    candidates << Candidate{&parts, partLines.isEmpty() ? nullptr : "PartsInPor", partId};
                // Picks the largest sum that stays non-negative, with ties going to the earlier
                // candidate. Example: fee 25.57 and labour 25.57 with diff -0.01 give the cent to
                // the fee. If no candidate fits, the diff is left unapplied.
                const Candidate *chosen = nullptr;
                for (const Candidate &c : candidates)
                    if (*c.sum + diff >= Money() && (!chosen || *c.sum > *chosen->sum))
                        chosen = &c;
                if (chosen) {
                    *chosen->sum += diff;
                    if (chosen->table) {
                        // The target row is told apart by which sum the candidate points to.
                        const bool job = chosen->sum == &labour;
                        db_.execute(QStringLiteral("update %1 set %2 = ? where id = ?")
                                        .arg(QLatin1String(chosen->table),
                                             job ? QStringLiteral("Pr1") : QStringLiteral("priceLV")),
                                    {((job ? largestJob : largestPart) + diff).amount(), chosen->row});
                    }
                }
            }
            // Only what moved is written; an empty column stays empty.
            const auto value = [](const QVariant &was, Money now) {
                // A null column that comes out zero is written back as a typed null rather than 0.
                return was.isNull() && now.isZero() ? QVariant(QMetaType(QMetaType::Double))
                                                    : QVariant(now.amount());
            };
            // Compares with the values read at the start of this order, so an order whose parts
            // were already consistent is not rewritten.
            if (money(r.value(1)) != fee || money(r.value(2)) != labour || money(r.value(3)) != parts ||
                money(r.value(4)) != transport)
                db_.execute(
                    QStringLiteral("update porychka set taksa = ?, sumTrud = ?, sumParts = ?, Transport = ? "
                                   "where idPor = ?"),
                    {value(r.value(1), fee), value(r.value(2), labour), value(r.value(3), parts),
                     value(r.value(4), transport), o.id});
        }
    }

    // parts is converted in two passes because its cost and its sale prices carry separate
    // currency columns; each pass moves only rows still in leva on that currency. Operations,
    // short services and clerk salaries have no currency column, so every row is converted, and
    // salaries are rounded up.
    void priceLists()
    {
        const QString s = QStringLiteral("Ценови листи");
        convertRows(s, QStringLiteral("parts"), QStringLiteral("id"),
                    {{"inPrice", "Номенклатура: доставна (средна) цена"}}, QStringLiteral("ipVal = ?"),
                    {int(CurLeva)}, QStringLiteral("ipVal"));
        convertRows(
            s, QStringLiteral("parts"), QStringLiteral("id"),
            {{"salePrice", "Номенклатура: продажна цена"}, {"outPrice", "Номенклатура: цена в поръчки"}},
            QStringLiteral("opVal = ?"), {int(CurLeva)}, QStringLiteral("opVal"));
        convertRows(s, QStringLiteral("Operations"), QStringLiteral("id"),
                    {{"clientPrice", "Работни операции: цена към клиента"},
                     {"fromGarant", "Работни операции: цена към гаранта"},
                     {"workerPrice", "Работни операции: дял на техника"},
                     {"warrantyPrice", "Работни операции: дял на техника по гаранция"}},
                    QStringLiteral("1 = 1"));
        convertRows(s, QStringLiteral("short_service"), QStringLiteral("id"),
                    {{"pr1", "Кратки услуги: цена"}, {"pr2", "Кратки услуги: дял на техника"}},
                    QStringLiteral("1 = 1"));
        convertRows(s, QStringLiteral("clerks"), QStringLiteral("id"),
                    {{"Pay", "Служители: основна заплата", true}}, QStringLiteral("1 = 1"));
        // The fee and the technicians' fixed amounts kept among the preferences.
        Preferences prefs(db_);
        prefs.load();
        // Only keys present in the preferences are handled. A value is written only when
        // conversion changes it, yet each present key gets a protocol line counting one row.
        for (const auto &[key, caption] :
             {std::pair{Pref::Taksa, "Настройки: такса"},
              std::pair{Pref::SumAllJobs, "Настройки: фиксиран дял на техника за платена работа"},
              std::pair{Pref::SumWarJobs, "Настройки: фиксиран дял на техника за гаранционна работа"}}) {
            const QString k = QLatin1String(key);
            if (!prefs.contains(k))
                continue;
            const double old = prefs.num(k);
            const double euro = levaToEuro(old);
            if (euro != old)
                prefs.setNum(k, euro);
            line(s, QString::fromUtf8(caption), 1, old, euro);
        }
        // A contract still running bills its next instalments in euro; an ended one keeps its history.
        convertRows(s, QStringLiteral("contracts"), QStringLiteral("id"),
                    {{"Taksa", "Абонаментни договори: месечна вноска"}},
                    QStringLiteral("AnulDate is null and (endDate is null or endDate >= ?)"), {request_.day});
    }

    // Inserts lines in lines_ order with the Ord assigned by line(), inside the caller's
    // transaction.
    void writeProtocol()
    {
        for (const ProtocolLine &l : lines_)
            db_.insert(QStringLiteral("changeover_lines"), {{QStringLiteral("Ord"), l.ord},
                                                            {QStringLiteral("Section"), l.section},
                                                            {QStringLiteral("Name"), l.name},
                                                            {QStringLiteral("Rows"), l.rows},
                                                            {QStringLiteral("OldAmount"), l.oldAmount},
                                                            {QStringLiteral("NewAmount"), l.newAmount},
                                                            {QStringLiteral("Difference"), l.difference}});
    }

    static QString sectionBalances() { return QStringLiteral("Салда"); }

    // These are references into the session and request, which must outlive the Changeover.
    data::Database &db_;
    const Session &session_;
    const ChangeoverRequest &request_;
    // Collected during run and written only by writeProtocol.
    QList<ProtocolLine> lines_;
    // Where the rows of a converted column's protocol line are.
    struct Source {
        QString table, column, where;
        QVariantList params;
    };
    // Key is the 0-based index in lines_; only lines made by convertRows have an entry.
    QHash<qsizetype, Source> sources_;
};

// An invalid day or one before earliestChangeoverDay is refused. The message names the last leva
// payment only when that payment is what pushed the earliest day past firstEuroDay.
QString dayRefusal(data::Database &db, const QDate &day)
{
    const QDate earliest = earliestChangeoverDay(db);
    if (day.isValid() && day >= earliest)
        return {};
    const QDate last = lastMoneyDay(db);
    if (last.isValid() && last >= firstEuroDay())
        return QStringLiteral("Датата на преминаване към евро не може да бъде преди %1: последното плащане в "
                              "лева е от %2.")
            .arg(dateText(earliest), dateText(last));
    return QStringLiteral("Датата на преминаване към евро не може да бъде преди %1.").arg(dateText(earliest));
}

QString secondChangeoverText(data::Database &db)
{
    // Names the day from which the existing changeover row has the shop working in euro.
    return QStringLiteral("Магазинът вече работи в евро от %1. Второ преминаване към евро не е възможно.")
        .arg(dateText(finance::euroFrom(db)));
}

} // namespace

// The note put on every posted till and account row; the confirmation text quotes the same
// wording.
QString changeoverNote()
{
    return QStringLiteral("Преминаване към евро");
}

// Takes the latest date from any table in kMoneyDates, one max query per table. It stays invalid
// when every table is empty or holds only null dates.
QDate lastMoneyDay(data::Database &db)
{
    QDate last;
    for (const MoneyDate &m : kMoneyDates) {
        const QDate d = dayOf(db.scalar(
            QStringLiteral("select max(%1) from %2").arg(QLatin1String(m.column), QLatin1String(m.table))));
        if (d.isValid() && (!last.isValid() || d > last))
            last = d;
    }
    return last;
}

QDate earliestChangeoverDay(data::Database &db)
{
    const QDate last = lastMoneyDay(db);
    // A last money day on or after firstEuroDay pushes the earliest changeover to the day after
    // it; otherwise firstEuroDay applies.
    return last.isValid() && last >= firstEuroDay() ? last.addDays(1) : firstEuroDay();
}

// Checks run in a fixed order and the first reason found is returned; nullopt means the changeover
// may go ahead. An empty pcId skips the unfinished-package check.
std::optional<QString> changeoverRefusal(const Session &session, const QDate &day, bool salaryWindowOpen)
{
    if (session.clerkId != staff::kAdministratorId)
        return QStringLiteral("Преминаването към евро може да се направи само от администратора.");
    data::Database &db = *session.db;
    if (finance::euroFrom(db).isValid())
        return secondChangeoverText(db);
    if (session.saleVisible)
        return QStringLiteral("Затворете прозореца за продажба преди преминаването към евро.");
    if (salaryWindowOpen)
        return QStringLiteral("Затворете прозореца за заплати преди преминаването към евро.");
    if (!session.pcId.isEmpty() && sales::unfinishedPackageClient(db, session.pcId))
        return QStringLiteral(
            "Има незавършена продажба към клиент! Завършете я преди преминаването към евро.");
    if (const QString why = dayRefusal(db, day); !why.isEmpty())
        return why;
    return std::nullopt;
}

QString changeoverQuestion(const QDate &day, const QString &archivePath)
{
    QString text =
        QStringLiteral(
            "ВНИМАНИЕ! Магазинът ще премине към евро от %1 по фиксирания курс %2\n\n"
            "- салдото на касата и сметките на доставчиците и клиентите в лева ще бъдат превърнати в "
            "евро с двойка редове от %1 с бележка \"Преминаване към евро\";\n"
            "- сумите за фактуриране, неизплатените заработки, неплатените вноски по договори, "
            "отворените поръчки и незавършените продажби към клиенти ще бъдат превърнати в евро;\n"
            "- цените в номенклатурата, работните операции, кратките услуги, основните заплати и "
            "месечните вноски по договорите ще бъдат превърнати в евро;\n"
            "- плащания с дата преди %1 повече няма да могат да бъдат записвани.\n\n"
            "Преминаването не може да бъде отменено.")
            .arg(dateText(day), fixedRateText());
    // The archive path is mentioned only when one is given, shown with the platform's separators.
    if (!archivePath.isEmpty())
        text += QStringLiteral("\nПреди това програмата ще направи архив на базата данни в\n") +
                QDir::toNativeSeparators(archivePath);
    return text + QStringLiteral("\n\nЖелаете ли да продължите?");
}

QString changeoverArchiveName(const QDateTime &now)
{
    // The time parts are separated by dots, so the file name holds no colons, which some file
    // systems refuse.
    return QStringLiteral("Преди евро ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
           archiveExtension();
}

ChangeoverOutcome changeOver(const Session &session, const ChangeoverRequest &request)
{
    ChangeoverOutcome out;
    // A refusal returns before anything is archived or changed, with ok and archived both false.
    if (const auto why = changeoverRefusal(session, request.day, request.salaryWindowOpen)) {
        out.message = *why;
        return out;
    }
    data::Database &db = *session.db;
    // A failed archive returns its message before the transaction starts. out.archived can be true
    // even when the conversion later fails.
    if (!request.skipArchive) {
        out.message = archiveBeforeChange(db, request.templatesFolder, request.archivePath,
                                          QStringLiteral("Магазинът не е преминал към евро."));
        if (!out.message.isEmpty())
            return out;
        out.archived = true;
    }
    try {
        data::Transaction tx(db);
        // Postings on other computers read the changeover row inside their
        // transactions: they wait for this one, then take the euro.
        // (A file's write transaction is exclusive already.)
        if (db.engine() == data::Engine::Postgres)
            db.execute(QStringLiteral("lock table changeover in access exclusive mode"));
        // Checked again under the lock: another computer may have changed over or posted meanwhile.
        if (finance::euroFrom(db).isValid()) {
            out.message = secondChangeoverText(db);
            return out;
        }
        // The day is checked again after the lock, since rows posted meanwhile can move the
        // earliest allowed day.
        if (const QString why = dayRefusal(db, request.day); !why.isEmpty()) {
            out.message = why;
            return out;
        }
        // Every converted row and protocol line is written before the changeover row, and all
        // commit together. euroFrom reads that row, so its presence is what makes later calls
        // refuse a second changeover. Made is worked out here separately from Changeover::made(),
        // so without a request time the two can differ by a moment.
        Changeover(session, request).run();
        db.insert(
            QStringLiteral("changeover"),
            {{QStringLiteral("id"), 1},
             {QStringLiteral("Day"), request.day},
             {QStringLiteral("Made"), request.made.isValid() ? request.made : QDateTime::currentDateTime()},
             {QStringLiteral("idUser"), session.clerkId},
             {QStringLiteral("Kind"), 1},
             {QStringLiteral("Archive"), request.skipArchive ? QString() : request.archivePath}});
        // Preferences are reloaded only after commit, so memory never holds converted values the
        // database might still roll back.
        tx.commit();
        // This computer's preferences in memory follow the converted ones.
        if (session.prefs)
            session.prefs->load();
    } catch (const data::DbError &e) {
        // Either exception kind returns before commit, with ok left false.
        out.message =
            QStringLiteral("Преминаването към евро не успя. Данните не са променени.\n\n") + e.message();
        return out;
    } catch (const std::exception &e) {
        out.message = QStringLiteral("Преминаването към евро не успя. Данните не са променени.\n\n") +
                      QString::fromUtf8(e.what());
        return out;
    }
    out.ok = true;
    return out;
}

// Builds an administrator session with no open sale window, no package client and no step
// callback, skips the archive and fixes the time through made. It then follows the same path as
// changeOver.
ChangeoverOutcome changeOverDemo(data::Database &db, const QDate &day, const QDateTime &made)
{
    Session session;
    session.db = &db;
    session.clerkId = staff::kAdministratorId;
    session.rights = administratorRights();
    ChangeoverRequest request;
    request.day = day;
    request.skipArchive = true;
    request.made = made;
    return changeOver(session, request);
}

std::optional<ChangeoverRecord> changeoverRecord(data::Database &db)
{
    // The left join keeps the record when its clerk is gone, giving an empty clerk name.
    const QVariantList r = db.firstRow(QStringLiteral("select c.Day, c.Made, k.Name, c.Archive, c.Kind from "
                                                      "changeover c left join clerks k on k.id = c.idUser "
                                                      "where c.id = 1"));
    // No row with id 1 means no changeover has been made.
    if (r.isEmpty())
        return std::nullopt;
    ChangeoverRecord rec;
    rec.day = dayOf(r.value(0));
    rec.made = r.value(1).toDateTime();
    rec.clerk = r.value(2).toString();
    rec.archive = r.value(3).toString();
    rec.kind = r.value(4).toInt();
    return rec;
}

// Returns the stored protocol ordered by Ord, or an empty list when no changeover was made.
QList<ProtocolLine> changeoverProtocol(data::Database &db)
{
    QList<ProtocolLine> out;
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("select Ord, Section, Name, Rows, OldAmount, NewAmount, Difference from "
                               "changeover_lines order by Ord"));
    for (const QVariantList &r : rows) {
        ProtocolLine l;
        l.ord = r.value(0).toInt();
        l.section = r.value(1).toString();
        l.name = r.value(2).toString();
        l.rows = r.value(3).toLongLong();
        l.oldAmount = r.value(4).toDouble();
        l.newAmount = r.value(5).toDouble();
        l.difference = r.value(6).toDouble();
        out << l;
    }
    return out;
}

} // namespace morlenta::maintenance
