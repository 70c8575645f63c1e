#pragma once

// The sales report: rows of the sales log by period, article text, part type,
// sold serial number, client firm or goods-receipt number, with the article's,
// its type's, its brand's and the firm's names.

#include "stock/parts_catalogue.h"

#include <QDate>
#include <QString>

namespace morlenta::data {
class Database;
}

namespace morlenta::sales {

enum class SalesField { Part, PartNo, Catalogs, Notes, Type };

struct SalesReportCriteria {
    QDate from, to; // null: open
    QString text;   // the user's "*" is the wildcard; fewer than 3 characters search nothing
    SalesField field = SalesField::Part;
    qint64 clientId = 0;  // 0: every sale
    qint64 receiptNo = 0; // above 0: that receipt's rows, whatever else is chosen
};

// One row per log row: id, idPart, Data, Type, Part, PartNo, Opis, Marka, amnt,
// Price, suma (= Price x amnt), idVal, notes, Client, RazpNo, idClient.
stock::Statement salesReportStatement(const data::Database &db, const SalesReportCriteria &criteria);

// The receipt number typed in the report's box (digits only); 0 when empty or not a number.
qint64 receiptNumber(const QString &typed);

} // namespace morlenta::sales
