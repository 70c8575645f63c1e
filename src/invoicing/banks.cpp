/*
 * Reads and writes the own firm's bank accounts, and the per-client amounts awaiting an invoice.
 * saveBank trims and validates an account, then checks for a duplicate account number and inserts
 * or updates it inside one transaction. loadNoFact fills a missing currency from each row's date.
 * deleteNoFact removes rows under one transaction. The writing functions check the session's right
 * before they touch the database.
 */
#include "invoicing/banks.h"

#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QRegularExpression>

namespace morlenta::invoicing {

// Columns are read by position, so the select list must follow BankAccount's field order: id,
// name, kod, smetka, ddsSmetka. A null ddsSmetka reads as an empty string.
QList<BankAccount> loadBanks(data::Database &db)
{
    QList<BankAccount> list;
    for (const QVariantList &r :
         db.rows(QStringLiteral("select id, Name, Kod, Smetka, ddsSmetka from banks order by Name, id")))
        list.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString()});
    return list;
}

BankSave saveBank(const Session &session, BankAccount &a)
{
    requireRight(session, Right::IssueInvoice);
    data::Database &db = *session.db;
    // Kod must be exactly eight digits and smetka exactly ten. Unlike name and ddsSmetka they are
    // not trimmed, so " 12345678" fails the match.
    static const QRegularExpression eight(QStringLiteral("^[0-9]{8}$")), ten(QStringLiteral("^[0-9]{10}$"));
    a.name = a.name.trimmed();
    a.ddsSmetka = a.ddsSmetka.trimmed();
    // The checks run in this order and the first failure is returned with its field. The caller's
    // account keeps its trimmed name and ddsSmetka even when it is refused.
    if (a.name.isEmpty())
        return {BankField::Name, QStringLiteral("Въведете има на банката!")};
    if (!eight.match(a.kod).hasMatch())
        return {BankField::Kod, QStringLiteral("Банковият код трябва да е с дължина 8 символа!")};
    if (!ten.match(a.smetka).hasMatch())
        return {BankField::Smetka, QStringLiteral("Банковата сметка трябва да е с дължина 10 символа!")};
    const QString taken = QStringLiteral("Такава банкова сметка вече е въведена!");
    try {
        // The count excludes the account's own id, so saving an existing account unchanged is not
        // refused as a duplicate.
        data::Transaction tx(db);
        // The unique index stands behind this check when two computers store the same account.
        if (db.scalar(QStringLiteral("select count(*) from banks where Smetka = ? and id <> ?"),
                      {a.smetka, a.id})
                .toLongLong() > 0) {
            // The read-only transaction is committed before the refusal is returned. The refusal
            // is reported against the Name field.
            tx.commit();
            return {BankField::Name, taken};
        }
        // An empty VAT account is stored as SQL null rather than as an empty string.
        const QVariant dds = a.ddsSmetka.isEmpty() ? QVariant() : QVariant(a.ddsSmetka);
        // A new account gets the id from insert written back into the caller's object, so saving
        // the same object again takes the update branch.
        if (a.id == 0)
            a.id = db.insert(QStringLiteral("banks"), {{QStringLiteral("Name"), a.name},
                                                       {QStringLiteral("Kod"), a.kod},
                                                       {QStringLiteral("Smetka"), a.smetka},
                                                       {QStringLiteral("ddsSmetka"), dds}});
        else
            db.execute(
                QStringLiteral("update banks set Name = ?, Kod = ?, Smetka = ?, ddsSmetka = ? where id = ?"),
                {a.name, a.kod, a.smetka, dds, a.id});
        tx.commit();
    } catch (const data::DbError &e) {
        // Only a unique-index violation becomes the taken refusal. Every other database error
        // propagates to the caller.
        if (!e.isUniqueViolation())
            throw;
        return {BankField::Name, taken};
    }
    // A default BankSave has field None, which saved() reads as success.
    return {};
}

// idVal is read by position. When it is null, ownCurrency is asked with that row's own date, so
// rows on either side of a changeover can get different currencies.
QList<NoFactRow> loadNoFact(data::Database &db, qint64 idClient)
{
    QList<NoFactRow> list;
    for (const QVariantList &r :
         db.rows(QStringLiteral(
                     "select id, data, opis, suma, idVal from payNoFact where idClient = ? order by data, id"),
                 {idClient}))
        list.append({r[0].toLongLong(), r[1].toDate(), r[2].toString(), r[3].toDouble(),
                     r[4].isNull() ? int(finance::ownCurrency(db, r[1].toDate())) : r[4].toInt()});
    return list;
}

void deleteNoFact(const Session &session, const QList<qint64> &ids)
{
    // All ids are deleted under one transaction, and the count of deleted rows is not checked. A
    // repeated or already removed id therefore passes silently.
    requireRight(session, Right::NonInvoiced);
    data::Database &db = *session.db;
    data::Transaction tx(db);
    for (const qint64 id : ids)
        db.execute(QStringLiteral("delete from payNoFact where id = ?"), {id});
    tx.commit();
}

} // namespace morlenta::invoicing
