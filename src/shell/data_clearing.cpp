/*
 * Clears chosen groups of the shop's tables after archiving the database. kGroups gives each group
 * a caption and up to three steps, each naming a table and how it is emptied. needs() says which
 * groups a ticked group drags in. ClearSelection keeps the clerk's own ticks apart from those
 * forced ticks and rebuilds the forced ones on every change. clearData checks the restore right,
 * archives, then clears each ticked group in its own transaction, counting rows before each step
 * to feed the progress callbacks.
 */
#include "shell/data_clearing.h"

#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "maintenance/archive.h"

#include <QDateTime>
#include <QDir>

#include <span>

namespace morlenta::shell {

namespace {

// How a step empties its table: DeleteRows removes every row, ZeroStock sets amnt to 0 where it is
// not already 0, and KeepOneClerk deletes all clerks but one.
enum class Action { DeleteRows, ZeroStock, KeepOneClerk };

// Slots of Group::steps that a kGroups row leaves out keep these defaults, and their null label is
// where list() stops.
struct Step {
    const char *label = nullptr; // nullptr ends a group's steps
    const char *table = nullptr;
    Action action = Action::DeleteRows;
};

struct Group {
    const char *caption;
    Step steps[3];
    // The steps in use.
    std::span<const Step> list() const
    {
        size_t n = 0;
        // Counts the leading steps that have a label, at most three; the "Каса" group has one step
        // and yields a span of one.
        while (n < std::size(steps) && steps[n].label)
            ++n;
        return {steps, n};
    }
};

// clang-format off
const Group kGroups[kClearGroups] = {
    {"Видове резервни части и номенклатура", {
        {"Изтриване на видовете резервни части", "typeparts"},
        {"Изтриване на видовете резервни части", "parts"},
        {"Изтриване на видовете резервни части", "PartSN"}}},
    {"Наличност на резервни части", {
        {"Изтриване на наличността резервни части", "parts", Action::ZeroStock},
        {"Изтриване на наличността резервни части", "PartSN"}}},
    {"Артикули, марки и модели", {
        {"Изтриване на артикули и марки", "art"},
        {"Изтриване на артикули и марки", "marka"},
        {"Изтриване на артикули и марки", "models"}}},
    {"Справка доставки и плащания към доставчици", {
        {"Изтриване на справка доставки", "sprDost"},
        {"Изтриване на задължения и плащания към доставчици", "payments"}}},
    {"Справка продажби", {
        {"Изтриване на справка продажби", "sprSales"}}},
    {"Поръчки", {
        {"Изтриване на поръчки", "porychka"},
        {"Изтриване на поръчки", "PartsInPor"},
        {"Изтриване на поръчки", "Jobs_In_Por"}}},
    {"Клиенти", {
        {"Изтриване на клиенти", "clients"}}},
    {"Служители (без администратора)", {
        {"Изтриване на служители", "clerks", Action::KeepOneClerk}}},
    {"Разходи и видове разходи", {
        {"Изтриване на разходи", "expenses"},
        {"Изтриване на разходи", "typeexpenses"}}},
    {"Каса", {
        {"Изтриване на касата", "kasa"}}},
    {"Печалби", {
        {"Изтриване на печалби", "pech"}}},
    {"Валутни курсове", {
        {"Изтриване на валутни курсове", "valcourse"}}},
    {"Плащания и заплати на служителите", {
        {"Изтриване на плащания за служители", "paymClerks"},
        {"Изтриване на плащания за служители", "zaplati"}}},
    {"Допълнителни приходи и видове приходи", {
        {"Изтриване на допълнителни приходи", "prihodi"},
        {"Изтриване на допълнителни приходи", "typepr"}}},
    {"Справка за външни ремонти", {
        {"Изтриване на справка за външни ремонти", "externals"}}},
    {"Протоколи за замяна на IMEI", {
        {"Изтриване на протоколите за замяна на IMEI", "replaceSN"}}},
    {"Видове работни операции", {
        {"Изтриване на видовете работни операции", "opTree"},
        {"Изтриване на видовете работни операции", "Operations"}}},
    {"Видове повреди (Symptom codes)", {
        {"Изтриване на видовете повреди (Symptom codes)", "Sympt_Codes"}}},
    {"Заявки за посещения при клиенти", {
        {"Изтриване на заявките за посещения при клиенти", "homevisit"}}},
    {"Абонаментни договори и плащания по тях", {
        {"Изтриване на aбонаментните договори", "contracts"},
        {"Изтриване на плащания по aбонаментни договори", "paycontracts"}}},
};
// clang-format on

// Which groups a ticked group takes with it.
QList<int> needs(int group)
{
    switch (group) {
    // Indices into kGroups. Ticking group 0 ticks and locks groups 1, 3, 4, 5 and 13, and groups 2
    // and 6 both lock 5. No index returned here has needs of its own, so one pass in applyLocks
    // finds every forced group.
    case 0: return {1, 3, 4, 5, 13};
    case 2:
    case 6: return {5};
    case 7: return {5, 12};
    default: return {};
    }
}

// Counts the rows a step will touch: only rows with a non-zero amnt for ZeroStock, the whole table
// for the other actions. Table names come only from kGroups.
qint64 rowsOf(data::Database &db, const Step &s)
{
    const QString table = QLatin1String(s.table);
    if (s.action == Action::ZeroStock)
        return db.scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where amnt <> 0"))
            .toLongLong();
    return db.scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

void runStep(data::Database &db, const Step &s)
{
    const QString table = QLatin1String(s.table);
    switch (s.action) {
    case Action::DeleteRows: db.execute(QStringLiteral("delete from ") + table); break;
    case Action::ZeroStock:
        db.execute(QStringLiteral("update ") + table + QStringLiteral(" set amnt = 0 where amnt <> 0"));
        break;
    case Action::KeepOneClerk: {
        // The administrator stays; a file without him keeps its first clerk, so someone can log in.
        const QVariant admin = db.scalar(QStringLiteral("select id from clerks where id = 1"));
        const QVariant keep =
            admin.isNull() ? db.scalar(QStringLiteral("select min(id) from clerks")) : admin;
        // An empty clerks table gives a null min(id), and then nothing is deleted. Otherwise every
        // clerk but the bound id goes.
        if (!keep.isNull())
            db.execute(QStringLiteral("delete from clerks where id <> ?"), {keep});
        break;
    }
    }
}

} // namespace

QString clearGroupCaption(int group)
{
    // A group out of range gives an empty caption instead of reading past kGroups.
    return group >= 0 && group < kClearGroups ? QString::fromUtf8(kGroups[group].caption) : QString();
}

void ClearSelection::set(int group, bool ticked)
{
    if (group < 0 || group >= kClearGroups)
        return;
    // Only the clerk's own tick is stored here. A group locked by another group still reads as
    // ticked even when this sets it false.
    own_[size_t(group)] = ticked;
    applyLocks();
}

void ClearSelection::setAll(bool ticked)
{
    own_.fill(ticked);
    applyLocks();
}

void ClearSelection::applyLocks()
{
    // Rebuilt from scratch each time, so unticking the last group that needed a forced one
    // releases it. For example, tick 0 and 7, then untick 0: only 5 and 12 stay locked.
    locked_.fill(false);
    for (int g = 0; g < kClearGroups; ++g)
        if (own_[size_t(g)])
            for (int n : needs(g))
                locked_[size_t(n)] = true;
}

bool ClearSelection::ticked(int group) const
{
    // True when the clerk ticked the group or a ticked group needs it.
    return group >= 0 && group < kClearGroups && (own_[size_t(group)] || locked_[size_t(group)]);
}

bool ClearSelection::locked(int group) const
{
    return group >= 0 && group < kClearGroups && locked_[size_t(group)];
}

bool ClearSelection::any() const
{
    for (int g = 0; g < kClearGroups; ++g)
        if (ticked(g))
            return true;
    return false;
}

QList<int> ClearSelection::tickedGroups() const
{
    QList<int> out;
    for (int g = 0; g < kClearGroups; ++g)
        if (ticked(g))
            out << g;
    return out;
}

QString clearCaption()
{
    return QStringLiteral("Изтриване на данни");
}

QString clearQuestion(const QString &archivePath)
{
    return QStringLiteral("ВНИМАНИЕ! Наистина ли желаете да изтриете данните?\n\nПреди изтриването "
                          "програмата ще направи архив на базата данни в\n") +
           QDir::toNativeSeparators(archivePath);
}

QString clearArchiveName(const QDateTime &now)
{
    return QStringLiteral("Преди изтриване ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
           maintenance::archiveExtension();
}

ClearOutcome clearData(const Session &session, const ClearSelection &selection, const QString &archivePath,
                       const QString &templatesFolder, const ClearProgress &progress)
{
    ClearOutcome out;
    // Checked before anything else, so a refused clerk causes neither an archive nor a change.
    if (!session.hasRight(Right::Restore)) {
        out.message = rightRefusedText();
        return out;
    }
    data::Database &db = *session.db;
    const QList<int> groups = selection.tickedGroups();
    // With nothing ticked, no archive is made and the call still counts as a success.
    if (groups.isEmpty()) {
        out.ok = true;
        return out;
    }
    auto label = [&](const QString &text) {
        if (progress.label)
            progress.label(text);
    };

    label(QStringLiteral("Архивиране на базата данни ..."));
    // A non-empty message means the archive failed. Returning with archived false means no table
    // was touched.
    out.message = maintenance::archiveBeforeChange(db, templatesFolder, archivePath,
                                                   QStringLiteral("Данните не са изтрити."));
    if (!out.message.isEmpty())
        return out;
    out.archived = true;

    for (int g : groups) {
        const Group &group = kGroups[g];
        // Set before the transaction so that a failure while rows are still being counted names a
        // step in the message.
        QString current = QString::fromUtf8(group.steps[0].label);
        try {
            // Each group commits on its own. A DbError leaves tx uncommitted, while the groups
            // committed before it stay cleared.
            data::Transaction tx(db);
            qint64 total = 0;
            // The total is summed before any step runs, so the rows callback gets a fixed
            // denominator: steps of 120 and 30 rows give a total of 150.
            for (const Step &s : group.list())
                total += rowsOf(db, s);
            qint64 done = 0;
            if (progress.rows)
                progress.rows(0, total);
            for (const Step &s : group.list()) {
                current = QString::fromUtf8(s.label);
                label(current);
                // Counted again just before the step, inside the same transaction, so done adds
                // what the table holds after the group's earlier steps.
                const qint64 n = rowsOf(db, s);
                runStep(db, s);
                done += n;
                if (progress.rows)
                    progress.rows(done, total);
            }
            tx.commit();
        } catch (const data::DbError &e) {
            out.message = QStringLiteral("Изтриването на данните е прекъснато при \"") + current +
                          QStringLiteral("\":\n") + e.message() +
                          QStringLiteral("\n\nДанните от тази група и от следващите не са променени.");
            // The tally is added only when some groups were already committed, for example "
            // Изтрити са 2 от 5 групи." when the third of five fails.
            if (out.groupsCleared > 0)
                out.message +=
                    QStringLiteral(" Изтрити са %1 от %2 групи.").arg(out.groupsCleared).arg(groups.size());
            out.message +=
                QStringLiteral("\nАрхивът отпреди изтриването е в\n") + QDir::toNativeSeparators(archivePath);
            return out;
        }
        // Incremented only after the commit, so it counts groups whose changes are kept.
        ++out.groupsCleared;
    }
    out.ok = true;
    return out;
}

} // namespace morlenta::shell
