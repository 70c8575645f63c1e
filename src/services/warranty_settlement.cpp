/*
 * Lists the suppliers who give warranty, builds the statement for a supplier's warranty claims,
 * and settles a claim, converting amounts between leva and euro around the changeover date that
 * finance::euroFrom reports. loadClaim reads a claim and, when given a day, converts its stored
 * amounts into that day's own currency through claimCurrency. settleClaim calls loadClaim inside
 * its transaction, marks the claim settled only once, corrects the technician's share, and then
 * writes the till row, the supplier payments and the profit, all in the day's posting currency.
 * The two helpers in the anonymous namespace decide which currency a stored amount is held in.
 */
#include "services/warranty_settlement.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/profit.h"

#include <QSqlQuery>

#include <cmath>

namespace morlenta::services {

QList<WarrantyGiver> warrantyGivers(data::Database &db)
{
    QList<WarrantyGiver> list;
    // Only suppliers whose Garant flag is true are listed, in id order.
    QSqlQuery q =
        db.exec(QStringLiteral("select id, Name from delivers where Garant = ? order by id"), {true});
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString()});
    return list;
}

Statement warrantyClaims(qint64 idDost, ClaimFilter filter, const QDate &from, const QDate &to,
                         const QList<qint64> &kept)
{
    Statement s;
    // The statement derives three columns. Suma is claimed parts plus labour plus transport, with
    // a null transport counted as 0. Otchet is the sum of the accepted amounts, with nulls counted
    // as 0. Razlika is Otchet minus Suma. Valuta repeats otchDate under another name.
    s.sql = QStringLiteral(
        "select w.id, w.idPor, w.sumParts, w.sumTrud, coalesce(w.Transport, 0) as Transport, "
        "w.sumParts + w.sumTrud + coalesce(w.Transport, 0) as Suma, w.otchParts, w.otchTrud, w.otchTrans, "
        "coalesce(w.otchParts, 0) + coalesce(w.otchTrud, 0) + coalesce(w.otchTrans, 0) as Otchet, "
        "coalesce(w.otchParts, 0) + coalesce(w.otchTrud, 0) + coalesce(w.otchTrans, 0) "
        "- (w.sumParts + w.sumTrud + coalesce(w.Transport, 0)) as Razlika, w.otchDate, w.ready, "
        "w.otchDate as Valuta from otchet_warranties w where w.idDost = ?");
    s.params << idDost;
    QString rows;
    switch (filter) {
    case ClaimFilter::Open:
        // A claim counts as open when ready is false or null, so rows never marked either way are
        // open too.
        rows = QStringLiteral("(w.ready = ? or w.ready is null)");
        s.params << false;
        break;
    case ClaimFilter::SettledInPeriod:
        rows = QStringLiteral("w.ready = ?");
        s.params << true;
        if (from.isValid()) {
            rows += QStringLiteral(" and w.otchDate >= ?");
            s.params << QDateTime(from, QTime(0, 0));
        }
        if (to.isValid()) {
            // The end is exclusive at the next midnight, so the whole of the to day is included.
            rows += QStringLiteral(" and w.otchDate < ?");
            s.params << QDateTime(to.addDays(1), QTime(0, 0));
        }
        break;
    // All adds no condition, so kept is not used for it either, since every row already shows.
    case ClaimFilter::All: break;
    }
    if (!rows.isEmpty()) {
        // The kept ids are ORed onto the filter, so those rows stay listed after they stop
        // matching it; for example, a claim just settled while the open ones are shown. Their
        // parameters follow the idDost and filter parameters, in the same order as the
        // placeholders.
        if (!kept.isEmpty()) {
            QStringList marks;
            for (qint64 id : kept) {
                marks << QStringLiteral("?");
                s.params << id;
            }
            rows = QStringLiteral("(") + rows + QStringLiteral(") or w.id in (") +
                   marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        s.sql += QStringLiteral(" and (") + rows + QLatin1Char(')');
    }
    s.sql += QStringLiteral(" order by w.id");
    return s;
}

double WarrantyClaim::total() const
{
    return Money::rounded(parts + labour + transport);
}

double Accepted::total() const
{
    return Money::rounded(parts + labour + transport);
}

namespace {

// What a claim's amounts are stored in: an open one in the currency it will be
// settled in (the changeover converted the open claims, so the euro once the
// file changed over), a settled one in the own currency of its settlement.
Currency claimCurrency(data::Database &db, bool ready, const QVariant &settled)
{
    // An invalid changeover date means the file has not changed over, and every amount is in leva.
    const QDate d = finance::euroFrom(db);
    // An open claim, or a settled one with no date, is in euro once a changeover date exists. A
    // settled one is in whatever ownCurrencyOn gives for its settlement date.
    if (!ready || settled.isNull())
        return d.isValid() ? CurEur : CurLeva;
    return finance::ownCurrencyOn(d, settled.toDateTime().date());
}

// What a technician's pay item is in: one paid before the changeover stays in
// leva; an unpaid one was converted with the others, and later ones are in euro.
Currency payItemCurrency(data::Database &db, const QVariantList &item)
{
    // The item's columns are the amount, clerk, month, year, paid flag and date, in the order
    // settleClaim selects them.
    const QDate d = finance::euroFrom(db);
    if (!d.isValid())
        return CurLeva;
    if (!item.value(4).toBool())
        return CurEur;
    // A paid item is dated by the earliest salary row for its clerk, month and year. When no such
    // row exists, its own date is used.
    const QDate paidOn =
        db.scalar(
              QStringLiteral("select min(data) from zaplati where idClerk = ? and mesec = ? and godina = ?"),
              {item.value(1), item.value(2), item.value(3)})
            .toDate();
    return finance::ownCurrencyOn(d, paidOn.isValid() ? paidOn : item.value(5).toDate());
}

} // namespace

std::optional<WarrantyClaim> loadClaim(data::Database &db, qint64 claimId, const QDate &day)
{
    const QVariantList r =
        db.firstRow(QStringLiteral("select id, idPor, idDost, sumParts, sumTrud, Transport, ready, otchDate "
                                   "from otchet_warranties where id = ?"),
                    {claimId});
    // An id that matches no row gives nullopt.
    if (r.isEmpty())
        return std::nullopt;
    WarrantyClaim claim{r[0].toLongLong(),
                        r[1].toLongLong(),
                        r[2].toLongLong(),
                        Money::rounded(r[3].toDouble()),
                        Money::rounded(r[4].toDouble()),
                        Money::rounded(r[5].toDouble()),
                        r[6].toBool()};
    // Without a valid day, the amounts come back rounded in whatever currency they are stored in.
    // With one, they are converted from the claim's currency into the own currency of that day.
    if (day.isValid()) {
        const Currency from = claimCurrency(db, claim.ready, r[7]);
        const Currency to = finance::ownCurrency(db, day);
        for (double *v : {&claim.parts, &claim.labour, &claim.transport})
            *v = finance::convertFixed(*v, from, to);
    }
    return claim;
}

SettleOutcome settleClaim(const Session &session, int clerkId, qint64 claimId, const Accepted &in,
                          const QDateTime &now)
{
    requireRight(session, Right::WarrantyReports);
    data::Database &db = *session.db;
    // The inputs are rounded first, and the rounded values are the ones checked and used from here
    // on. NaN or infinity also gives Negative.
    const Accepted a{Money::rounded(in.parts), Money::rounded(in.labour), Money::rounded(in.transport)};
    for (double v : {a.parts, a.labour, a.transport})
        if (!std::isfinite(v) || v < 0)
            return {SettleResult::Negative};
    data::Transaction tx(db);
    // The till, the warrantor's account and the profit in the own currency of
    // the day; closed leva books refuse before anything is written.
    const int own = finance::postingCurrency(db, now.date());
    // The claim is read inside the transaction and converted into today's own currency, so its
    // amounts compare directly with the accepted ones.
    const std::optional<WarrantyClaim> claim = loadClaim(db, claimId, now.date());
    if (!claim) {
        tx.commit();
        return {SettleResult::NoClaim};
    }
    const QDate day = now.date();
    // Settled once: the row changes only while it is open, so a second computer finds it settled.
    if (db.execute(QStringLiteral("update otchet_warranties set otchParts = ?, otchTrud = ?, otchTrans = ?, "
                                  "otchDate = ?, ready = ? where id = ? and (ready = ? or ready is null)"),
                   {a.parts, a.labour, a.transport, QDateTime(day, QTime(0, 0)), true, claimId, false}) !=
        1) {
        // The update changed nothing, so nothing has been written and the commit only ends the
        // transaction.
        tx.commit();
        return {SettleResult::AlreadySettled};
    }
    const QString number = QString::number(claim->idPor);
    SettleOutcome out{SettleResult::Settled};
    // The technician's share follows the accepted labour.
    if (a.labour != claim->labour) {
        const QVariant technician =
            db.scalar(QStringLiteral("select idClerk from porychka where idPor = ?"), {claim->idPor});
        // The share the order earned, in today's currency: paid in leva before the changeover it is
        // compared at the fixed rate.
        const QVariantList item = db.firstRow(
            QStringLiteral("select suma, idClerk, mesec, godina, payed, data from paymClerks where noPor = ? "
                           "and idClerk = ? order by id"),
            {claim->idPor, technician});
        // earlier is the order's first pay item for this technician, converted into today's
        // currency. It is 0 when there is no such item.
        const double earlier = item.isEmpty()
                                   ? 0.0
                                   : finance::convertFixed(Money::rounded(item.value(0).toDouble()),
                                                           payItemCurrency(db, item), Currency(own));
        const QVariantList clerk =
            db.firstRow(QStringLiteral("select Percent, Active from clerks where id = ?"), {technician});
        const double percent = clerk.value(0).toDouble();
        // A technician with no positive percent gets no correction item, and labourTerm is the
        // accepted labour minus the earlier share.
        if (percent <= 0) {
            out.labourTerm = a.labour - earlier;
        } else {
            // Example: accepted labour of 50 at 40 percent gives a share of 20. With an earlier
            // item of 25, the correction is −5, written as a new unpaid item, and labourTerm is
            // 30. An inactive technician, or a share equal to the earlier one, gets no item.
            const double share = Money::rounded(a.labour * percent / 100);
            if (clerk.value(1).toBool() && share != earlier) {
                out.correction = Money::rounded(share - earlier);
                db.insert(QStringLiteral("paymClerks"),
                          {{QStringLiteral("idClerk"), technician},
                           {QStringLiteral("data"), day},
                           {QStringLiteral("mesec"), day.month()},
                           {QStringLiteral("godina"), day.year()},
                           {QStringLiteral("suma"), out.correction},
                           {QStringLiteral("noPor"), claim->idPor},
                           {QStringLiteral("payed"), false},
                           {QStringLiteral("notes"), QStringLiteral("Корекция гаранционна поръчка")}});
                out.labourTerm = a.labour - share;
            } else {
                out.labourTerm = a.labour - earlier;
            }
        }
        out.labourTerm = Money::rounded(out.labourTerm);
    }
    // The time keeps whole seconds only; the milliseconds of now are dropped.
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    // The till row is written whatever the accepted total, 0 included: it records the settlement.
    finance::postCash(
        db, clerkId,
        {Money::fromAmount(a.total()), own, QStringLiteral("Отчет гаранционна поръчка №") + number}, now);
    auto payment = [&](double amount, const QString &notes) {
        db.insert(QStringLiteral("payments"), {{QStringLiteral("Data"), day},
                                               {QStringLiteral("Chas"), time},
                                               {QStringLiteral("Suma"), amount},
                                               {QStringLiteral("idVal"), own},
                                               {QStringLiteral("Notes"), notes},
                                               {QStringLiteral("idDost"), claim->idDost}});
    };
    // The first payment is always the accepted total. When it differs from the claimed total, a
    // second payment records claimed minus accepted: a claim of 120 accepted at 100 writes 100 and
    // then 20.
    payment(a.total(), QStringLiteral("Погасяване задължение по поръчка №") + number);
    if (a.total() != claim->total())
        payment(Money::rounded(claim->total() - a.total()),
                QStringLiteral("Корекция задължение по поръчка №") + number);
    // The profit is labourTerm plus accepted parts minus claimed parts. Claimed parts of 70
    // accepted at 60 lower it by 10.
    finance::addProfit(db, day, ProfitWarranty, own, Money::rounded(out.labourTerm + a.parts - claim->parts));
    tx.commit();
    return out;
}

QString differentTotalQuestion()
{
    return QStringLiteral("Сумата на отчета е различна от очакваната!\nЖелаете ли да продължите?");
}

QString negativeAcceptedText()
{
    return QStringLiteral("Приетите суми трябва да са числа, не по-малки от 0!");
}

QString alreadySettledText()
{
    return QStringLiteral("Тази гаранционна поръчка вече е отчетена!");
}

} // namespace morlenta::services
