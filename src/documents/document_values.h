#pragma once

// The values of the five documents, each in its replacement order, from a
// plain source: a window's inputs or an order with its rows.

#include "common/money.h"
#include "documents/placeholders.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

namespace morlenta {
class Preferences;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::documents {

// The money of a document given to a consumer: the currency its amounts are
// in, and the shop's preferences and the day that decide whether an amount in
// euro also shows its leva (dual display). The default is leva, as ever.
struct DocumentMoney {
    Currency currency = CurLeva;
    const Preferences *prefs = nullptr;
    QDate day;
    // "%8.2f" and the label: "   51.13 EUR (100.00 лв.)" while dual display is on.
    QString text(double amount) const;
    // A blank to fill in by hand: the dots and the label(s).
    QString blank(const QString &dots) const;
};

struct ShopData {
    QString serviceName, serviceAddress, servicePhones;
    QString firmName, firmAddress;
};
ShopData loadShopData(data::Database &db);

struct PartLine {
    QString maker, type, part;
    int amnt = 0;
    double priceLV = 0;
};
struct OperationLine {
    QString trud;
    double pr1 = 0;
};
struct VisitRow {
    QString notes;
    QDate dateVisit;
    bool visited = false;
};

// One order row with what hangs on it; missing values stay null.
struct OrderData {
    int idPor = 0;
    QVariant porDate, art, marka, model, serial, fiscal, defect, aks;
    QVariant clientNames, clientAdres, clientPhones;
    QVariant typeWarr, warName, porState, timeVisit;
    QVariant taksa, transport, sumAll, sumParts, sumTrud;
    QVariant payed, payDate;
    QString clerk; // the technician's name
    QList<PartLine> parts;
    QList<OperationLine> operations;
    QList<VisitRow> visits;            // homevisit rows with field1 = the order number
    QList<VisitRow> maintenanceVisits; // homevisit rows with field2 = the order number
};
// Empty (idPor 0) when there is no such order.
OrderData loadOrderData(data::Database &db, int idPor);

// The money of an order's card given on `today`: a paid order's amounts are
// in the own currency of its payment day, an open one's in today's (the
// changeover converts the prices of open orders).
DocumentMoney orderDocumentMoney(data::Database &db, const OrderData &order, const Preferences *prefs,
                                 const QDate &today);
// A document of `day` in the own currency of that day.
DocumentMoney documentMoney(data::Database &db, const Preferences *prefs, const QDate &day);

// The intake window's inputs for the service card.
struct ServiceCardInput {
    int number = 0;
    QString article, brand, model, serial, fiscal, defect, accessories;
    QString clientName, clientAddress, clientPhones;
    QString dateText; // today's date as the window shows it
    int warrantyBasis = 0;
    QString warrantor;
    QString placeText; // the place choice's text
    int placeIndex = 0;
    QDate visitDate;
    QString partOfDay;
    QString moreInfo;
};

struct ProtocolInput {
    int protocolNumber = 0;
    QString dateText;
    QString brand, model, clientName, clientAddress, serial, fiscal, taxAdmin;
    QDate today;
    QTime now;
};

struct ConditionerInput {
    int number = 0;
    QString clientName, clientAddress, clientPhones;
    QString dateText, visitDateText, partOfDay;
    QString article, brand, model, serial;
    QString kindOfWork;
    QStringList maintenanceDates; // the enabled date boxes, in order; empty when the first is hidden
    QString worker, moreInfo;
};

// The double-width codes around the service name on a dot-matrix printer.
QString doubleWidth(const QString &name);

Placeholders serviceCardValues(const ServiceCardInput &in, const ShopData &shop, bool matrix);
Placeholders serviceCardValues(const OrderData &order, const ShopData &shop, bool matrix);
// A template that writes the lev's label after the amount gets the amount with
// its own label instead.
Placeholders readyCardValues(const OrderData &order, const ShopData &shop, bool prices,
                             const DocumentMoney &money = {});
Placeholders protocolValues(const ProtocolInput &in, const ShopData &shop);
Placeholders conditionerValues(const ConditionerInput &in, const ShopData &shop, bool matrix,
                               const DocumentMoney &money = {});
Placeholders conditionerValues(const OrderData &order, const ShopData &shop, bool matrix,
                               const DocumentMoney &money = {});
// The air-conditioner card's price, a blank filled in by hand, labelled with
// the currency of `money` (also its leva while the dual display lasts).
void setConditionerPrice(Placeholders &values, const DocumentMoney &money);
Placeholders changeSnValues(const OrderData &order, const ShopData &shop, const QString &newSn, bool matrix);

// The ready card's lists: 64 + "%4d" + " бр." (+ price) and 72 (+ price), each ending in CR LF.
QString partsLines(const QList<PartLine> &parts, bool prices);
QString operationLines(const QList<OperationLine> &operations, bool prices);
// "%discount%": empty when the total is the sum of its parts.
QString discountText(const OrderData &order, const DocumentMoney &money = {});
// "%type%" of the ready card.
QString readyCardStateText(const QVariant &porState);
// "%warranty%" of the cards.
QString cardWarrantyText(const QVariant &typeWarr, const QVariant &warName);

} // namespace morlenta::documents
