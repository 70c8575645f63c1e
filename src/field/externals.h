#pragma once

// Devices sent to outside services (externals): the register's selections,
// the return of a device and the payment of the outside service with its
// till posting and expense.

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

namespace morlenta {
struct Session;
}
namespace morlenta::data {
class Database;
}

namespace morlenta::field {

struct Selection {
    QString sql;
    QVariantList params;
    QString caption;
};

enum class ExtChoice { NotReturned, Unpaid, Sent, Returned };
QString choiceCaption(ExtChoice choice); // the option button's text
// The rows of a choice; the dates count only for Sent and Returned, a null one is open.
Selection externalsSelection(ExtChoice choice, const QDate &from, const QDate &to);
Selection externalsOfOrder(qint64 idPor);

// The period's rules: an end after today becomes today; when both are set
// and cross, the box just changed takes the other's date.
void correctExtPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today);

struct ExternalRow {
    qint64 id = 0;
    qint64 idPor = 0;
    QString contragent;
    QDate dateSend, dateBack;
    bool back = false, success = false, payed = false;
    double price = 0;
    int idVal = 0; // 0 when empty
};
std::optional<ExternalRow> loadExternal(data::Database &db, qint64 id);

// What the window says before anything is written.
QString returnBeforeSendingText(); // "Датата на връщане е предишна спрямо датата на изпращане!"
QString negativePriceText(); // "Не може да въвеждате отрицателно число!"
QString negativePaymentText(); // "Не можете да въвеждате отрицателна стойност!"
QString zeroValueQuestion(); // "Въвели сте нулева стойност!" + line break + "Желаете ли да продължите?"
QString notANumberText();    // the amount typed is not a number
QString alreadyReturnedText(); // another computer recorded the return meanwhile
QString notPayableText();      // not returned repaired, or already paid
QString changedOverText();     // another computer changed the shop over to the euro meanwhile

// The amount typed into a price box ("12,50" or "12.50"); nothing when it is not a number.
std::optional<double> amountOf(const QString &text);

struct ReturnInput {
    bool repaired = true;
    QDate dateBack;
    double price = 0; // in `currency`; ignored when not repaired
    int currency = 1;
};
enum class ReturnResult { Recorded, BeforeSending, Negative, AlreadyBack, Missing };
// The return in one transaction: the row returned (not repaired: paid at once,
// price 0, no currency), the order back in state 1. Checks only; the zero
// question is the window's. Needs the right to outside services.
ReturnResult recordReturn(const Session &session, qint64 id, const ReturnInput &in);

enum class PayResult { Paid, Negative, NotPayable, Cancelled };
// The payment in one transaction: the row paid with the amount and currency;
// an amount above 0 also goes out of the till and is booked as an expense
// under "Външни сервизи" in leva (at the day's rates for a foreign currency,
// asked of the clerk when the day has none: Cancelled when he gives up).
// Needs the right to outside services.
PayResult payExternal(Session &session, qint64 id, double amount, int currency, const QDateTime &now);

} // namespace morlenta::field
