/*
 * Income and expense bookings share one code path, chosen by a BookingConfig whose table names,
 * texts and till sign differ. Categories are listed, saved under a check that ignores letter case,
 * or created on first use for the fixed names. A booking by hand checks its category and amount,
 * then writes its till posting and its row in one transaction, which is skipped when the machine's
 * date is behind the ledger. bookingList builds the SQL of the listing, while bookedSums and
 * incomeAndExpenses sum the rows in one select each, split at the changeover day.
 */
#include "finance/bookings.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"

#include <QSqlQuery>
#include <QStringList>

namespace morlenta::finance {

namespace {

// The names come from the configs below, which are ASCII literals, so the Latin-1 conversion keeps
// them as they are.
QString table(const char *name)
{
    return QLatin1String(name);
}

} // namespace

const BookingConfig &bookingConfig(BookingKind kind)
{
    // The last field is the sign of the till posting: income puts money into the till (+1) and an
    // expense takes it out (-1). Function-local statics are built once, on the first call.
    static const BookingConfig income{"prihodi",
                                      "typepr",
                                      "TsrPrih",
                                      "Допълнителни приходи",
                                      "Приход от ",
                                      "Допълнителни приходи за периода",
                                      "Prihodi",
                                      "Въведете вида на прихода!",
                                      "Вече е въведен такъв вид приход",
                                      1};
    static const BookingConfig expense{"expenses",
                                       "typeexpenses",
                                       "TsrRazh",
                                       "Разходи",
                                       "Разход за ",
                                       "Разходи за периода",
                                       "Razhodi",
                                       "Въведете вида на разхода!",
                                       "Вече е въведен такъв вид разход",
                                       -1};
    return kind == BookingKind::Income ? income : expense;
}

// Looks the name up by exact type. With several rows of that name the lowest id wins; with none, a
// row is inserted and its new id returned. No transaction is opened here, so the lookup and the
// insert belong to whatever the caller opened.
qint64 fixedCategory(data::Database &db, BookingKind kind, const char *category)
{
    const QString name = QString::fromUtf8(category);
    const QString categories = table(bookingConfig(kind).categoryTable);
    const QVariant id =
        db.scalar(QStringLiteral("select id from %1 where type = ? order by id").arg(categories), {name});
    if (!id.isNull())
        return id.toLongLong();
    return db.insert(categories, {{QStringLiteral("type"), name}});
}

void addFixedBooking(data::Database &db, BookingKind kind, const char *category, const QDate &day,
                     double amount, const QString &notes)
{
    // The category lookup or creation and the row insert run under one Transaction and are
    // committed together at the end.
    data::Transaction tx(db);
    db.insert(table(bookingConfig(kind).rowTable),
              {{QStringLiteral("typeid"), fixedCategory(db, kind, category)},
               {QStringLiteral("data"), day},
               {QStringLiteral("suma"), amount},
               {QStringLiteral("notes"), notes}});
    tx.commit();
}

QList<BookingCategory> bookingCategories(data::Database &db, BookingKind kind)
{
    QList<BookingCategory> out;
    // Ordered by name, and by id between equal names.
    QSqlQuery q = db.exec(QStringLiteral("select id, type from %1 order by type, id")
                              .arg(table(bookingConfig(kind).categoryTable)));
    while (q.next())
        out << BookingCategory{q.value(0).toLongLong(), q.value(1).toString()};
    return out;
}

// An id of 0 creates a category and writes the new id back into `id`; any other id renames that
// row and leaves `id` unchanged.
CategorySave saveCategory(const Session &session, BookingKind kind, qint64 &id, const QString &rawName)
{
    requireRight(session, Right::IncomeExpenses);
    data::Database &db = *session.db;
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return CategorySave::Empty;
    const QString categories = table(bookingConfig(kind).categoryTable);
    try {
        // The count and the write share one transaction. `id <> ?` leaves the renamed row out of
        // the count, so a category can be renamed to its own name in another letter case.
        data::Transaction tx(db);
        // Taken in any letter case, here or on another computer meanwhile.
        const bool taken =
            db.scalar(QStringLiteral("select count(*) from %1 where ").arg(categories) +
                          db.likeCondition(QStringLiteral("type")) + QStringLiteral(" and id <> ?"),
                      {data::exactPattern(name), id})
                .toInt() > 0;
        if (taken)
            return CategorySave::Duplicate;
        // The row id returned by db.insert is stored through the reference, so the caller's state
        // points at the new category.
        if (id == 0)
            id = db.insert(categories, {{QStringLiteral("type"), name}});
        else
            db.execute(QStringLiteral("update %1 set type = ? where id = ?").arg(categories), {name, id});
        tx.commit();
    } catch (const data::DbError &e) {
        if (!e.isUniqueViolation())
            throw;
        return CategorySave::Duplicate;
    }
    return CategorySave::Saved;
}

QString amountAboveZeroText()
{
    return QStringLiteral("Въведете сума, по-голяма от нула");
}

// The checks run in this order: the right, the category, the amount, then the clock. Each refusal
// shows its message and returns the result that names the field to fix.
BookingResult book(Session &session, BookingKind kind, std::optional<qint64> categoryId,
                   const QString &amountText, const QString &notes, const QDateTime &now)
{
    requireRight(session, Right::IncomeExpenses);
    const BookingConfig &c = bookingConfig(kind);
    Prompt &prompt = *session.prompt;
    data::Database &db = *session.db;
    // With no category id, or with an id whose row no longer exists, the name is empty and the
    // booking is refused as FixCategory.
    const QString category =
        categoryId ? db.scalar(QStringLiteral("select type from %1 where id = ?").arg(table(c.categoryTable)),
                               {*categoryId})
                         .toString()
                   : QString();
    if (category.isEmpty()) {
        prompt.show(Prompt::messageCaption(), QString::fromUtf8(c.missingText), PromptIcon::Error);
        return BookingResult::FixCategory;
    }
    // A text that parses but is not above 0 gets the general text. A parse failure gets the
    // parser's own message only for too many decimals or too large an amount.
    const MoneyInput typed = parseMoney(amountText, CashDesk::amountField());
    if (!typed.ok() || !(typed.value > Money())) {
        prompt.show(Prompt::messageCaption(), amountRefusal(typed, amountAboveZeroText()),
                    PromptIcon::Warning);
        return BookingResult::FixAmount;
    }
    // The row table stores a plain double, while the till posting below keeps the Money value in
    // cents.
    const double amount = typed.value.amount();
    bool clockBehind = false;
    {
        data::Transaction tx(db);
        // The latest date of the whole ledger is read inside the transaction. If it lies after
        // today, nothing is posted or inserted and the transaction is not committed.
        const QDate last = db.scalar(QStringLiteral("select max(Data) from kasa")).toDate();
        clockBehind = last.isValid() && last > now.date();
        if (!clockBehind) {
            // The booking row has no currency of its own: it is in the own currency of its day.
            const Currency currency = postingCurrency(db, now.date());
            // The till posting carries the config's sign: an expense of 12.50 becomes -12.50 in
            // kasa, while the expenses row keeps 12.50.
            postCash(db, session.clerkId,
                     {c.sign > 0 ? typed.value : -typed.value, currency,
                      QString::fromUtf8(c.notesPrefix) + category},
                     now);
            db.insert(table(c.rowTable), {{QStringLiteral("typeid"), *categoryId},
                                          {QStringLiteral("data"), now.date()},
                                          {QStringLiteral("suma"), amount},
                                          {QStringLiteral("notes"), notes}});
            tx.commit();
        }
    }
    // The clock error is shown only after the block, once the transaction object has gone out of
    // scope.
    if (clockBehind) {
        prompt.error(CashDesk::clockText());
        return BookingResult::ClockGuard;
    }
    return BookingResult::Saved;
}

// A null `to` falls back to `today`, so the list never runs past today; a null `from` adds no
// lower bound. The left join keeps rows whose category is gone, with a null TypeName.
BookingList bookingList(BookingKind kind, const QDate &from, const QDate &to, const QDate &today)
{
    const BookingConfig &c = bookingConfig(kind);
    BookingList l;
    l.sql = QStringLiteral("select r.id, r.data, r.typeid, t.type as TypeName, r.suma, r.notes from %1 r "
                           "left join %2 t on t.id = r.typeid where r.data <= ?")
                .arg(table(c.rowTable), table(c.categoryTable));
    l.params << (to.isValid() ? to : today);
    if (from.isValid()) {
        l.sql += QStringLiteral(" and r.data >= ?");
        l.params << from;
    }
    l.sql += QStringLiteral(" order by r.data, r.id");
    return l;
}

namespace {

// The subqueries of the sums of a row table over [from, to] split at the
// changeover day `d` (leva before, euro from it on; one sum without it), each
// read from the table's (data, suma) index; their parameters are appended.
QStringList splitSums(const QString &rows, const QDate &from, const QDate &to, const QDate &d,
                      QVariantList &params)
{
    // For an empty range (a after b) the lambda returns a literal null, with no parameters, and
    // that column reads as 0. Otherwise each valid bound adds its condition and its parameter in
    // the same order.
    const auto sum = [&](const QDate &a, const QDate &b) {
        if (a.isValid() && b.isValid() && a > b)
            return QStringLiteral("null");
        QStringList conditions;
        if (a.isValid()) {
            conditions << QStringLiteral("data >= ?");
            params << a;
        }
        if (b.isValid()) {
            conditions << QStringLiteral("data <= ?");
            params << b;
        }
        return QStringLiteral("(select sum(suma) from %1%2)")
            .arg(rows, conditions.isEmpty()
                           ? QString()
                           : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")));
    };
    // Without a changeover day every row falls into the first sum, and the second column is the
    // literal null.
    if (!d.isValid())
        return {sum(from, to), QStringLiteral("null")};
    // The leva sum runs from `from` to the day before d, or to `to` when that is earlier. The euro
    // sum runs from d, or from `from` when that is later, to `to`. With both ends open, the leva
    // sum is data <= d-1 and the euro sum is data >= d. When `from` lies after d, the leva range
    // is empty and gives null.
    const QDate lastLeva = d.addDays(-1);
    // A braced list evaluates its elements left to right, so the leva subquery's parameters are
    // appended before the euro one's, matching the order of the placeholders.
    const QStringList out{sum(from, to.isValid() && to < lastLeva ? to : lastLeva),
                          sum(from.isValid() && from > d ? from : d, to)};
    return out;
}

} // namespace

std::pair<double, double> bookedSums(data::Database &db, BookingKind kind, const QDate &from, const QDate &to,
                                     const QDate &d)
{
    QVariantList params;
    const QStringList sums = splitSums(table(bookingConfig(kind).rowTable), from, to, d, params);
    const QVariantList r = db.firstRow(QStringLiteral("select ") + sums.join(QStringLiteral(", ")), params);
    return {r.value(0).toDouble(), r.value(1).toDouble()};
}

IncomeAndExpenses incomeAndExpenses(data::Database &db, const QDate &from, const QDate &to, const QDate &d)
{
    QVariantList params;
    // The four columns are income leva, income euro, expense leva and expense euro. The parameters
    // are appended in that same order, so the select's placeholders line up.
    QStringList sums = splitSums(table(bookingConfig(BookingKind::Income).rowTable), from, to, d, params);
    sums << splitSums(table(bookingConfig(BookingKind::Expense).rowTable), from, to, d, params);
    const QVariantList r = db.firstRow(QStringLiteral("select ") + sums.join(QStringLiteral(", ")), params);
    return {{r.value(0).toDouble(), r.value(1).toDouble()}, {r.value(2).toDouble(), r.value(3).toDouble()}};
}

// Only the changed box is clamped to today. If the ends then cross, the other box is moved onto
// the changed one. A null changed date leaves both boxes alone, and a null other end never
// triggers the crossing rule.
void correctBookingPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today)
{
    QDate &changed = fromChanged ? from : to;
    if (!changed.isValid())
        return;
    if (changed > today)
        changed = today;
    if (from.isValid() && to.isValid() && from > to) {
        if (fromChanged)
            to = from;
        else
            from = to;
    }
}

} // namespace morlenta::finance
