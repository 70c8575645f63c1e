/*
 * Reads, checks, writes and deletes rows of the firms table. loadClientFirm reads the columns of
 * kColumns by position, so their order there and the indexes used in it must change together.
 * saveClientFirm trims and checks the firm first and returns a FirmSave naming the first field
 * that fails. Then, in one transaction, it checks that the name is unique, inserts or updates the
 * row, and adds the name to clients if no client has it yet. deleteClientFirm refuses while
 * payClient holds rows for the firm.
 */
#include "sales/client_firms.h"

#include "common/firm_numbers.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>
#include <QStringList>

namespace morlenta::sales {

namespace {

// loadClientFirm reads these by index: ID is 0, the ten text columns are 1 to 10, Reduction is 11
// and ReductJobs is 12.
const QString kColumns = QStringLiteral(
    "ID, Name, DN, BStat, Adres, MOL, Contact, phones, email, web, MoreInfo, Reduction, ReductJobs");

// A percent typed in the register: empty is 0, otherwise 0 to 100.
bool percentOk(double value)
{
    // Both ends are allowed, so 0 and 100 pass. A NaN fails both comparisons and is refused.
    return value >= 0 && value <= 100;
}

} // namespace

std::optional<ClientFirm> loadClientFirm(data::Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("select %1 from firms where ID = ?").arg(kColumns), {id});
    // When no row has that id, the result is nullopt rather than an empty firm.
    if (!q.next())
        return std::nullopt;
    ClientFirm f;
    f.id = q.value(0).toLongLong();
    // The pointers follow columns 1 to 10 of kColumns in order, so index i reads column i + 1.
    QString *texts[] = {&f.name,    &f.dn,     &f.bstat, &f.adres, &f.mol,
                        &f.contact, &f.phones, &f.email, &f.web,   &f.moreInfo};
    for (int i = 0; i < 10; ++i)
        *texts[i] = q.value(i + 1).toString();
    f.reduction = q.value(11).toDouble();
    f.reductJobs = q.value(12).toDouble();
    return f;
}

std::optional<qint64> clientFirmId(data::Database &db, const QString &name)
{
    // When several firms share a name, order by ID makes the lowest id the one returned.
    const QVariant id = db.scalar(QStringLiteral("select ID from firms where Name = ? order by ID"), {name});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

QString clientFirmsStatement()
{
    // Here Name comes before ID, unlike in kColumns, and MoreInfo is not listed.
    return QStringLiteral("select Name, ID, DN, BStat, MOL, Adres, Contact, phones, email, web, Reduction, "
                          "ReductJobs from firms order by ID");
}

FirmSave saveClientFirm(const Session &session, ClientFirm &f)
{
    // The right is checked before the firm is touched.
    requireRight(session, Right::ClientAccounts);
    data::Database &db = *session.db;
    // dn is left out because it is normalized on its own below. moreInfo is stored as typed.
    for (QString *s : {&f.name, &f.mol, &f.adres, &f.contact, &f.phones, &f.email, &f.web, &f.bstat})
        *s = s->trimmed();
    f.dn = normalizedTaxNumber(f.dn);
    // The checks run in this order and the first failure wins. The firm keeps its trimmed values,
    // but nothing reaches the database.
    if (f.name.isEmpty())
        return {FirmField::Name, QStringLiteral("Въведете името на фирмата!")};
    if (!isTaxNumber(f.dn))
        return {FirmField::TaxNumber,
                QStringLiteral("Данъчният номер трябва да е с дължина 10 символа\n") + taxNumberFormatText()};
    if (!isCompanyNumber(f.bstat))
        return {FirmField::CompanyNumber, QStringLiteral("БУЛСТАТ трябва да е с дължина 9 или 13 символа")};
    if (!percentOk(f.reduction))
        return {FirmField::Reduction, QStringLiteral("Отстъпката за части е процент от 0 до 100")};
    if (!percentOk(f.reductJobs))
        return {FirmField::ReductJobs, QStringLiteral("Отстъпката за труд е процент от 0 до 100")};

    // The insert and the update below both use this row, so both write the same twelve columns.
    const data::Row row{{QStringLiteral("Name"), f.name},
                        {QStringLiteral("DN"), f.dn},
                        {QStringLiteral("BStat"), f.bstat},
                        {QStringLiteral("Adres"), f.adres},
                        {QStringLiteral("MOL"), f.mol},
                        {QStringLiteral("Contact"), f.contact},
                        {QStringLiteral("phones"), f.phones},
                        {QStringLiteral("email"), f.email},
                        {QStringLiteral("web"), f.web},
                        {QStringLiteral("MoreInfo"), f.moreInfo},
                        {QStringLiteral("Reduction"), f.reduction},
                        {QStringLiteral("ReductJobs"), f.reductJobs}};
    data::Transaction tx(db);
    // One firm per name: read inside the write, where no other computer can add it meanwhile.
    if (db.scalar(QStringLiteral("select count(*) from firms where Name = ? and ID <> ?"), {f.name, f.id})
            .toInt() > 0)
        return {FirmField::Name, QStringLiteral("Вече е въведено такова име!")};
    // An id of 0 means a new firm. The insert returns the new id and f takes it, so saving the
    // same struct again updates the row. The ID <> f.id in the name check lets an existing firm
    // keep its own name.
    if (f.id == 0)
        f.id = db.insert(QStringLiteral("firms"), row);
    else {
        // Each column of row becomes "column = ?" in order, and the firm's id is the last
        // parameter, for the where clause. For example, two columns would give "Name = ?, DN = ?"
        // with the parameters name, dn, id.
        QStringList sets;
        QVariantList params;
        for (const auto &[column, value] : row) {
            sets << column + QStringLiteral(" = ?");
            params << value;
        }
        params << f.id;
        db.execute(QStringLiteral("update firms set %1 where ID = ?").arg(sets.join(QStringLiteral(", "))),
                   params);
    }
    // The name is added to clients only when no client already has it, so saving twice does not
    // duplicate it. After a rename, the old name stays in clients.
    if (db.scalar(QStringLiteral("select count(*) from clients where Name = ?"), {f.name}).toInt() == 0)
        db.insert(QStringLiteral("clients"), {{QStringLiteral("Name"), f.name}});
    tx.commit();
    return {};
}

bool firmHasAccount(data::Database &db, qint64 id)
{
    // Any row in payClient with this firm's id counts.
    return db.scalar(QStringLiteral("select count(*) from payClient where idName = ?"), {id}).toInt() > 0;
}

bool deleteClientFirm(const Session &session, qint64 id)
{
    requireRight(session, Right::ClientAccounts);
    data::Database &db = *session.db;
    // The account check and the delete run inside one transaction, like the name check in
    // saveClientFirm.
    data::Transaction tx(db);
    // When the firm has rows, the function returns before the commit and before anything is
    // written.
    if (firmHasAccount(db, id))
        return false;
    db.execute(QStringLiteral("delete from firms where ID = ?"), {id});
    tx.commit();
    return true;
}

QString firmInUseText()
{
    return QStringLiteral("Не можете да изтриете този клиент,\nзащото има данни за него в справките!");
}

} // namespace morlenta::sales
