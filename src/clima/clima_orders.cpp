/*
 * Validates and saves air-conditioner job orders. checkClima trims the form input and reports the
 * first missing field. saveClima then writes a porychka row inside one transaction. For a mounting
 * it also writes a homevisit row for the job day and one row per ticked maintenance day. For a
 * maintenance it instead claims the existing visit by writing the order number into its field1.
 * maintenanceDays and jobDayFrom compute the dates the form shows and saves, and the monArt
 * helpers keep the mounting article list, copying new articles into the general art table as well.
 */
#include "clima/clima_orders.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QVariant>

#include <algorithm>

namespace morlenta::clima {

QString kindText(ClimaKind kind)
{
    return kind == ClimaKind::Mounting ? QStringLiteral("Монтаж") : QStringLiteral("Профилактика");
}

// Each step adds `months` to the previous result rather than to jobDay, so a day cut to a month's
// end stays cut: a 31st that became the 28th stays the 28th in every later date. The count is
// fixed at four, and `months` is not checked, so zero gives four copies of jobDay.
QList<QDate> maintenanceDays(const QDate &jobDay, int months)
{
    QList<QDate> out;
    QDate d = jobDay;
    for (int i = 0; i < 4; ++i) {
        d = d.addMonths(months); // Qt keeps the day or takes the month's last
        out.append(d);
    }
    return out;
}

QDate jobDayFrom(const QDate &typed, const QDate &today)
{
    // An invalid typed day, as from an empty box, and any day before today both give today; a day
    // after today is kept as typed.
    return !typed.isValid() || typed < today ? today : typed;
}

// Trimming happens in place, so the caller gets the trimmed texts back in `in` and can show them
// in the form even when a problem is reported.
std::optional<ClimaProblem> checkClima(ClimaInput &in)
{
    for (QString *s :
         {&in.clientName, &in.clientAddress, &in.clientPhones, &in.serial, &in.article, &in.brand, &in.model})
        *s = s->trimmed();
    struct Check {
        bool missing;
        ClimaField field;
        const char *message;
    };
    // The table order is the order of precedence: with both the name and the serial empty, only
    // the name is reported. The dates check applies to mountings only and fails on any invalid
    // date in the list; an empty list passes.
    const Check checks[] = {
        {in.clientName.isEmpty(), ClimaField::ClientName, "Трябва да въведете имената на клиента!"},
        {in.clientAddress.isEmpty(), ClimaField::Address, "Трябва да въведете адреса на клиента!"},
        {in.clientPhones.isEmpty(), ClimaField::Phone, "Трябва да въведете телефон на клиента!"},
        {in.article.isEmpty(), ClimaField::Article, "Трябва да въведете вида на уреда за монтаж!"},
        {in.brand.isEmpty(), ClimaField::Brand, "Трябва да въведете марка!"},
        {in.model.isEmpty(), ClimaField::Model, "Трябва да въведете модела!"},
        {in.serial.isEmpty(), ClimaField::Serial, "Трябва да въведете серийния номер!"},
        {in.kind == ClimaKind::Mounting && std::any_of(in.maintenance.begin(), in.maintenance.end(),
                                                       [](const QDate &d) { return !d.isValid(); }),
         ClimaField::MaintenanceDays, "Грешка в датите за профилактика!"},
    };
    for (const Check &c : checks)
        if (c.missing)
            return ClimaProblem{c.field, QString::fromUtf8(c.message)};
    return std::nullopt;
}

QString visitNote(ClimaKind kind, const QString &article)
{
    return kindText(kind) + QStringLiteral(" на ") + article;
}

// Runs the whole write in one transaction; a maintenance visit already claimed elsewhere yields a
// refusal and number 0 instead of an exception.
ClimaSaved saveClima(const Session &session, const ClimaInput &in, const QDate &today)
{
    // The right is checked before any database work starts.
    requireRight(session, Right::MountingOrder);
    data::Database &db = *session.db;
    ClimaSaved saved;
    data::inTransaction(db, [&] {
        // Reset on entry to the body, so the result reflects only what this run of the body did.
        saved = ClimaSaved{};
        const qint64 next = db.nextNumber(QStringLiteral("porychka"), QStringLiteral("idPor"));
        // The proposed number is kept only when it is positive and not yet used in porychka;
        // otherwise the number from nextNumber is taken. For example, a proposed 120 that another
        // computer saved meanwhile gives that next number instead.
        saved.number =
            in.number > 0 &&
                    db.scalar(QStringLiteral("select idPor from porychka where idPor = ?"), {in.number})
                        .isNull()
                ? in.number
                : next;
        const QString number = QString::number(saved.number);
        if (in.kind == ClimaKind::Maintenance) {
            // The visit may have been taken as an order on another computer meanwhile.
            const int n = db.execute(
                QStringLiteral("update homevisit set field1 = ?, idClerk = ?, AMPM = ? where id = ? "
                               "and (field1 is null or field1 = '') and (visited = ? or visited "
                               "is null)"),
                {number, in.clerkId, in.partOfDay, in.visitId, false});
            // Zero rows means the visit already has an order in field1, was already visited, or
            // was deleted.
            if (n != 1) {
                saved.refusal = QStringLiteral("Тази профилактика вече е приета като поръчка или е изтрита!");
                return; // nothing written yet: the transaction commits empty
            }
        }
        // PorDate is the intake day, while endDate and TimeVisit carry the planned job day
        // together with the part of day.
        db.insert(
            QStringLiteral("porychka"),
            {
                {QStringLiteral("idPor"), saved.number},
                {QStringLiteral("PorDate"), today},
                {QStringLiteral("art"), in.article},
                {QStringLiteral("marka"), in.brand},
                {QStringLiteral("model"), in.model},
                {QStringLiteral("serial"), in.serial},
                {QStringLiteral("ready"), false},
                {QStringLiteral("payed"), false},
                {QStringLiteral("idclerk"), in.clerkId},
                {QStringLiteral("por_note"), QString()},
                {QStringLiteral("clientnames"), in.clientName},
                {QStringLiteral("clientadres"), in.clientAddress},
                {QStringLiteral("clientphones"), in.clientPhones},
                {QStringLiteral("typeWarr"), 0},
                {QStringLiteral("endDate"), in.jobDay},
                {QStringLiteral("codeGet"),
                 QString::fromLatin1(in.kind == ClimaKind::Mounting ? kOrderMounting : kOrderMaintenance)},
                {QStringLiteral("porState"), int(StateRegistered)},
                {QStringLiteral("TimeVisit"), dateText(in.jobDay) + QStringLiteral(", ") + in.partOfDay},
                {QStringLiteral("warName"), QString()},
            });
        // A maintenance order ends here, because its visit row already exists and now names the
        // order.
        if (in.kind != ClimaKind::Mounting)
            return;
        // The job visit names the order in field1, which makes visitKind treat it as an order
        // visit.
        db.insert(QStringLiteral("homevisit"), {
                                                   {QStringLiteral("DateVisit"), in.jobDay},
                                                   {QStringLiteral("Notes"), visitNote(in.kind, in.article)},
                                                   {QStringLiteral("ClientName"), in.clientName},
                                                   {QStringLiteral("ClientAdres"), in.clientAddress},
                                                   {QStringLiteral("visited"), false},
                                                   {QStringLiteral("idContract"), 0},
                                                   {QStringLiteral("idClerk"), in.clerkId},
                                                   {QStringLiteral("field1"), number},
                                                   {QStringLiteral("AMPM"), in.partOfDay},
                                               });
        // Maintenance visits name the mounting order in field2 and leave field1 empty, so they
        // count as maintenance visits until saveClima later claims one of them.
        for (const QDate &day : in.maintenance)
            db.insert(QStringLiteral("homevisit"),
                      {
                          {QStringLiteral("DateVisit"), day},
                          {QStringLiteral("Notes"), visitNote(ClimaKind::Maintenance, in.article)},
                          {QStringLiteral("ClientName"), in.clientName},
                          {QStringLiteral("ClientAdres"), in.clientAddress},
                          {QStringLiteral("visited"), false},
                          {QStringLiteral("idContract"), 0},
                          {QStringLiteral("field2"), number},
                      });
    });
    // The number is cleared after the transaction, so a refused save never returns a number that
    // may belong to another order.
    if (!saved.refusal.isEmpty())
        saved.number = 0;
    return saved;
}

QStringList mountingArticles(data::Database &db)
{
    QStringList out;
    // Ordered by id, so articles keep the order in which they were added.
    for (const QVariantList &r : db.rows(QStringLiteral("select Art from monArt order by id")))
        out << r[0].toString();
    return out;
}

bool hasMountingArticle(data::Database &db, const QString &article)
{
    return !db.scalar(QStringLiteral("select id from monArt where Art = ?"), {article}).isNull();
}

void addMountingArticle(const Session &session, const QString &article)
{
    requireRight(session, Right::MountingOrder);
    data::Database &db = *session.db;
    // Each insert runs only when its article is missing, so calling this again for a known article
    // writes nothing.
    data::Transaction tx(db);
    if (!hasMountingArticle(db, article))
        db.insert(QStringLiteral("monArt"), {{QStringLiteral("Art"), article}});
    if (db.scalar(QStringLiteral("select idArt from art where Art = ?"), {article}).isNull())
        db.insert(QStringLiteral("art"), {{QStringLiteral("Art"), article}});
    tx.commit();
}

} // namespace morlenta::clima
