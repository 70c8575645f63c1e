/*
 * Builds the SQL conditions behind the order register's ready-made lists and criteria search, and
 * carries out the small edits made from the list. Each list or search yields a RegisterQuery,
 * whose condition and parameters feed both sql() for the grid and registerTotal for the sum, so
 * the two always read the same rows of porychka. listQuery serves both readyListQuery, which may
 * ask before listing every order, and dayListQuery, which passes today as both dates and so never
 * asks. criteriaQuery joins the filled-in search boxes with "and". orderCommands,
 * markWaitingForParts, saveOrderNote and correctPeriod back the window's buttons and date boxes.
 */
#include "orders/order_register.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QHash>
#include <QSqlQuery>

#include <vector>

namespace morlenta::orders {

QString RegisterQuery::sql() const
{
    // Whether an order was ever sent out is asked for the rows read, not
    // gathered from every row of externals after each search.
    QString s =
        QStringLiteral("select porychka.*, case when exists (select 1 from externals x where x.idPor = "
                       "porychka.idPor) then 'да' else '' end as External from porychka");
    // The condition is appended as written; its ? placeholders are bound by the caller from params
    // in order, and an empty condition lists every order.
    if (!condition.isEmpty())
        s += QStringLiteral("\nwhere ") + condition;
    return s;
}

// The day is the pay date only for a paid order with a valid pay date; a paid order whose payDate
// is null falls back to today, like an unpaid one.
int orderCurrency(data::Database &db, bool payed, const QDate &payDate, const QDate &today)
{
    return finance::ownCurrency(db, payed && payDate.isValid() ? payDate : today);
}

// Works in two passes because the total's currency must be fixed before the first add: one euro
// row among many leva rows makes the whole total euro.
stock::MoneyTotal registerTotal(data::Database &db, const RegisterQuery &query, const QDate &today)
{
    QString sql = QStringLiteral("select payed, payDate, sumAll from porychka");
    if (!query.condition.isEmpty())
        sql += QStringLiteral(" where ") + query.condition;
    // Keyed by the chosen day, so orderCurrency runs at most once per distinct day: 200 orders
    // paid over 3 days, plus unpaid ones falling on today, need at most 4 look-ups.
    QHash<QDate, int> own; // one look-up per day paid
    const auto currencyOf = [&](bool payed, const QDate &payDate) {
        const QDate day = payed && payDate.isValid() ? payDate : today;
        auto it = own.find(day);
        if (it == own.end())
            it = own.insert(day, orderCurrency(db, payed, payDate, today));
        return *it;
    };
    // Read whole before the look-ups: a server connection runs one statement at a time.
    const QList<QVariantList> read = db.rows(sql, query.params);
    // Each row's amount with its currency, kept until the pass over all rows has decided the
    // total's currency.
    std::vector<std::pair<double, int>> rows;
    bool euro = false;
    for (const QVariantList &r : read) {
        const int currency = currencyOf(r.value(0).toBool(), r.value(1).toDate());
        euro = euro || currency == CurEur;
        rows.emplace_back(r.value(2).toDouble(), currency);
    }
    // Euro once any row was euro, otherwise leva; each amount is then added with its own currency.
    stock::MoneyTotal total(euro ? CurEur : CurLeva);
    for (const auto &[amount, currency] : rows)
        total.add(amount, currency);
    return total;
}

namespace {

// The column a period list filters on and the description prefixes for a from–to range, a "to"
// date only and a "from" date only.
struct PeriodTexts {
    const char *column, *between, *until, *after;
};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Without a prompt, a period list without dates is never asked for.
std::optional<RegisterQuery> listQuery(ReadyList list, const QDate &from, const QDate &to, const QDate &today,
                                       Prompt *prompt)
{
    // The six fixed lists return at once; TakenIn, Finished and Paid fall through the default to
    // the date handling below.
    switch (list) {
    case ReadyList::Open:
        return RegisterQuery{
            QStringLiteral("ready = false"), {}, QStringLiteral("Неотчетени (неизпълнени) ремонти")};
    case ReadyList::Overdue:
        return RegisterQuery{QStringLiteral("ready = false and EndDate <= ?"),
                             {today},
                             QStringLiteral("Всички неотчетени поръчки с изтекъл срок на ремонт")};
    case ReadyList::ReadyUnpaid:
        return RegisterQuery{QStringLiteral("ready = true and payed = false"),
                             {},
                             QStringLiteral("Всички готови, но непредадени поръчки")};
    case ReadyList::WaitingParts:
        return RegisterQuery{QStringLiteral("ready = ? and porState = ?"),
                             {false, int(StateWaitingParts)},
                             QStringLiteral("Неотчетени поръчки, чакащи части")};
    case ReadyList::AtOutsideService:
        return RegisterQuery{QStringLiteral("idPor in (select idPor from externals where back = ?)"),
                             {false},
                             QStringLiteral("Поръчки във външен сервиз, още невърнати")};
    // Only protocols ending exactly on today and not yet closed; the description carries that day.
    case ReadyList::ProtocolsDue:
        return RegisterQuery{
            QStringLiteral("idPor in (select idPor from protokol_ka where DateEnd = ? and closed = ?)"),
            {today, false},
            QStringLiteral("Касови апарати с протокол, изтичащ на ") + dateText(today)};
    default: break;
    }
    static const PeriodTexts kTexts[] = {
        {"PorDate", "Приети уреди през периода ", "Приети уреди до дата ", "Приети уреди след "},
        {"readyDate", "Извършени ремонти през периода ", "Извършени ремонти до дата ",
         "Извършени ремонти след "},
        {"payDate", "Платени ремонти през периода ", "Платени ремонти до дата ", "Платени ремонти след "},
    };
    // Row 0 filters PorDate, row 1 readyDate, row 2 payDate; only Paid reaches row 2, as every
    // other list has returned above.
    const PeriodTexts &t = kTexts[list == ReadyList::TakenIn ? 0 : list == ReadyList::Finished ? 1 : 2];
    const QString column = QLatin1String(t.column);
    // Both ends are inclusive, so from = to = today covers that single day.
    if (from.isValid() && to.isValid())
        return RegisterQuery{column + QStringLiteral(" >= ? and ") + column + QStringLiteral(" <= ?"),
                             {from, to},
                             QString::fromUtf8(t.between) + dateText(from) + QStringLiteral(" - ") +
                                 dateText(to)};
    if (to.isValid())
        return RegisterQuery{
            column + QStringLiteral(" <= ?"), {to}, QString::fromUtf8(t.until) + dateText(to)};
    if (from.isValid())
        return RegisterQuery{
            column + QStringLiteral(" >= ?"), {from}, QString::fromUtf8(t.after) + dateText(from)};
    // With no dates at all, a null prompt or a "no" answer gives nullopt; a "yes" falls through to
    // an empty query.
    if (!prompt ||
        !prompt->yesNo(QStringLiteral("Не сте задали дати за търсене - ще бъдат показани\nвсички ремонти от "
                                      "началото на ползване на програмата\n\nЖелаете ли да продължите?")))
        return std::nullopt;
    // Empty condition, params and description: every order is listed.
    return RegisterQuery{};
}

} // namespace

std::optional<RegisterQuery> readyListQuery(ReadyList list, const QDate &from, const QDate &to,
                                            const QDate &today, Prompt &prompt)
{
    // Passes the prompt, so a period list without dates asks before listing everything.
    return listQuery(list, from, to, today, &prompt);
}

RegisterQuery dayListQuery(ReadyList list, const QDate &today)
{
    // With from and to both today, the range branch returns for a period list, so the dereference
    // needs a valid today and the prompt is never reached.
    return *listQuery(list, today, today, today, nullptr);
}

QString leftSuffix()
{
    return QStringLiteral(" - напуснал");
}

QList<RegisterTechnician> registerTechnicians(data::Database &db)
{
    QList<RegisterTechnician> list;
    // Only clerks with worker = 0, in id order; an inactive one keeps a place in the list, with
    // the suffix added to the name.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Active from clerks where worker = 0 order by id"));
    while (q.next()) {
        QString name = q.value(1).toString();
        if (!q.value(2).toBool())
            name += leftSuffix();
        list.append({q.value(0).toInt(), name});
    }
    return list;
}

std::optional<RegisterQuery> criteriaQuery(data::Database &db, RegisterCriteria c, Prompt &prompt)
{
    // The criteria are taken by value, so trimming does not change the caller's copy; a box
    // holding only spaces counts as empty.
    for (QString *s : {&c.number, &c.clientName, &c.address, &c.phone, &c.model, &c.serial, &c.externalOrder})
        *s = s->trimmed();
    RegisterQuery q;
    // A filled number box overrides every other criterion.
    if (!c.number.isEmpty()) {
        bool ok = false;
        const qint64 number = c.number.toLongLong(&ok);
        // A number box holding something else finds nothing rather than failing.
        q.condition = QStringLiteral("idPor = ?");
        // Text such as "12a" fails toLongLong, so -1 is bound instead of an error; the description
        // keeps the text as typed.
        q.params = {ok ? QVariant(number) : QVariant(qint64(-1))};
        q.description = QStringLiteral("Номер на поръчка: ") + c.number;
        return q;
    }
    QStringList conditions, descriptions;
    // Appends the parameters in the same order as the conditions, so the ? marks line up once the
    // conditions are joined.
    auto add = [&](const QString &condition, const QVariantList &params, const QString &description) {
        conditions << condition;
        q.params += params;
        descriptions << description;
    };
    // Text shorter than kMinSearchText is skipped silently: "abc" adds nothing, "abcd" adds a
    // condition. The database builds the dialect's SQL and parameters for it.
    auto contains = [&](const QString &text, const char *column, const char *label) {
        if (text.size() < kMinSearchText)
            return;
        const data::SqlCondition cond =
            db.containsCondition(QStringLiteral("porychka"), QLatin1String(column), text);
        add(cond.sql, cond.params, QString::fromUtf8(label) + quoted(text));
    };
    contains(c.clientName, "ClientNames", "Kлиент съдържа ");
    contains(c.address, "ClientAdres", "Адрес съдържа ");
    contains(c.phone, "ClientPhones", "Телефон съдържа ");
    // Article and brand are exact matches with no minimum length.
    if (!c.article.isEmpty())
        add(QStringLiteral("art = ?"), {c.article}, QStringLiteral("Артикул = ") + quoted(c.article));
    if (!c.brand.isEmpty())
        add(QStringLiteral("marka = ?"), {c.brand}, QStringLiteral("Марка = ") + quoted(c.brand));
    contains(c.model, "model", "Модел съдържа ");
    contains(c.serial, "serial", "Сериен номер съдържа ");
    if (c.technicianId > 0)
        add(QStringLiteral("idClerk = ?"), {c.technicianId}, QStringLiteral("Техник: ") + c.technicianListed);
    // The index is shifted by one: a choice of 1 filters typeWarr = 0.
    if (c.warrantyIndex >= 1)
        add(QStringLiteral("typeWarr = ?"), {c.warrantyIndex - 1},
            QStringLiteral("Гаранция: ") + c.warrantyText);
    contains(c.externalOrder, "fiscal", "Външна поръчка съдържа ");
    // Both PorDate bounds are inclusive.
    if (c.from.isValid())
        add(QStringLiteral("PorDate >= ?"), {c.from}, QStringLiteral("след дата ") + dateText(c.from));
    if (c.to.isValid())
        add(QStringLiteral("PorDate <= ?"), {c.to}, QStringLiteral("преди дата ") + dateText(c.to));
    // Reached when every box is empty or too short; the warning is shown and no query is built.
    if (conditions.isEmpty()) {
        prompt.show(Prompt::messageCaption(), QStringLiteral("Не сте задали критерий за търсене!"),
                    PromptIcon::Warning);
        return std::nullopt;
    }
    q.condition = conditions.join(QStringLiteral(" and "));
    q.description = descriptions.join(QStringLiteral(" и "));
    return q;
}

// field is true for the maintenance and mounting codes. A ready, unpaid order gives readyCard and
// pay only. An open one gives complete, plus sendOut and noteEditable unless it is a field order.
// waitParts depends only on porState being StateRegistered.
OrderCommands orderCommands(bool ready, bool payed, int porState, const QString &codeGet)
{
    const bool field =
        codeGet == QLatin1String(kOrderMaintenance) || codeGet == QLatin1String(kOrderMounting);
    OrderCommands c;
    c.complete = !ready;
    c.readyCard = ready;
    c.waitParts = porState == StateRegistered;
    c.pay = ready && !payed;
    c.sendOut = !ready && !field;
    c.noteEditable = !ready && !field;
    return c;
}

QString waitingNote(const QString &note, const QString &user, const QDate &today)
{
    // The old note is trimmed, and a CRLF is added only when text remains: an empty note yields
    // the waiting line alone.
    QString text = note.trimmed();
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    return text + QStringLiteral("Чака части, ") + dateText(today) + QStringLiteral(" - ") + user;
}

void markWaitingForParts(const Session &session, qint64 idPor, const QString &user, const QDate &today)
{
    requireRight(session, Right::OrderRegister);
    data::Database &db = *session.db;
    // The read and the update share one transaction, so the line is appended to the note as stored
    // at that moment.
    data::inTransaction(db, [&] {
        const QString note =
            db.scalar(QStringLiteral("select por_note from porychka where idPor = ?"), {idPor}).toString();
        db.execute(QStringLiteral("update porychka set por_note = ?, porState = ? where idPor = ?"),
                   {waitingNote(note, user, today), int(StateWaitingParts), idPor});
    });
}

QList<ExternalRow> externalRows(data::Database &db, qint64 idPor)
{
    QList<ExternalRow> rows;
    QSqlQuery q = db.exec(
        QStringLiteral(
            "select Contragent, DateSend, DateBack, success from externals where idPor = ? order by id"),
        {idPor});
    // One row per dispatch, in id order.
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toDate(), q.value(2).toDate(), q.value(3).toBool()});
    return rows;
}

QList<RegisterPart> registerParts(data::Database &db, qint64 idPor)
{
    QList<RegisterPart> rows;
    // The left joins keep a line whose part, brand or type is gone, with empty names for it.
    QSqlQuery q =
        db.exec(QStringLiteral("select p.Part, m.Marka, t.Type, pp.amnt, pp.priceLV from PartsInPor pp "
                               "left join parts p on p.id = pp.idPart "
                               "left join partMarka m on m.id = p.idMarka "
                               "left join typeparts t on t.id = p.TypeID "
                               "where pp.idPor = ? order by pp.id"),
                {idPor});
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                     q.value(4).toDouble()});
    return rows;
}

QHash<int, QString> clerkNames(data::Database &db)
{
    QHash<int, QString> names;
    // Every clerk, inactive ones and workers included, so any idClerk stored on an order can be
    // named.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name from clerks"));
    while (q.next())
        names.insert(q.value(0).toInt(), q.value(1).toString());
    return names;
}

void saveOrderNote(const Session &session, qint64 idPor, const QString &note)
{
    requireRight(session, Right::OrderRegister);
    // Replaces the whole note with the given text.
    session.db->execute(QStringLiteral("update porychka set por_note = ? where idPor = ?"), {note, idPor});
}

// The moved box is clamped to today first, then drags the other along. Example: from moved beyond
// today becomes today, and a to earlier than that becomes equal to it. An invalid date is never
// changed.
void correctPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today)
{
    if (fromChanged) {
        if (from.isValid() && from > today)
            from = today;
        if (from.isValid() && to.isValid() && to < from)
            to = from;
    } else {
        if (to.isValid() && to > today)
            to = today;
        if (from.isValid() && to.isValid() && from > to)
            from = to;
    }
}

} // namespace morlenta::orders
