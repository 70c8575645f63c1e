/*
 * Gives the field tests a fixture over SessionTest that writes rows straight into the database: an
 * order in porychka, a dispatch through orders::recordDispatch, and a protocol in protokol_ka. It
 * also has a helper that reads one integer from a query. The tests write the order first, then
 * attach dispatches or protocols to its idPor.
 */
#pragma once

// Orders, dispatches and protocols written as the intake and the register write them.

#include "data/database.h"
#include "orders/external_dispatch.h"
#include "support/session_fixture.h"

#include <QDate>
#include <QTime>

namespace morlenta::test {

class FieldTest : public SessionTest {
protected:
    // Writes one order under the caller's idPor and returns that same number. Serial and fiscal
    // are built from it, so order 5 gets serial DT-5 and fiscal 02805. A ready order gets a
    // readyDate of 1 Dec 2026; an unready one gets a null readyDate.
    qint64 order(qint64 idPor, const QString &client = QStringLiteral("Иван Петров"), bool ready = false,
                 bool payed = false, double sum = 0)
    {
        db().insert(QStringLiteral("porychka"),
                    {{QStringLiteral("idPor"), idPor},
                     {QStringLiteral("PorDate"), QDate(2026, 11, 2)},
                     {QStringLiteral("art"), QStringLiteral("Касов апарат")},
                     {QStringLiteral("marka"), QStringLiteral("Датекс")},
                     {QStringLiteral("model"), QStringLiteral("DP-25")},
                     {QStringLiteral("serial"), QStringLiteral("DT-%1").arg(idPor)},
                     {QStringLiteral("fiscal"), QStringLiteral("0280%1").arg(idPor)},
                     {QStringLiteral("clientnames"), client},
                     {QStringLiteral("clientadres"), QStringLiteral("София")},
                     {QStringLiteral("ready"), ready},
                     {QStringLiteral("payed"), payed},
                     {QStringLiteral("sumAll"), sum},
                     {QStringLiteral("readyDate"), ready ? QVariant(QDate(2026, 12, 1)) : QVariant()},
                     {QStringLiteral("porState"), 1}});
        return idPor;
    }
    // The device sent on `day`; the externals row's id.
    qint64 dispatch(qint64 idPor, const QDate &day, const QString &service = QStringLiteral("Сервиз \"Юг\""))
    {
        orders::recordDispatch(session, idPor, {service, QStringLiteral("Пловдив"), true, true}, day);
        // Takes the highest externals id as the row just recorded. The shown tests call this from
        // the main thread only.
        return db().scalar(QStringLiteral("select max(id) from externals")).toLongLong();
    }
    qint64 protocol(qint64 idPor, qint64 number, const QDate &end, const QTime &time, bool closed = false)
    {
        // Returns what db().insert gives for the new row. The tests use that value as the
        // protocol's id, which is what extendProtocol and the id lookups take.
        return db().insert(QStringLiteral("protokol_ka"),
                           {{QStringLiteral("idPor"), idPor},
                            {QStringLiteral("ProtNo"), number},
                            {QStringLiteral("DateEnd"), end},
                            {QStringLiteral("TimeEnd"), time},
                            {QStringLiteral("TaxAdmin"), QStringLiteral("НАП София")},
                            {QStringLiteral("closed"), closed}});
    }
    int count(const QString &sql, const QVariantList &params = {})
    {
        // The scalar is read as int, so a null result gives 0.
        return db().scalar(sql, params).toInt();
    }
};

} // namespace morlenta::test
