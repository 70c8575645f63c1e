/*
 * Holds the rules behind the cash desk window: the two dates of the period, kept at or before
 * today and in order, the kasa rows of that period with their in and out columns, number parsing,
 * and the manual entry. record checks the amount, the reason and the clerk's confirmation. It then
 * hands the own-currency part of the movement to fiscal::moveCash together with a callback that
 * posts the kasa row. The clock guard runs once before that call and again inside the callback.
 */
#include "finance/cash_desk.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "fiscal/fiscal_sale.h"

#include <QSqlQuery>

#include <cmath>

namespace morlenta::finance {

KasaRange initialKasaRange(const QDate &today)
{
    return {today.addDays(-1), today};
}

// The changed end is clamped to today first, and only then does the other end follow it, so `from`
// never ends up after `to`.
KasaRange kasaFromChanged(KasaRange r, const QDate &today)
{
    if (r.from > today)
        r.from = today;
    if (r.from > r.to)
        r.to = r.from;
    return r;
}

KasaRange kasaToChanged(KasaRange r, const QDate &today)
{
    if (r.to > today)
        r.to = today;
    if (r.from > r.to)
        r.from = r.to;
    return r;
}

std::vector<KasaRow> loadKasa(Session &session, const KasaRange &range)
{
    // Ordering by id gives the order of writing. The left join keeps rows whose clerk is missing,
    // and their name reads as empty.
    QSqlQuery q = session.db->exec(QStringLiteral("select k.id, k.Data, k.Chas, k.Suma, k.idVal, k.Notes, "
                                                  "k.UserID, c.Name from kasa k "
                                                  "left join clerks c on c.id = k.UserID "
                                                  "where k.Data >= ? and k.Data <= ? order by k.id"),
                                   {range.from, range.to});
    std::vector<KasaRow> rows;
    while (q.next()) {
        KasaRow r;
        r.id = q.value(0).toLongLong();
        r.date = q.value(1).toDate();
        QVariant t = q.value(2);
        // SQLite keeps the time as text.
        r.time =
            t.typeId() == QMetaType::QTime ? t.toTime() : QTime::fromString(t.toString(), Qt::ISODateWithMs);
        r.amount = q.value(3).toDouble();
        r.currency = q.value(4).toInt();
        r.notes = q.value(5).toString();
        r.userId = q.value(6).toInt();
        r.user = q.value(7).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

QVariant kasaInSum(double amount)
{
    return amount > 0 ? QVariant(amount) : QVariant();
}

QVariant kasaOutSum(double amount)
{
    return amount > 0 ? QVariant() : QVariant(-amount + 0.0); // + 0.0: no "-0.00" for a row of 0
}

// Blanks and no-break spaces are removed and a comma becomes a point before the check, so " 1
// 200,5 " reads 1200.5, while "1,200.50" becomes "1.200.50" and is refused for its two points. A
// minus is accepted only as the first character.
std::optional<double> parseAmount(const QString &text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.isEmpty())
        return std::nullopt;
    // Digits with at most one point: no exponents, "inf" or "nan".
    int points = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.'))
            ++points;
        else if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(i == 0 && c == QLatin1Char('-')))
            return std::nullopt;
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || points > 1 || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString amountRefusal(const MoneyInput &typed, const QString &general)
{
    using Fault = MoneyInput::Fault;
    return typed.fault == Fault::TooManyDecimals || typed.fault == Fault::TooLarge ? typed.message : general;
}

bool CashDesk::currencyChoice() const
{
    return multiCurrency(session_.prefs);
}

QString CashDesk::amountField()
{
    return QStringLiteral("Сума");
}

QString CashDesk::amountText()
{
    return QStringLiteral("Моля въведете положително число");
}

QString CashDesk::reasonText()
{
    return QStringLiteral("Моля въведете основание за транзакцията! ");
}

QString CashDesk::confirmText()
{
    return QStringLiteral("ВНИМАНИЕ! След запис няма да можете да изтриете направената транзакция!\n\n"
                          "Желате ли да запишете въведените данни?");
}

QString CashDesk::clockText()
{
    return QStringLiteral("Днешната дата е предишна спрямо датата на последния запис в базата данни!!\n"
                          "Моля не си играйте да променяте датите, това ще доведе до грешки!");
}

CashDesk::Result CashDesk::record(const ManualEntry &entry, const QDateTime &now)
{
    requireRight(session_, Right::CashDesk);
    Prompt &prompt = *session_.prompt;
    // The fiscal device takes whole cents: an amount it would cut is refused, never rounded.
    const MoneyInput typed = parseMoney(entry.amount, amountField());
    if (!typed.ok() || !(typed.value > Money())) {
        // When the text parsed but is not above 0, the positive-number text is shown; otherwise
        // the parser's message is shown.
        prompt.warning(typed.ok() ? amountText() : typed.message);
        return Result::FixAmount;
    }
    const double amount = typed.value.amount();
    const QString reason = entry.reason.trimmed();
    if (reason.isEmpty()) {
        prompt.warning(reasonText());
        return Result::FixReason;
    }
    // Only an explicit Yes goes on; any other answer returns Declined before the database is read.
    if (prompt.ask(QStringLiteral("Транзакция"), confirmText(), PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return Result::Declined;

    data::Database &db = *session_.db;
    bool clockBehind = false;
    // The latest row of the whole ledger, not only of the period shown:
    // a clock set back must not write rows out of order anywhere.
    const auto behind = [&] {
        const QDate last = db.scalar(QStringLiteral("select max(Data) from kasa")).toDate();
        return last.isValid() && last > now.date();
    };
    // Money in or out of the own currency goes through the fiscal device too;
    // a foreign currency does not (the device's cash is the own currency).
    const bool own =
        !currencyChoice() || entry.currency == CurOwn || entry.currency == int(ownCurrency(db, now.date()));
    if (!behind()) {
        // The callback checks the clock again. When the check fails, the callback posts nothing:
        // it throws for an own-currency movement in a fiscalised session and simply returns
        // otherwise.
        fiscal::moveCash(session_, own ? (entry.moneyOut ? -amount : amount) : 0.0, reason, [&] {
            clockBehind = behind();
            if (clockBehind) {
                if (fiscal::fiscalised(session_) && own)
                    throw data::DbError(clockText()); // nothing may be printed for it
                return;
            }
            // This can throw a DbError when the lev is chosen on or after the changeover day.
            const Currency currency = chosenPostingCurrency(db, now.date(), entry.currency, currencyChoice());
            postCash(db, session_.clerkId, {entry.moneyOut ? -typed.value : typed.value, currency, reason},
                     now);
        });
    } else {
        clockBehind = true;
    }
    // Both paths of the guard, before the device call and inside the callback, end here with the
    // error message and ClockGuard.
    if (clockBehind) {
        prompt.error(clockText());
        return Result::ClockGuard;
    }
    return Result::Saved;
}

} // namespace morlenta::finance
