/*
 * Checks, reads and writes the shop's own firm, kept as a row of the myinfo table. checkOwnFirm
 * normalizes the struct in place before testing it, so the caller saves the normalized texts after
 * a passing check. loadOwnFirm reads the row with the lowest ID. saveOwnFirm updates that same
 * row, or inserts one when the table is empty, inside a transaction, and asks for the own-firm
 * right only when a row already exists.
 */
#include "shell/own_firm.h"

#include "common/firm_numbers.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace morlenta::shell {

OwnFirmCheck checkOwnFirm(OwnFirm &f)
{
    // The bulstat is not in this list, so spaces around it count toward its length in the size
    // check below.
    for (QString *s : {&f.name, &f.address, &f.mol, &f.serviceName, &f.serviceAddress, &f.servicePhones})
        *s = s->trimmed();
    // The normalized number replaces what was typed, and the caller keeps that form.
    f.taxNumber = normalizedTaxNumber(f.taxNumber);
    if (f.name.isEmpty())
        return {OwnFirmField::Name, QStringLiteral("Внимание - не сте въвели име на фирмата!")};
    if (!isTaxNumber(f.taxNumber))
        return {OwnFirmField::TaxNumber,
                QStringLiteral("Внимание - грешно въведен данъчен номер на фирмата!\n") +
                    taxNumberFormatText()};
    // Only the length is tested: any 9 or 13 characters pass, whether digits or not.
    if (f.bulstat.size() != 9 && f.bulstat.size() != 13)
        return {OwnFirmField::Bulstat, QStringLiteral("Внимание - грешно въведен БУЛСТАТ на фирмата!\n") +
                                           companyNumberFormatText()};
    if (f.address.isEmpty())
        return {OwnFirmField::Address, QStringLiteral("Внимание - не сте въвели адрес на фирмата!")};
    if (f.mol.isEmpty())
        return {OwnFirmField::Mol,
                QStringLiteral("Внимание - не сте въвели материално отговорно лице на фирмата!")};
    if (f.serviceName.isEmpty())
        return {OwnFirmField::ServiceName, QStringLiteral("Внимание - не сте въвели име на сервиза!")};
    if (f.serviceAddress.isEmpty())
        return {OwnFirmField::ServiceAddress, QStringLiteral("Внимание - не сте въвели адрес на сервиза!")};
    if (f.servicePhones.isEmpty())
        return {OwnFirmField::ServicePhones,
                QStringLiteral("Внимание - не сте въвели телефоните на сервиза!")};
    // A default OwnFirmCheck has field None and an empty message, meaning every check passed.
    return {};
}

bool hasOwnFirm(data::Database &db)
{
    // Any row counts, even one whose fields are all empty.
    return db.scalar(QStringLiteral("select count(*) from myinfo")).toInt() > 0;
}

OwnFirm loadOwnFirm(data::Database &db)
{
    OwnFirm f;
    QSqlQuery q =
        db.exec(QStringLiteral("select Name, ndr, bulstat, Adres, MOL, ServiceName, ServiceAddress, "
                               "ServicePhones from myinfo order by ID"));
    // Only the first row by ID is read; with an empty table every field stays an empty string.
    if (q.next()) {
        f.name = q.value(0).toString();
        f.taxNumber = q.value(1).toString();
        f.bulstat = q.value(2).toString();
        f.address = q.value(3).toString();
        f.mol = q.value(4).toString();
        f.serviceName = q.value(5).toString();
        f.serviceAddress = q.value(6).toString();
        f.servicePhones = q.value(7).toString();
    }
    return f;
}

void saveOwnFirm(const Session &session, const OwnFirm &f)
{
    data::Database &db = *session.db;
    const QVariantList values{f.name, f.taxNumber,   f.bulstat,        f.address,
                              f.mol,  f.serviceName, f.serviceAddress, f.servicePhones};
    // The lookup of the lowest ID and the write share one transaction, and commit is reached only
    // after the write returns.
    data::Transaction tx(db);
    const QVariant id = db.scalar(QStringLiteral("select min(ID) from myinfo"));
    // A null min(ID) means the table is empty, so the first row is inserted without any right
    // check.
    if (id.isNull()) {
        db.execute(
            QStringLiteral("insert into myinfo (Name, ndr, bulstat, Adres, MOL, ServiceName, ServiceAddress, "
                           "ServicePhones) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    } else {
        // The right is checked inside the transaction before the update; if it throws, commit is
        // never reached.
        requireRight(session, Right::OwnFirm);
        QVariantList withId = values;
        // The ID goes last because it binds the ninth placeholder, the one in the where clause.
        withId << id;
        db.execute(QStringLiteral("update myinfo set Name = ?, ndr = ?, bulstat = ?, Adres = ?, MOL = ?, "
                                  "ServiceName = ?, ServiceAddress = ?, ServicePhones = ? where ID = ?"),
                   withId);
    }
    tx.commit();
}

} // namespace morlenta::shell
