/*
 * Loads an order for correction, decides which of its parts may change, checks the corrected input
 * and writes it. loadOrderEdit also finds the order's visit in homevisit by the order number
 * stored as text in field1. saveOrderEdit uses the same lookup to move that visit to the new date.
 * The save runs in one transaction and writes only while the order is not completed.
 */
#include "orders/order_edit.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

namespace morlenta::orders {

namespace {

// The order's visit: the first homevisit row filed under its number.
QVariantList visitRow(data::Database &db, qint64 idPor)
{
    return db.firstRow(
        QStringLiteral("select id, DateVisit, AMPM from homevisit where field1 = ? order by id"),
        {QString::number(idPor)});
}

} // namespace

std::optional<OrderEdit> loadOrderEdit(data::Database &db, qint64 idPor)
{
    const QVariantList r =
        db.firstRow(QStringLiteral("select Marka, Model, Serial, TypeWarr, WarName, codeGet, "
                                   "ready from porychka where idPor = ?"),
                    {idPor});
    if (r.isEmpty())
        return std::nullopt;
    OrderEdit o;
    o.idPor = idPor;
    o.brand = r[0].toString();
    o.model = r[1].toString();
    o.serial = r[2].toString();
    o.warrantyBasis = r[3].toInt();
    o.warrantor = r[4].toString();
    // codeGet is trimmed so the kind comparisons in editableParts match padded values.
    o.kind = r[5].toString().trimmed();
    o.ready = r[6].toBool();
    const QVariantList v = visitRow(db, idPor);
    if (!v.isEmpty()) {
        o.hasVisit = true;
        o.visitId = v[0].toLongLong();
        o.visitDate = v[1].toDate();
        o.partOfDay = v[2].toString();
    }
    return o;
}

EditableParts editableParts(const OrderEdit &order)
{
    EditableParts p;
    p.visit = order.hasVisit;
    // Maintenance closes both the device and the warranty, and mounting closes only the warranty;
    // any other kind keeps both open. The visit part depends only on whether a visit row exists.
    if (order.kind == QLatin1String(kOrderMaintenance)) {
        p.device = false;
        p.warranty = false;
    } else if (order.kind == QLatin1String(kOrderMounting)) {
        p.warranty = false;
    }
    return p;
}

std::optional<EditField> checkOrderEdit(OrderEditInput &in)
{
    in.brand = in.brand.trimmed();
    in.model = in.model.trimmed();
    in.serial = in.serial.trimmed();
    in.warrantor = in.warrantor.trimmed();
    in.partOfDay = in.partOfDay.trimmed();
    // Fields are checked in window order and the first empty one is returned: a missing model
    // together with a missing warrantor gives Model.
    if (in.deviceEnabled) {
        if (in.brand.isEmpty())
            return EditField::Brand;
        if (in.model.isEmpty())
            return EditField::Model;
        if (in.serial.isEmpty())
            return EditField::Serial;
    }
    if (in.warrantorEnabled && in.warrantor.isEmpty())
        return EditField::Warrantor;
    if (in.dateEnabled && !in.visitDate.isValid())
        return EditField::Date;
    return std::nullopt;
}

QString editedTimeVisit(const QDate &date, const QString &partOfDay)
{
    return dateText(date) + QStringLiteral(", ") + partOfDay;
}

QString orderAlreadyCompletedText(qint64 idPor)
{
    return QStringLiteral("Поръчка  №%1 вече е отчетена!").arg(idPor);
}

EditResult saveOrderEdit(const Session &session, qint64 idPor, const OrderEditInput &in)
{
    if (!session.hasRight(Right::EditOrder))
        return EditResult::NotAllowed;
    data::Database &db = *session.db;
    data::Transaction t(db);
    const QVariantList order =
        db.firstRow(QStringLiteral("select ready from porychka where idPor = ?"), {idPor});
    // A missing row returns Missing and a ready one returns AlreadyCompleted.
    if (order.isEmpty() || order[0].toBool()) {
        // Nothing written: a larger action this one joins may go on.
        t.commit();
        return order.isEmpty() ? EditResult::Missing : EditResult::AlreadyCompleted;
    }
    // TypeWarr is always written. Each enabled group appends its columns and its parameters in the
    // same order, which keeps placeholders and values aligned; with every group off, only TypeWarr
    // is set.
    QString sql = QStringLiteral("update porychka set TypeWarr = ?");
    QVariantList params{in.warrantyBasis};
    if (in.deviceEnabled) {
        sql += QStringLiteral(", Marka = ?, Model = ?, Serial = ?");
        params << in.brand << in.model << in.serial;
    }
    if (in.warrantorEnabled) {
        sql += QStringLiteral(", WarName = ?");
        params << in.warrantor;
    }
    if (in.dateEnabled) {
        sql += QStringLiteral(", TimeVisit = ?");
        params << editedTimeVisit(in.visitDate, in.partOfDay);
    }
    // Only while not completed: a completion from another computer that the
    // read above could not see yet has made this wait, and wins.
    sql += QStringLiteral(" where idPor = ? and (ready = ? or ready is null)");
    params << idPor << false;
    // Zero rows means the order was completed, or removed, between the read and this update. It is
    // reported as AlreadyCompleted.
    if (db.execute(sql, params) == 0) {
        t.commit(); // nothing written
        return EditResult::AlreadyCompleted;
    }
    // An order without a visit row gets only the new TimeVisit text; nothing is inserted into
    // homevisit.
    if (in.dateEnabled) {
        const QVariantList v = visitRow(db, idPor);
        if (!v.isEmpty())
            db.execute(QStringLiteral("update homevisit set DateVisit = ?, AMPM = ? where id = ?"),
                       {in.visitDate, in.partOfDay, v[0]});
    }
    t.commit();
    return EditResult::Saved;
}

} // namespace morlenta::orders
