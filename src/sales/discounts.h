#pragma once

// The discount table (discounts): per part brand and part type, the
// supplier's discount on deliveries (discDlvr) and the discount on sales
// (discSale), both percentages. A pair without a row means 0 %.

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace morlenta {
struct Session;
}
namespace morlenta::data {
class Database;
}

namespace morlenta::sales {

struct DiscountRow {
    qint64 id = 0; // 0 for a row not stored yet
    qint64 idMarka = 0;
    qint64 idType = 0;
    double discDlvr = 0;
    double discSale = 0;
};

// The percentages of the first row for the brand and type; nothing when there is none.
std::optional<double> deliveryDiscount(data::Database &db, qint64 idMarka, qint64 idType);
std::optional<double> saleDiscount(data::Database &db, qint64 idMarka, qint64 idType);

// Every row in the order it was entered.
std::vector<DiscountRow> loadDiscounts(data::Database &db);

// A percentage as typed: "12", "12.5", "12,5"; nothing for anything else
// (a sign, an exponent, "inf", letters).
std::optional<double> parsePercent(const QString &text);

class DiscountTable {
public:
    explicit DiscountTable(Session &session) : session_(session) {}

    // Checks the row and writes it (a new one when its id is 0); returns its id.
    // A refused row is told to the clerk and nothing is written.
    std::optional<qint64> save(const DiscountRow &row);
    // Asks, then deletes the row; false when declined.
    bool remove(qint64 id, const QString &description);

    QList<std::pair<qint64, QString>> brands();
    QList<std::pair<qint64, QString>> types();

    static QString brandText();
    static QString typeText();
    static QString percentText();
    static QString duplicateText();
    static QString deleteText(const QString &description);

private:
    Session &session_;
};

} // namespace morlenta::sales
