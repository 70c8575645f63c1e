/*
 * Keeps the catalogue of priced work operations and the group tree they are filed in, both held in
 * the database. Groups live in opTree as id and Parent rows, while an operation records its group
 * only as a path string in its Classification, so every rename or move of a group must rewrite the
 * paths of the operations below it, and it does this inside one transaction. Each edit first
 * demands the right to edit price lists, then asks or warns the user through the session's prompt
 * before it writes. Reads build their SQL from one shared select and return plain WorkOperation
 * values.
 */
#include "orders/work_operations.h"

#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "orders/order_intake.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace morlenta::orders {

using data::Database;
using data::Transaction;

namespace {

// Shared by read, which appends an optional where and an order by, so the column list here is what
// every WorkOperation is filled from.
const QString kSelect =
    QStringLiteral("select id, Classification, Code, Operation, clientPrice, warrantyPrice, "
                   "workerPrice, fromGarant, idMarka from Operations");

QString text(const QSqlQuery &q, const char *column)
{
    return q.value(QLatin1String(column)).toString();
}

double amount(const QSqlQuery &q, const char *column)
{
    return q.value(QLatin1String(column)).toDouble();
}

bool startsWithText(const QString &value, const QString &prefix)
{
    return value.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

// Gives the column name that setPrice splices into its update, so only these four fixed names ever
// reach the SQL text; a value outside the enum gives an empty string.
QString opPriceColumn(OpPrice price)
{
    switch (price) {
    case OpPrice::Client: return QStringLiteral("clientPrice");
    case OpPrice::Warranty: return QStringLiteral("warrantyPrice");
    case OpPrice::Worker: return QStringLiteral("workerPrice");
    case OpPrice::FromGarant: return QStringLiteral("fromGarant");
    }
    return {};
}

WorkOperations::WorkOperations(const Session &session)
    : session_(session), db_(*session.db), prompt_(*session.prompt)
{
}

QString WorkOperations::duplicateGroupMessage()
{
    return QStringLiteral("Не сте въвели спецификация или \nтакава спецификация вече е въведена!");
}

// A null Parent becomes -1, which is how the rest of the class recognises a root.
QList<OpGroup> WorkOperations::groups()
{
    QList<OpGroup> out;
    QSqlQuery q = db_.exec(QStringLiteral("select id, Parent, Classification from opTree order by id"));
    while (q.next()) {
        const QVariant parent = q.value(QStringLiteral("Parent"));
        out.append({q.value(QStringLiteral("id")).toInt(), parent.isNull() ? -1 : parent.toInt(),
                    text(q, "Classification")});
    }
    return out;
}

// Walks from the group up to its root, one query per level, and puts each name with a trailing
// backslash in front of the path built so far. For B (parent A) the first pass gives "B\", the
// next "A\B\", and A's null parent ends the loop. An unknown id, or any negative id, gives an
// empty path, which the callers treat as "no such group".
QString WorkOperations::pathOf(int groupId)
{
    QString path;
    QSet<int> seen; // a damaged tree must not loop for ever
    for (int id = groupId; id >= 0 && !seen.contains(id);) {
        seen.insert(id);
        QSqlQuery q =
            db_.exec(QStringLiteral("select Parent, Classification from opTree where id = ?"), {id});
        if (!q.next())
            break;
        path.prepend(text(q, "Classification") + QLatin1Char('\\'));
        const QVariant parent = q.value(QStringLiteral("Parent"));
        id = parent.isNull() ? -1 : parent.toInt();
    }
    return path;
}

// Any single child row is enough, so the query's first value is only tested for null.
bool WorkOperations::hasChildGroups(int groupId)
{
    return !db_.scalar(QStringLiteral("select id from opTree where Parent = ?"), {groupId}).isNull();
}

// The prefix pattern also matches operations filed in any group below this one, so a group counts
// as having operations when a descendant has them.
bool WorkOperations::hasOperations(int groupId)
{
    const QString path = pathOf(groupId);
    if (path.isEmpty())
        return false;
    return !db_.scalar(QStringLiteral("select id from Operations where ") +
                           db_.likeCondition(QStringLiteral("Classification")),
                       {data::prefixPattern(path)})
                .isNull();
}

// With a negative parent the siblings are all roots. exceptId lets a rename skip the group's own
// row, and callers that insert pass 0.
bool WorkOperations::nameTaken(int parent, const QString &name, int exceptId)
{
    // Siblings are compared without regard to letter case, as the operations
    // of a group are found by their path.
    for (const OpGroup &g : groups()) {
        const bool sibling = parent < 0 ? g.parent < 0 : g.parent == parent;
        if (sibling && g.id != exceptId && g.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Returns true at once for a known brand. Only then is the right checked and the user asked, and a
// "yes" adds the brand before returning.
bool WorkOperations::ensureBrand(const QString &name)
{
    if (name.isEmpty())
        return false;
    OrderIntake brands(db_);
    if (brands.hasBrand(name))
        return true;
    requireRight(session_, Right::EditPriceLists);
    const PromptAnswer answer =
        prompt_.ask(QStringLiteral("Добавяне на марка"),
                    QStringLiteral("Не е намерена марка \"") + name +
                        QStringLiteral("\"\n\nЖелаете ли да бъде добавена в базата данни?"),
                    PromptIcon::Question, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes)
        return false;
    brands.addBrand(session_, name);
    return true;
}

// Repeats the empty and taken checks so that addGroup, which trims the name but checks nothing
// else, is refused here with the same message.
int WorkOperations::insertGroup(int parent, const QString &name)
{
    if (name.isEmpty() || nameTaken(parent, name, 0)) {
        prompt_.show(Prompt::errorCaption(), duplicateGroupMessage(), PromptIcon::Error);
        return 0;
    }
    return int(db_.insert(QStringLiteral("opTree"),
                          {{QStringLiteral("Parent"), parent}, {QStringLiteral("Classification"), name}}));
}

// The order of steps matters: the empty name is refused without a message, a taken name is refused
// before the user can be offered a new brand, and only then is the row inserted.
int WorkOperations::addRoot(const QString &name)
{
    requireRight(session_, Right::EditPriceLists);
    const QString n = name.trimmed();
    if (n.isEmpty())
        return 0;
    // A taken name is refused before a brand is offered for it.
    if (nameTaken(-1, n, 0)) {
        prompt_.show(Prompt::errorCaption(), duplicateGroupMessage(), PromptIcon::Error);
        return 0;
    }
    if (!ensureBrand(n))
        return 0;
    return insertGroup(-1, n);
}

int WorkOperations::addGroup(int parent, const QString &name)
{
    requireRight(session_, Right::EditPriceLists);
    // An id that is missing from opTree is treated as no parent, so the new group becomes a root
    // and has to pass the brand check.
    if (parent >= 0 && db_.scalar(QStringLiteral("select id from opTree where id = ?"), {parent}).isNull())
        parent = -1;
    if (parent < 0)
        return addRoot(name);
    return insertGroup(parent, name.trimmed());
}

// Reads the current parent and name first. An identical name returns false without a message,
// while a change of letter case only goes through nameTaken, which skips the group itself.
bool WorkOperations::renameGroup(int groupId, const QString &name)
{
    requireRight(session_, Right::EditPriceLists);
    const QString n = name.trimmed();
    QSqlQuery q =
        db_.exec(QStringLiteral("select Parent, Classification from opTree where id = ?"), {groupId});
    if (!q.next())
        return false;
    const QVariant p = q.value(QStringLiteral("Parent"));
    const int parent = p.isNull() ? -1 : p.toInt();
    if (n == text(q, "Classification"))
        return false;
    if (n.isEmpty() || nameTaken(parent, n, groupId)) {
        prompt_.show(Prompt::errorCaption(), duplicateGroupMessage(), PromptIcon::Error);
        return false;
    }
    // A root stays a brand.
    if (parent < 0 && !ensureBrand(n))
        return false;
    // The old path has to be taken before the update, because pathOf afterwards already gives the
    // new name.
    const QString oldPath = pathOf(groupId);
    Transaction tx(db_);
    db_.execute(QStringLiteral("update opTree set Classification = ? where id = ?"), {n, groupId});
    refile(oldPath, pathOf(groupId));
    tx.commit();
    return true;
}

// pathOf is empty for an unknown group and for any negative id, so a group cannot be moved to the
// root by this method.
bool WorkOperations::moveGroup(int groupId, int newParent)
{
    requireRight(session_, Right::EditPriceLists);
    if (groupId == newParent || pathOf(newParent).isEmpty())
        return false;
    // Under itself or one of its own groups it would leave the tree.
    QSet<int> seen;
    // Climbs from the new parent to its root. Meeting groupId on the way means the target lies
    // inside the group being moved, which would turn the tree into a cycle. The seen set stops the
    // climb on a tree that already loops.
    for (int id = newParent; id >= 0 && !seen.contains(id);) {
        if (id == groupId) {
            prompt_.warning(QStringLiteral("Групата не може да бъде преместена в някоя от своите подгрупи!"));
            return false;
        }
        seen.insert(id);
        const QVariant parent = db_.scalar(QStringLiteral("select Parent from opTree where id = ?"), {id});
        id = parent.isNull() ? -1 : parent.toInt();
    }
    QSqlQuery q =
        db_.exec(QStringLiteral("select Parent, Classification from opTree where id = ?"), {groupId});
    // A move to the parent the group already has changes nothing and returns false.
    if (!q.next() || q.value(QStringLiteral("Parent")).toInt() == newParent)
        return false;
    if (nameTaken(newParent, text(q, "Classification"), groupId)) {
        prompt_.show(Prompt::errorCaption(), duplicateGroupMessage(), PromptIcon::Error);
        return false;
    }
    const QString oldPath = pathOf(groupId);
    Transaction tx(db_);
    db_.execute(QStringLiteral("update opTree set Parent = ? where id = ?"), {newParent, groupId});
    refile(oldPath, pathOf(groupId));
    tx.commit();
    return true;
}

// For oldPath "A\B\" and newPath "A\C\", an operation filed as "A\B\D\" becomes "A\C\D\". Rows
// returned by the LIKE query are checked again with a case-insensitive startsWith, so only true
// prefix matches are rewritten. The updates run only after the whole result has been read.
void WorkOperations::refile(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty() || oldPath == newPath)
        return;
    QSqlQuery q = db_.exec(QStringLiteral("select id, Classification from Operations where ") +
                               db_.likeCondition(QStringLiteral("Classification")),
                           {data::prefixPattern(oldPath)});
    QList<std::pair<int, QString>> moved;
    while (q.next()) {
        const QString c = text(q, "Classification");
        if (startsWithText(c, oldPath))
            moved.append({q.value(QStringLiteral("id")).toInt(), newPath + c.mid(oldPath.size())});
    }
    for (const auto &[id, c] : moved)
        db_.execute(QStringLiteral("update Operations set Classification = ? where id = ?"), {c, id});
}

// The first check spares the user a question that would be refused anyway.
bool WorkOperations::deleteGroup(int groupId)
{
    requireRight(session_, Right::EditPriceLists);
    if (pathOf(groupId).isEmpty() || !canDeleteGroup(groupId))
        return false;
    if (prompt_.askProposing(QStringLiteral("Изтриване"), QStringLiteral("Изтриване на селекцията?"),
                             PromptIcon::Warning, PromptButtons::YesNo,
                             PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    Transaction tx(db_);
    // Another computer may have filed something under it meanwhile.
    if (!canDeleteGroup(groupId))
        return false;
    db_.execute(QStringLiteral("delete from opTree where id = ?"), {groupId});
    tx.commit();
    return true;
}

// Callers pass where and order as SQL text; values go through params only.
QList<WorkOperation> WorkOperations::read(const QString &where, const QVariantList &params,
                                          const QString &order)
{
    QList<WorkOperation> out;
    QSqlQuery q = db_.exec(kSelect + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
                               QStringLiteral(" order by ") + order,
                           params);
    while (q.next()) {
        WorkOperation op;
        op.id = q.value(QStringLiteral("id")).toInt();
        op.classification = text(q, "Classification");
        op.code = text(q, "Code");
        op.operation = text(q, "Operation");
        op.clientPrice = amount(q, "clientPrice");
        op.warrantyPrice = amount(q, "warrantyPrice");
        op.workerPrice = amount(q, "workerPrice");
        op.fromGarant = amount(q, "fromGarant");
        op.idMarka = q.value(QStringLiteral("idMarka")).toInt();
        out.append(op);
    }
    return out;
}

QList<WorkOperation> WorkOperations::operationsUnder(const QString &path)
{
    if (path.isEmpty())
        return {};
    return read(db_.likeCondition(QStringLiteral("Classification")), {data::prefixPattern(path)},
                QStringLiteral("id"));
}

QList<WorkOperation> WorkOperations::allOperations()
{
    return read({}, {}, QStringLiteral("Classification, id"));
}

// Reuses read with an id filter; an unknown id gives nullopt.
std::optional<WorkOperation> WorkOperations::operation(int id)
{
    const QList<WorkOperation> rows = read(QStringLiteral("id = ?"), {id}, QStringLiteral("id"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Checks run in a fixed order: trimming, negative prices, a repeated code, an empty name, then the
// write. The first check that fails sets the field where the focus goes.
OpSaveResult WorkOperations::saveOperation(WorkOperation &op)
{
    requireRight(session_, Right::EditPriceLists);
    OpSaveResult r;
    op.code = op.code.trimmed();
    op.operation = op.operation.trimmed();
    if (op.clientPrice < 0 || op.fromGarant < 0 || op.workerPrice < 0 || op.warrantyPrice < 0) {
        prompt_.warning(QStringLiteral("Не може да въвеждате отрицателни стойности!"));
        r.field = OpField::Prices;
        return r;
    }
    // An empty code is never taken, so any number of operations may have no code. The id filter
    // keeps an edited operation from clashing with itself, and a new one has id 0.
    auto codeTaken = [this, &op] {
        if (op.code.isEmpty())
            return false;
        return !db_.scalar(QStringLiteral("select id from Operations where Code = ? and id <> ?"),
                           {op.code, op.id})
                    .isNull();
    };
    // For an operation that is already stored, the code saved in the database is handed back so
    // the panel can put it into the code box again.
    auto refuseCode = [this, &op, &r] {
        prompt_.show(QStringLiteral("Повтаряне"), QStringLiteral("Такъв код вече е въведен!"),
                     PromptIcon::Warning);
        r.field = OpField::Code;
        if (op.id > 0) {
            const std::optional<WorkOperation> stored = operation(op.id);
            r.storedCode = stored ? stored->code : QString();
        }
        return r;
    };
    if (codeTaken())
        return refuseCode();
    if (op.operation.isEmpty()) {
        prompt_.show(Prompt::messageCaption(), QStringLiteral("Въведете наименование на операцията!"),
                     PromptIcon::Error);
        r.field = OpField::Name;
        return r;
    }
    try {
        if (op.id == 0) {
            op.id = int(db_.insert(QStringLiteral("Operations"),
                                   {{QStringLiteral("Classification"), op.classification},
                                    {QStringLiteral("Code"), op.code},
                                    {QStringLiteral("Operation"), op.operation},
                                    {QStringLiteral("clientPrice"), op.clientPrice},
                                    {QStringLiteral("warrantyPrice"), op.warrantyPrice},
                                    {QStringLiteral("idMarka"), op.idMarka},
                                    {QStringLiteral("workerPrice"), op.workerPrice},
                                    {QStringLiteral("fromGarant"), op.fromGarant}}));
        } else {
            // An update writes the code, the name and the prices but leaves Classification and
            // idMarka as they are, so an operation changes its group only through fileOperations.
            db_.execute(QStringLiteral("update Operations set Code = ?, Operation = ?, clientPrice = ?, "
                                       "warrantyPrice = ?, workerPrice = ?, fromGarant = ? where id = ?"),
                        {op.code, op.operation, op.clientPrice, op.warrantyPrice, op.workerPrice,
                         op.fromGarant, op.id});
        }
    } catch (const data::DbError &e) {
        // Another computer gave the same code meanwhile.
        if (!e.isUniqueViolation())
            throw;
        return refuseCode();
    }
    r.saved = true;
    return r;
}

// True only when a row was updated, so an unknown id gives false without a message.
bool WorkOperations::setPrice(int id, OpPrice price, double value)
{
    requireRight(session_, Right::EditPriceLists);
    if (value < 0) {
        prompt_.warning(QStringLiteral("Не може да въвеждате отрицателни стойности!"));
        return false;
    }
    return db_.execute(QStringLiteral("update Operations set ") + opPriceColumn(price) +
                           QStringLiteral(" = ? where id = ?"),
                       {value, id}) > 0;
}

// Deletes every id in one transaction after a single confirmation, with No proposed as the default
// answer.
bool WorkOperations::deleteOperations(const QList<int> &ids)
{
    requireRight(session_, Right::EditPriceLists);
    if (ids.isEmpty())
        return false;
    if (prompt_.askProposing(
            QStringLiteral("Изтриване"),
            QStringLiteral("Ще изтриете всички селектирани редове, \nжелаете ли да продължите?"),
            PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    Transaction tx(db_);
    for (int id : ids)
        db_.execute(QStringLiteral("delete from Operations where id = ?"), {id});
    tx.commit();
    return true;
}

// The ids take the group's full path as their Classification. They also take the group's parent id
// as idMarka, which is -1 when the group is a root.
void WorkOperations::fileOperations(const QList<int> &ids, int groupId)
{
    requireRight(session_, Right::EditPriceLists);
    const QString path = pathOf(groupId);
    if (path.isEmpty() || ids.isEmpty())
        return;
    const QVariant parent = db_.scalar(QStringLiteral("select Parent from opTree where id = ?"), {groupId});
    Transaction tx(db_);
    for (int id : ids)
        db_.execute(QStringLiteral("update Operations set Classification = ?, idMarka = ? where id = ?"),
                    {path, parent.isNull() ? -1 : parent.toInt(), id});
    tx.commit();
}

// Surrounding spaces do not count toward the three characters. Matches come from the database in
// id order, and the stable sort by code, ignoring case, keeps rows with the same code in that
// order.
std::optional<OpSearchResult> WorkOperations::searchByCode(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 3) {
        prompt_.warning(QStringLiteral("Въведете поне 3 символа за търсене"));
        return std::nullopt;
    }
    OpSearchResult r;
    r.rows = read(db_.likeCondition(QStringLiteral("Code")), {data::likePattern(t)}, QStringLiteral("id"));
    std::stable_sort(r.rows.begin(), r.rows.end(), [](const WorkOperation &a, const WorkOperation &b) {
        return a.code.compare(b.code, Qt::CaseInsensitive) < 0;
    });
    // Focus goes to the first sorted row whose code starts with the typed text, minus one trailing
    // '*'. For "AB1*" that is the first code starting with "ab1" in any case. A leading '*' means
    // a match anywhere in the code, so focus stays on row 0.
    if (!t.startsWith(QLatin1Char('*'))) {
        QString start = t;
        if (start.endsWith(QLatin1Char('*')))
            start.chop(1);
        for (int i = 0; i < r.rows.size(); ++i) {
            if (startsWithText(r.rows[i].code, start)) {
                r.focus = i;
                break;
            }
        }
    }
    return r;
}

} // namespace morlenta::orders
