/*
 * Takes back pieces of a logged sale. For a till refund, a reversing fiscal receipt is first built
 * from the row as it stands; then fiscal::refundSale runs the writes in a callback. Inside it, the
 * sold quantity falls by a conditional decrement, and the article and, for an account refund, the
 * firm are checked. The pieces and the serial go back to stock, the money is posted to the till or
 * to payClient, and an emptied row is deleted. Any refusal inside is thrown as Refusal, caught
 * once at the end and shown to the clerk, and the call returns Refused.
 */
#include "sales/sale_return.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/party_account.h"
#include "fiscal/fiscal_sale.h"
#include "stock/clerk_holdings.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"

#include <QTime>

namespace morlenta::sales {

namespace {

struct Refusal {
    QString text;
};

int currencyOf(const QVariant &v)
{
    // A null or out-of-range idVal is read as leva, so later code only ever sees CurLeva through
    // CurEur.
    const int c = v.isNull() ? int(CurLeva) : v.toInt();
    return c >= CurLeva && c <= CurEur ? c : int(CurLeva);
}

} // namespace

Refund refundOf(const LoggedSale &line, int count, int own)
{
    const double amount = refundAmount(line.price, count);
    // Only a leva sale refunded on a euro day is converted, at the fixed rate; every other sale is
    // paid back in its own currency.
    if (line.currency == CurLeva && own == CurEur)
        return {finance::convertFixed(amount, CurLeva, CurEur), CurEur};
    return {amount, line.currency};
}

QString countText()
{
    return QStringLiteral("Въведете положително количество!");
}

QString moreThanSoldText()
{
    return QStringLiteral("Не можете да върнете повече бройки от продадените по този ред!");
}

QString saleGoneText()
{
    return QStringLiteral("Тази продажба вече е анулирана!");
}

QString serialExistsText()
{
    return QStringLiteral("Такъв сериен номер съществува!");
}

std::optional<LoggedSale> loggedSale(data::Database &db, qint64 saleId)
{
    const QVariantList r = db.firstRow(
        QStringLiteral(
            "select s.id, s.idPart, s.Data, s.Price, s.idVal, s.amnt, s.notes, s.idClient, f.Name, p.Part "
            "from sprSales s left join firms f on f.ID = s.idClient left join parts p on p.id = s.idPart "
            "where s.id = ?"),
        {saleId});
    if (r.isEmpty())
        return std::nullopt;
    LoggedSale l;
    l.id = r[0].toLongLong();
    l.idPart = r[1].toLongLong();
    l.date = r[2].toDate();
    l.price = r[3].toDouble();
    l.currency = currencyOf(r[4]);
    l.amount = r[5].toInt();
    // Trimmed, so notes holding only spaces count as no serial when the serial is put back.
    l.serial = r[6].toString().trimmed();
    // A null idClient reads as 0, the mark of a counter sale.
    l.clientId = r[7].toLongLong();
    l.clientName = r[8].toString();
    l.partName = r[9].toString();
    return l;
}

double refundAmount(double price, int count)
{
    return Money::rounded(price * count);
}

QString refundNote(const QDate &saleDate)
{
    return QStringLiteral("Анулирана продажба от ") + dateText(saleDate);
}

ReturnOutcome returnSale(Session &session, const SaleReturnEntry &e, const QDateTime &now)
{
    // Without the right, nothing is shown and the result is NotAllowed, not Refused.
    if (!session.hasRight(Right::SalesReport))
        return {ReturnResult::NotAllowed};
    Prompt &prompt = *session.prompt;
    // The default ReturnOutcome is Refused with 0 remaining.
    if (e.count < 1) {
        prompt.show(Prompt::messageCaption(), countText(), PromptIcon::Error);
        return {};
    }
    data::Database &db = *session.db;
    bool serialKept = false;
    int remaining = 0;
    // Money back from the till reverses the sale's receipt, with its sale number.
    QString unp;
    fiscal::SaleReceipt back;
    // The reversal is built before the writes, from the row as read now. A vanished row leaves unp
    // empty and back without lines, and the checks inside the callback then refuse.
    if (e.refundTo == RefundTo::Till) {
        if (const std::optional<LoggedSale> sold = loggedSale(db, e.saleId)) {
            unp = db.scalar(QStringLiteral("select Unp from sprSales where id = ?"), {e.saleId}).toString();
            const Refund refund = refundOf(*sold, e.count, finance::ownCurrency(db, now.date()));
            back.what = refundNote(sold->date) + QStringLiteral(": ") + sold->partName;
            // One receipt line holds the count and a rounded unit price: 10.00 over 3 pieces
            // prints 3.33 each, while the payment stays 10.00.
            back.lines.append({sold->partName, double(e.count), Money::rounded(refund.amount / e.count),
                               fiscal::TaxKind::Goods});
            back.payTo(Money::rounded(refund.amount));
        }
    }
    try {
        fiscal::refundSale(session, unp, back, [&] {
            // The sold quantity first: a second computer taking back the same
            // pieces waits here and then finds too few left.
            if (!db.decrementIfEnough(QStringLiteral("sprSales"), QStringLiteral("amnt"),
                                      QStringLiteral("id"), e.saleId, e.count))
                throw Refusal{loggedSale(db, e.saleId) ? moreThanSoldText() : saleGoneText()};
            const std::optional<LoggedSale> line = loggedSale(db, e.saleId);
            if (!line)
                throw Refusal{saleGoneText()};
            // The row's amount after the decrement, read back from the database.
            remaining = line->amount;
            // Only the sold article's stock may change; without it the pieces have nowhere to go.
            if (db.scalar(QStringLiteral("select id from parts where id = ?"), {line->idPart}).isNull())
                throw Refusal{stock::ClerkHoldings::noArticleText()};
            // An account refund needs a firm on the row that still exists; a counter sale
            // (clientId 0) is refused here.
            if (e.refundTo == RefundTo::ClientAccount &&
                (line->clientId <= 0 ||
                 db.scalar(QStringLiteral("select ID from firms where ID = ?"), {line->clientId}).isNull()))
                throw Refusal{QString::fromUtf8(finance::partyConfig(finance::Party::Client).noHolderText)};

            // If the serial is already among the serials in stock, add returns false; the return
            // still goes through, and the clerk is warned afterwards.
            stock::addToStock(db, line->idPart, e.count);
            if (!line->serial.isEmpty())
                serialKept = !stock::SerialStock(db).add(line->idPart, line->serial);

            const Refund refund = refundOf(*line, e.count, finance::postingCurrency(db, now.date()));
            // Only with a fiscal sale number and a till refund: the amount worked out now must
            // still equal the total of the reversal built before the writes.
            if (!unp.isEmpty() && e.refundTo == RefundTo::Till &&
                Money::rounded(refund.amount) != back.total())
                throw Refusal{moreThanSoldText()}; // changed since the reversal was made up
            // Negative, so the posting takes the money out of the till or off the firm's account:
            // 2 pieces at 15.00 post −30.00.
            const double amount = -refund.amount;
            const int currency = refund.currency;
            const QString note = refundNote(line->date);
            if (e.refundTo == RefundTo::Till) {
                finance::postCash(db, session.clerkId, {Money::fromAmount(amount), currency, note}, now);
            } else {
                // An account refund goes straight into payClient, with the time cut to whole
                // seconds.
                db.insert(QStringLiteral("payClient"),
                          {{QStringLiteral("Data"), now.date()},
                           {QStringLiteral("Chas"),
                            QTime(now.time().hour(), now.time().minute(), now.time().second())},
                           {QStringLiteral("Suma"), Money::rounded(amount)},
                           {QStringLiteral("idVal"), currency},
                           {QStringLiteral("Notes"), note},
                           {QStringLiteral("idName"), line->clientId}});
            }
            // The amnt <= 0 condition is checked in the statement itself, so only a row that is
            // empty in the database is deleted.
            if (remaining <= 0)
                db.execute(QStringLiteral("delete from sprSales where id = ? and amnt <= 0"), {e.saleId});
        });
    } catch (const Refusal &r) {
        prompt.show(Prompt::messageCaption(), r.text, PromptIcon::Warning);
        return {};
    }
    // This warning comes after the return has gone through, so it does not stop it.
    if (serialKept)
        prompt.error(serialExistsText());
    // remaining is clipped at 0.
    return {ReturnResult::Returned, std::max(remaining, 0)};
}

} // namespace morlenta::sales
