#pragma once

// The delivery report: rows of the delivery log by period, article text or
// part type, and supplier, with the supplier's and the article's names.

#include "stock/parts_catalogue.h"

#include <QDate>
#include <QString>

namespace morlenta::stock {

enum class ReportField { Part, PartNo, Catalogs, Type };

struct DeliveryReportCriteria {
    QDate from, to; // null: open
    QString text;   // the user's "*" is the wildcard; fewer than 3 characters search nothing
    ReportField field = ReportField::Part;
    qint64 supplierId = 0; // 0: every supplier
};

// The statement of the report (one row per log row, with Dost, Part, ParNum,
// Opis, barcode, Type, Marka and Suma = Price x amnt).
Statement deliveryReportStatement(const data::Database &db, const DeliveryReportCriteria &criteria);

// A search text too short to search by.
bool searchTooShort(const QString &text);
QString searchTooShortText(); // "Въведете поне 3 символа за търсене!"

// The period shown when the window opens: this month so far, or the whole of
// last month on the first day of a month.
QDate defaultReportStart(const QDate &today);
// The date rules of the two boxes; `fromChanged` tells which one moved.
void correctReportPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today);

} // namespace morlenta::stock
