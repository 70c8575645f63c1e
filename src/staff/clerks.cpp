/*
 * Reads and writes rows of the clerks table. Free functions load one clerk or only its
 * fiscal-device operator by id, give the display texts for status and kind, and fill in a new
 * clerk's defaults. ClerkStore::save checks and trims an edited Clerk, then runs the name and
 * operator uniqueness queries and the insert or update inside one data::Transaction. Any refusal
 * is shown through the session's Prompt, and refused_ records which field it concerns. The refusal
 * texts are static, so callers can compare against them.
 */
#include "staff/clerks.h"

#include "common/password.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace morlenta::staff {

QString clerkStatusText(bool active)
{
    return active ? QStringLiteral("Работещ") : QStringLiteral("Напуснал");
}

QString clerkKindText(const QVariant &worker)
{
    // A worker column stored as NULL gives an empty text rather than a kind.
    if (worker.isNull())
        return {};
    // Only the employee value is tested, so 0 and any unknown number both read as a technician.
    return worker.toInt() == KindEmployee ? QStringLiteral("Служител") : QStringLiteral("Техник");
}

Clerk newClerk()
{
    Clerk c;
    c.active = true;
    c.nivo = 2;
    // The rights string comes from newClerkRights, so a new clerk starts with that preset rather
    // than an empty string.
    c.rights = newClerkRights();
    return c;
}

std::optional<Clerk> loadClerk(data::Database &db, int id)
{
    // The column order of this select is what the index-based reads below rely on: value(0) is id
    // and value(11) is FpPassword.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Info, Nick, Pay, Percent, Active, Nivo, worker, "
                                         "preferences, FpOperator, FpPassword from clerks where id = ?"),
                          {id});
    // An id that matches no row gives nullopt, not a default Clerk.
    if (!q.next())
        return std::nullopt;
    Clerk c;
    c.id = q.value(0).toInt();
    c.name = q.value(1).toString();
    c.info = q.value(2).toString();
    c.nick = q.value(3).toString();
    c.pay = q.value(4).toDouble();
    c.percent = q.value(5).toInt();
    c.active = q.value(6).toBool();
    c.nivo = q.value(7).toInt();
    // A NULL FpOperator reads as 0 through toInt, which callers treat as no operator.
    c.worker = q.value(8).toInt();
    c.rights = q.value(9).toString();
    c.fpOperator = q.value(10).toInt();
    c.fpPassword = q.value(11).toString();
    return c;
}

std::optional<FiscalOperator> fiscalOperator(data::Database &db, int clerkId)
{
    QSqlQuery q =
        db.exec(QStringLiteral("select FpOperator, FpPassword from clerks where id = ?"), {clerkId});
    if (!q.next())
        return std::nullopt;
    const int number = q.value(0).toInt();
    // A NULL or 0 operator and any stored number above kFiscalOperatorMax all give nullopt, so a
    // FiscalOperator number is always in 1..kFiscalOperatorMax.
    if (number < 1 || number > kFiscalOperatorMax)
        return std::nullopt;
    return FiscalOperator{number, q.value(1).toString()};
}

QString ClerkStore::duplicateText()
{
    return QStringLiteral("Служител с такова име вече е въведен!");
}

QString ClerkStore::emptyNameText()
{
    return QStringLiteral("Моля въведете име на служителя!");
}

QString ClerkStore::operatorRangeText()
{
    return QStringLiteral("Операторът на фискалното устройство е число от 1 до %1!").arg(kFiscalOperatorMax);
}

QString ClerkStore::operatorPasswordText()
{
    return QStringLiteral("Паролата на оператора е най-много %1 знака!").arg(kFiscalPasswordMax);
}

QString ClerkStore::operatorTakenText(int number, const QString &clerkName)
{
    return QStringLiteral("Операторът на фискалното устройство %1 вече е даден на %2!")
        .arg(number)
        .arg(clerkName);
}

ClerkStore::ClerkStore(const Session &session) : session_(session), db_(*session.db), prompt_(*session.prompt)
{
}

bool ClerkStore::save(Clerk &clerk, const QString &typedPassword)
{
    // The rights of every clerk are written here: never by one who may not open the clerks.
    requireRight(session_, Right::Clerks);
    // Reset on every call, so a refusal from an empty or taken name reports Name even after an
    // earlier operator refusal.
    refused_ = Field::Name;
    clerk.name = clerk.name.trimmed();
    clerk.nick = clerk.nick.trimmed();
    const QString password = typedPassword.trimmed();
    if (clerk.name.isEmpty()) {
        prompt_.error(emptyNameText());
        return false;
    }
    // 0 means no operator and passes. The dialog maps an unparsable or zero entry to -1, so that
    // entry is refused here with the range message.
    if (clerk.fpOperator < 0 || clerk.fpOperator > kFiscalOperatorMax) {
        refused_ = Field::Operator;
        prompt_.error(operatorRangeText());
        return false;
    }
    if (clerk.fpPassword.size() > kFiscalPasswordMax) {
        refused_ = Field::OperatorPassword;
        prompt_.error(operatorPasswordText());
        return false;
    }
    // An employee earns no percent, whatever was typed.
    if (clerk.worker == KindEmployee)
        clerk.percent = 0;
    // For the administrator, status, kind, level and rights are restored from the stored row, so
    // nothing typed can change them. If the row is missing, the typed values stay.
    if (clerk.id == kAdministratorId) {
        if (const auto stored = loadClerk(db_, kAdministratorId)) {
            clerk.active = stored->active;
            clerk.worker = stored->worker;
            clerk.nivo = stored->nivo;
            clerk.rights = stored->rights;
            // The percent rule runs again because the restored kind may differ from the typed one.
            if (clerk.worker == KindEmployee)
                clerk.percent = 0;
        }
    }
    // Hashing takes a moment: before the transaction.
    const QString hash = password.isEmpty() ? QString() : hashPassword(password);

    bool taken = false;
    QString operatorHolder;
    try {
        data::Transaction tx(db_);
        // The own row is excluded by id, so saving an unchanged name passes. A new clerk has id 0,
        // so every stored name counts.
        taken = db_.scalar(QStringLiteral("select count(*) from clerks where Name = ? and id <> ?"),
                           {clerk.name, clerk.id})
                    .toInt() > 0;
        // Two working clerks on one operator would share its receipts and sale numbers.
        if (!taken && clerk.fpOperator > 0)
            operatorHolder = db_.scalar(QStringLiteral("select Name from clerks where FpOperator = ? and "
                                                       "id <> ? and Active = ? order by id"),
                                        {clerk.fpOperator, clerk.id, true})
                                 .toString();
        // Writing happens only when both checks pass. If either fails, the transaction is left
        // without commit and the matching refusal is reported after the try block.
        if (!taken && operatorHolder.isEmpty()) {
            data::Row row{{QStringLiteral("Name"), clerk.name},
                          {QStringLiteral("Info"), clerk.info},
                          {QStringLiteral("Nick"), clerk.nick},
                          {QStringLiteral("Pay"), clerk.pay},
                          {QStringLiteral("Percent"), clerk.percent},
                          {QStringLiteral("Active"), clerk.active},
                          {QStringLiteral("Nivo"), clerk.nivo},
                          {QStringLiteral("worker"), clerk.worker},
                          {QStringLiteral("preferences"), clerk.rights.left(kRightsColumnLength)},
                          {QStringLiteral("FpOperator"), clerk.fpOperator > 0
                                                             ? QVariant(clerk.fpOperator)
                                                             : QVariant(QMetaType(QMetaType::Int))},
                          {QStringLiteral("FpPassword"), clerk.fpPassword}};
            // A new clerk always gets a Password column, holding an empty string when no password
            // was typed.
            if (clerk.id == 0) {
                row.append({QStringLiteral("Password"), hash});
                clerk.id = int(db_.insert(QStringLiteral("clerks"), row));
            } else {
                QStringList sets;
                QVariantList values;
                // On update an empty typed password leaves the Password column out, so the stored
                // hash stays.
                if (!hash.isEmpty())
                    row.append({QStringLiteral("Password"), hash});
                for (const auto &[column, value] : row) {
                    sets << column + QStringLiteral(" = ?");
                    values << value;
                }
                // The id is appended last to match the trailing where id = ? after all the column
                // placeholders.
                values << clerk.id;
                db_.execute(QStringLiteral("update clerks set ") + sets.join(QStringLiteral(", ")) +
                                QStringLiteral(" where id = ?"),
                            values);
            }
            // Reached only when the row was written; the new id is already in clerk.id for the
            // caller.
            tx.commit();
        }
    } catch (const data::DbError &e) {
        // Another computer stored the same name in the meantime.
        if (!e.isUniqueViolation())
            throw;
        // A unique-index violation is reported as the same duplicate-name refusal as the count
        // query.
        taken = true;
    }
    // The name check wins: when the name is taken, the operator query never ran and operatorHolder
    // stays empty.
    if (taken) {
        prompt_.error(duplicateText());
        return false;
    }
    // operatorHolder holds the name of the lowest-id working clerk who already has this operator,
    // shown in the message.
    if (!operatorHolder.isEmpty()) {
        refused_ = Field::Operator;
        prompt_.error(operatorTakenText(clerk.fpOperator, operatorHolder));
        return false;
    }
    return true;
}

} // namespace morlenta::staff
