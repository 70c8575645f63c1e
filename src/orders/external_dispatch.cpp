/*
 * Decides where an order's device goes when it is sent to an outside service, and records that
 * dispatch. dispatchTarget and the OtherServices lookups feed the panel's choice, and
 * dispatchRefusal judges the order's latest externals row. recordDispatch writes, in one
 * transaction, the order state, an optional new service, the externals row and the appended work
 * text. Refusals inside the transaction travel as StateChanged and come back as a message, while
 * nullopt means the dispatch was written.
 */
#include "orders/external_dispatch.h"

#include "common/labels.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "orders/order_settlement.h"

#include <QSqlQuery>
#include <QVariant>

namespace morlenta::orders {

DispatchTarget dispatchTarget(data::Database &db, int typeWarr, const QString &warName)
{
    // Only a warranty-giver order can have a fixed target; any other basis returns the defaults,
    // an editable name with the known services offered.
    if (typeWarr != WarrGiver)
        return {};
    QSqlQuery q =
        db.exec(QStringLiteral("select Name, Info from delivers where Name = ? order by id"), {warName});
    // A supplier by that name fixes the target: its Info becomes the address, and both editing and
    // the list are turned off. With duplicate names the lowest id wins.
    if (q.next())
        return {q.value(0).toString(), q.value(1).toString(), false, false};
    return {QString(), QString(), true, false};
}

QStringList otherServices(data::Database &db)
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("select Name from OtherServices order by id"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QString otherServiceAddress(data::Database &db, const QString &name)
{
    // When names repeat, the address of the lowest id wins.
    return db.scalar(QStringLiteral("select Address from OtherServices where Name = ? order by id"), {name})
        .toString();
}

std::optional<QString> dispatchRefusal(data::Database &db, qint64 idPor)
{
    // Descending id makes the first row the latest dispatch; older rows are not looked at.
    QSqlQuery q = db.exec(
        QStringLiteral("select Contragent, back, success from externals where idPor = ? order by id desc"),
        {idPor});
    if (!q.next())
        return std::nullopt;
    const QString service = q.value(0).toString();
    // A device still out (back false) refuses, and one returned repaired (success true) refuses
    // too; one returned unrepaired, or no row at all, allows sending again.
    if (!q.value(1).toBool())
        return QStringLiteral("Тази поръчка е изпратена в ") + service + QStringLiteral(" и не е върната!");
    if (q.value(2).toBool())
        return service + QStringLiteral(" е върнал уреда в изправност!");
    return std::nullopt;
}

void releaseIdleTechnician(const Session &session, qint64 idPor)
{
    requireRight(session, Right::ExternalService);
    // The two not-exists tests keep the technician once any job or part row exists for the order.
    // An order whose idClerk is already 0 is not touched.
    session.db->execute(
        QStringLiteral("update porychka set idClerk = 0 where idPor = ? and idClerk > 0 "
                       "and not exists (select 1 from Jobs_In_Por j where j.idPor = porychka.idPor) "
                       "and not exists (select 1 from PartsInPor p where p.idPor = porychka.idPor)"),
        {idPor});
}

std::optional<QString> recordDispatch(const Session &session, qint64 idPor, const DispatchTarget &target,
                                      const QDate &today)
{
    // The intake sends on too, also when opened from the visit schedule.
    requireAnyRight(session, {Right::ExternalService, Right::NewOrder, Right::MountingOrder});
    data::Database &db = *session.db;
    const QString name = target.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Въведете името на сервиза!");
    const QString address = target.address.trimmed();
    try {
        // The first StateChanged thrown ends the body before anything more is written, and the
        // catch below turns it into the returned message.
        data::inTransaction(db, [&] {
            // The order row first, and only while it is not completed: a completion
            // or another dispatch of the same order waits here, and what they
            // wrote is seen by the check after it.
            if (db.execute(QStringLiteral("update porychka set porState = ? where idPor = ? and "
                                          "(ready = ? or ready is null)"),
                           {int(StateExternal), idPor, false}) == 0) {
                // Zero rows means the order is missing or already completed. The record is
                // reloaded to pick the matching text, which is empty when orderEntryRefusal has no
                // objection.
                const std::optional<OrderRecord> o = loadOrderRecord(db, idPor);
                throw StateChanged(o ? orderEntryRefusal(db, *o, OrderMode::Parts).value_or(QString())
                                     : noSuchOrderText(idPor));
            }
            if (const auto refusal = dispatchRefusal(db, idPor))
                throw StateChanged(*refusal);
            // A fixed warrantor is never added to OtherServices, and a name already stored is not
            // added twice, so its stored address stays as it was.
            if (target.editable &&
                db.scalar(QStringLiteral("select id from OtherServices where Name = ?"), {name}).isNull())
                db.insert(QStringLiteral("OtherServices"),
                          {{QStringLiteral("Name"), name}, {QStringLiteral("Address"), address}});
            db.insert(QStringLiteral("externals"), {
                                                       {QStringLiteral("idPor"), idPor},
                                                       {QStringLiteral("DateSend"), today},
                                                       {QStringLiteral("back"), false},
                                                       {QStringLiteral("payed"), false},
                                                       {QStringLiteral("Contragent"), name},
                                                       {QStringLiteral("Adres"), address},
                                                   });
            const QString sent = QStringLiteral("Изпратена към ") + name;
            // An empty Trud takes the note alone; otherwise the note goes on a new line after the
            // existing text.
            const QString trud =
                db.scalar(QStringLiteral("select Trud from porychka where idPor = ?"), {idPor}).toString();
            db.execute(QStringLiteral("update porychka set Trud = ? where idPor = ?"),
                       {trud.isEmpty() ? sent : trud + QStringLiteral("\r\n") + sent, idPor});
        });
    } catch (const StateChanged &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace morlenta::orders
