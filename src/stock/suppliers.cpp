/*
 * Reads and writes rows of the delivers table. A single row mapper serves both loaders, and a
 * count serves anySupplier. saveSupplier runs its steps in order: right check, warrantor guard,
 * trimming, empty-name refusal, then a duplicate check and the insert or update inside one
 * transaction. A unique-key violation raised during that transaction counts as a duplicate, like
 * the explicit check. The caller's Prompt shows each refusal message, and SupplierSave tells the
 * caller which case happened.
 */
#include "stock/suppliers.h"

#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace morlenta::stock {

namespace {

// The column order id, Name, Info, Garant must match the select lists of both loaders, since
// values are read by position.
Supplier fromQuery(const QSqlQuery &q)
{
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toBool()};
}

} // namespace

QList<Supplier> loadSuppliers(data::Database &db)
{
    QList<Supplier> out;
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Info, Garant from delivers order by id"));
    while (q.next())
        out << fromQuery(q);
    return out;
}

std::optional<Supplier> loadSupplier(data::Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Info, Garant from delivers where id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return fromQuery(q);
}

bool anySupplier(data::Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from delivers")).toInt() > 0;
}

QString warrantyOrdersText()
{
    return QStringLiteral(
        "Не може да редактирате името или статуса на гарант,\nтъй като на този доставчик има "
        "гаранционни поръчки!");
}

QString duplicateSupplierText()
{
    return QStringLiteral("Такъв доставчик вече е въведен!");
}

SupplierSave saveSupplier(const Session &session, Prompt &prompt, Supplier &s, bool changed)
{
    requireRight(session, Right::Suppliers);
    data::Database &db = *session.db;
    // The guard applies only to a stored supplier (id not 0) carrying the changed mark with
    // warrantor status now off. The old name comes from the table because s.name may already hold
    // the edit: renaming "A" to "B" counts the orders stored under "A".
    if (changed && !s.garant && s.id != 0) {
        const QString before =
            db.scalar(QStringLiteral("select Name from delivers where id = ?"), {s.id}).toString();
        if (db.scalar(QStringLiteral("select count(*) from porychka where WarName = ?"), {before}).toInt() >
            0) {
            prompt.show(Prompt::messageCaption(), warrantyOrdersText(), PromptIcon::Warning);
            return SupplierSave::WarrantyOrders;
        }
    }
    // Trimming comes after the warranty check, which reads the stored name, and before the empty
    // and duplicate checks. So "  X " is saved and compared as "X", and the caller's Supplier
    // keeps the trimmed name.
    s.name = s.name.trimmed();
    if (s.name.isEmpty())
        return SupplierSave::EmptyName;
    bool taken = false;
    try {
        // The duplicate check and the write share one transaction. When the name is taken, the
        // transaction is still committed, with nothing written.
        data::Transaction tx(db);
        // Names repeat neither as typed nor in another letter case.
        taken =
            db.scalar(QStringLiteral("select count(*) from delivers where ") +
                          db.dialect().likeCondition(QStringLiteral("Name")) + QStringLiteral(" and id <> ?"),
                      {data::exactPattern(s.name), s.id})
                .toInt() > 0;
        if (!taken) {
            const data::Row row{{QStringLiteral("Name"), s.name},
                                {QStringLiteral("Info"), s.info},
                                {QStringLiteral("Garant"), s.garant}};
            // The id returned by insert is written back into s, so saving the same object again
            // updates the row instead of adding another.
            if (s.id == 0)
                s.id = db.insert(QStringLiteral("delivers"), row);
            else
                db.execute(QStringLiteral("update delivers set Name = ?, Info = ?, Garant = ? where id = ?"),
                           {s.name, s.info, s.garant, s.id});
        }
        tx.commit();
    } catch (const data::DbError &e) {
        // Another computer stored the same name in the meantime.
        if (!e.isUniqueViolation())
            throw;
        // Only a unique violation is turned into a duplicate; every other database error leaves
        // this function.
        taken = true;
    }
    // The duplicate message is shown after the transaction block has ended, whichever way the
    // duplicate was found.
    if (taken) {
        prompt.error(duplicateSupplierText());
        return SupplierSave::Duplicate;
    }
    return SupplierSave::Saved;
}

} // namespace morlenta::stock
