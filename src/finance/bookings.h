#pragma once

// Additional income (Prihodi by TypePr) and expenses (expenses by
// TypeExpenses): one design with two configurations. Every booking by hand
// is paid through the till in the same transaction; other windows book under
// fixed categories created on first use through fixedCategory().

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::finance {

enum class BookingKind { Income, Expense };

struct BookingConfig {
    const char *rowTable;
    const char *categoryTable;
    const char *objectName;    // of the window
    const char *title;         // of the window
    const char *notesPrefix;   // of the till posting, before the category name
    const char *printHeader;   // first line of the printed list
    const char *exportName;    // proposed file stem
    const char *missingText;   // no category chosen
    const char *duplicateText; // a category name taken
    int sign;                  // of the till posting
};
const BookingConfig &bookingConfig(BookingKind kind);

// The fixed categories other windows book under.
namespace Category {
inline constexpr const char *Salaries = "Заплати";
inline constexpr const char *ExternalServices = "Външни сервизи";
inline constexpr const char *OrderDiscounts = "Отстъпки в поръчки";
inline constexpr const char *OrderCorrections = "Корекции в поръчки";
inline constexpr const char *OrderTransport = "Транспорт в поръчки";
inline constexpr const char *Services = "Услуги";
inline constexpr const char *Subscriptions = "Абонаменти";
} // namespace Category

// The category of that name (one of Category's, UTF-8), created on first use
// (inside the caller's transaction).
qint64 fixedCategory(data::Database &db, BookingKind kind, const char *name);
// A row under a fixed category, dated `day`, without a till posting (the caller posts).
void addFixedBooking(data::Database &db, BookingKind kind, const char *category, const QDate &day,
                     double amount, const QString &notes);

struct BookingCategory {
    qint64 id = 0;
    QString name;
};
QList<BookingCategory> bookingCategories(data::Database &db, BookingKind kind); // by name

enum class CategorySave { Saved, Empty, Duplicate };
// A new (id 0) or renamed category; the name is trimmed; `id` gets the new id.
CategorySave saveCategory(const Session &session, BookingKind kind, qint64 &id, const QString &name);

enum class BookingResult { Saved, FixCategory, FixAmount, ClockGuard };
// Checks and writes a booking by hand with its till posting, in one transaction;
// messages go through the session's prompt.
BookingResult book(Session &session, BookingKind kind, std::optional<qint64> categoryId,
                   const QString &amount, const QString &notes,
                   const QDateTime &now = QDateTime::currentDateTime());
QString amountAboveZeroText(); // "Въведете сума, по-голяма от нула"

// The rows up to `to` (today when null) and from `from` (open when null), with the category's name.
struct BookingList {
    QString sql;
    QVariantList params;
};
BookingList bookingList(BookingKind kind, const QDate &from, const QDate &to, const QDate &today);

// The sums of the rows dated within [from, to] (an invalid end is open): of
// those before the changeover day `euroFrom` (in leva) and from it on (in euro).
// Without a changeover day every row is in leva. One statement.
std::pair<double, double> bookedSums(data::Database &db, BookingKind kind, const QDate &from, const QDate &to,
                                     const QDate &euroFrom);
// The same of the income and of the expenses, in one statement.
struct IncomeAndExpenses {
    std::pair<double, double> income, expenses;
};
IncomeAndExpenses incomeAndExpenses(data::Database &db, const QDate &from, const QDate &to,
                                    const QDate &euroFrom);

// The date rules of the two boxes; `fromChanged` tells which one moved; a null date skips them.
void correctBookingPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today);

} // namespace morlenta::finance
