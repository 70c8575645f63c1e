/*
 * Tests the closing of supplier deliveries and the work around it. This covers stock averaging,
 * supplier accounts and till rows per currency, serial intake, line validation, default prices and
 * discounts, and supplier records and their warranty orders. It also covers returns to a supplier,
 * the delivery report, and posting after a currency changeover. Each test starts from one supplier
 * and two articles of one type and brand: a display with 2 pieces at 10.00 in currency 1 and a
 * phone with none. Every close passes explicit day rates or empty ones. Results are read back from
 * the parts, sprDost, PartSN, payments and kasa tables. The refusal tests require that no row of a
 * refused or failed delivery remains.
 */
#include "stock/delivery.h"

#include "common/prompt.h"
#include "finance/rates.h"
#include "stock/delivery_report.h"
#include "stock/stock_fixture.h"
#include "stock/supplier_return.h"
#include "stock/suppliers.h"
#include "support/db_fixture.h"
#include "support/every_right.h"
#include "support/fake_prompt.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>
#include <thread>

using namespace morlenta;
using namespace morlenta::stock;
using morlenta::test::count;
using morlenta::test::DbTest;
using morlenta::test::everyRight;
using morlenta::test::FakePrompt;

namespace {

class DeliveryTest : public DbTest {
protected:
    // The display's price is set directly so that averages have a known start of 2 pieces at 10.00
    // in currency 1. The rates give 1.8 per dollar, as the worked prices below use (10 USD is
    // 18.00 leva).
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        type = test::addType(db(), QStringLiteral("Дисплей"));
        brand = test::addBrand(db(), QStringLiteral("Samsung"));
        display = test::addPart(db(), QStringLiteral("Дисплей A50"), type, brand, {}, 2);
        db().execute(QStringLiteral("update parts set inPrice = 10, ipVal = 1 where id = ?"), {display});
        phone = test::addPart(db(), QStringLiteral("Телефон A15"), type, brand);
        Supplier s{0, QStringLiteral("Мобиленд ООД"), {}, false};
        ASSERT_EQ(saveSupplier(test::everyRight(db()), prompt, s, false), SupplierSave::Saved);
        supplier = s.id;
        rates = {QDate(2026, 12, 10), 1.8, 1.95583};
    }
    // Builds a line with the order price at twice and the sale price at two and a half times the
    // purchase price. Both prices use the same currency, so each valid case passes the price
    // checks unless a test changes them.
    DeliveryLine line(qint64 part, int count, double in, int currency = 1)
    {
        DeliveryLine l;
        l.partId = part;
        l.count = count;
        l.inPrice = in;
        l.ipId = currency;
        l.outPrice = in * 2;
        l.salePrice = in * 2.5;
        l.opId = currency;
        return l;
    }
    // The delivery is dated on one day and closed at a moment on the next, with milliseconds.
    // Tests use this to tell the delivery day from the closing day and to check that stored times
    // drop the fraction.
    DeliveryClose close(bool paidNow)
    {
        return {supplier, QDate(2026, 12, 10), paidNow, 1,
                QDateTime(QDate(2026, 12, 11), QTime(10, 30, 15, 250))};
    }
    // Flattens the supplier account into "Suma idVal Notes|" entries in insertion order, so one
    // string compares all rows.
    QString accountRows()
    {
        QString out;
        QSqlQuery q = db().exec(QStringLiteral("select Suma, idVal, Notes from payments order by id"));
        while (q.next())
            out += QStringLiteral("%1 %2 %3|")
                       .arg(q.value(0).toDouble())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toString());
        return out;
    }
    FakePrompt prompt;
    qint64 type = 0, brand = 0, display = 0, phone = 0, supplier = 0;
    finance::DayRates rates;
};

} // namespace

TEST_P(DeliveryTest, StockRisesAtTheAveragePriceAndTheSupplierIsOwedPerCurrency)
{
    // 2 on stock at 10.00 and 3 received at 15.00: 5 at 13.00. The phone has no stock:
    // its price is the delivery's, in dollars.
    const CloseResult r = closeDelivery(everyRight(db()), close(false),
                                        {line(display, 3, 15), line(phone, 2, 100.5, 2)}, rates);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.caption, QStringLiteral("Доставка от Мобиленд ООД на 10.12.2026"));
    QSqlQuery q =
        db().exec(QStringLiteral("select amnt, inPrice, ipVal, outPrice, opVal from parts where id in "
                                 "(?, ?) order by id"),
                  {display, phone});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 13.0);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 30.0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 100.5);
    EXPECT_EQ(q.value(2).toInt(), 2);
    // One sprDost row per delivered line, dated with the delivery's day.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost where idDost = ? and Data = ?"),
                    {supplier, QDate(2026, 12, 10)}),
              2);
    // Owed: one row per currency, none in the till.
    EXPECT_EQ(accountRows(), QStringLiteral("45 1 Доставка от 11.12.2026|201 2 Доставка от 11.12.2026|"));
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from kasa")), 0);
}

TEST_P(DeliveryTest, PaidAtOnceGoesOutOfTheTillAndThroughTheAccount)
{
    // When paid at once, each currency gets a payment row (negative) before its debt row
    // (positive), so the supplier's balance per currency nets to zero.
    ASSERT_TRUE(
        closeDelivery(everyRight(db()), close(true), {line(display, 3, 15), line(phone, 1, 20, 3)}, rates)
            .ok());
    EXPECT_EQ(accountRows(),
              QStringLiteral("-45 1 Плащане доставка от 11.12.2026|45 1 Доставка от 11.12.2026|"
                             "-20 3 Плащане доставка от 11.12.2026|20 3 Доставка от 11.12.2026|"));
    QSqlQuery q = db().exec(QStringLiteral("select Suma, idVal, Notes, UserID from kasa order by id"));
    QStringList till;
    while (q.next())
        till << QStringLiteral("%1 %2 %3 %4")
                    .arg(q.value(0).toDouble())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toString())
                    .arg(q.value(3).toInt());
    // The till takes one negative row per currency with the delivery's caption and the user id
    // from the close.
    EXPECT_EQ(till, (QStringList{QStringLiteral("-45 1 Доставка от Мобиленд ООД на 10.12.2026 1"),
                                 QStringLiteral("-20 3 Доставка от Мобиленд ООД на 10.12.2026 1")}));
    // Account rows keep whole seconds, as the till.
    for (const char *table : {"payments", "kasa"}) {
        SCOPED_TRACE(table);
        QSqlQuery t = db().exec(QStringLiteral("select Chas from ") + QLatin1String(table));
        while (t.next())
            EXPECT_EQ(t.value(0).toTime(), QTime(10, 30, 15));
    }
}

TEST_P(DeliveryTest, StockInAnotherCurrencyIsAveragedInLeva)
{
    // 2 at 10.00 leva on stock, 2 received at 10.00 USD (18.00 leva): 14.00 leva = 7.78 USD.
    ASSERT_TRUE(deliveryNeedsRates(db(), {line(display, 2, 10, 2)}));
    ASSERT_TRUE(closeDelivery(everyRight(db()), close(false), {line(display, 2, 10, 2)}, rates).ok());
    QSqlQuery q = db().exec(QStringLiteral("select amnt, inPrice, ipVal from parts where id = ?"), {display});
    // Averaging happens in leva: (2 x 10 + 2 x 18) / 4 = 14.00 leva. That is stored in the line's
    // currency as 14 / 1.8 = 7.78 after rounding to the cent.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 7.78);
    EXPECT_EQ(q.value(2).toInt(), 2);

    // Without the day's rates nothing is written.
    const CloseResult r =
        closeDelivery(everyRight(db()), close(false), {line(display, 1, 10, 3)}, finance::DayRates{});
    EXPECT_EQ(r.refusal, CloseRefusal::RatesMissing);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {display}), 4);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost")), 1);
}

TEST_P(DeliveryTest, AShortfallOnStockIsCoveredFirstAndTheRestTakesTheDeliverysPrice)
{
    // `quantity` is the stock expected after the delivery: on-stock plus received.
    struct Case {
        const char *name;
        int onStock, received, currency;
        int quantity;
    };
    const Case cases[] = {
        {"shortfall covered", -2, 5, 1, 3},
        {"in another currency, no rates needed", -2, 5, 2, 3},
        {"still short", -3, 2, 1, -1},
        {"exactly covered", -4, 4, 1, 0},
    };
    // In every case the stock was at or below zero, so no earlier price takes part in the average.
    // No rates are asked for, even in currency 2, and the price and currency become the delivery's
    // 15.00 whatever the remaining quantity.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("update parts set amnt = ?, inPrice = 10, ipVal = 1 where id = ?"),
                     {c.onStock, display});
        ASSERT_FALSE(deliveryNeedsRates(db(), {line(display, c.received, 15, c.currency)}));
        const CloseResult r = closeDelivery(everyRight(db()), close(false),
                                            {line(display, c.received, 15, c.currency)}, finance::DayRates{});
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(
            db().firstRow(QStringLiteral("select amnt, inPrice, ipVal from parts where id = ?"), {display}),
            (QVariantList{c.quantity, 15.0, c.currency}));
    }
}

TEST_P(DeliveryTest, SerialPiecesAreLoggedOneByOneAndKeptInStock)
{
    // Five pieces are typed but only three serials are given, and the check sets the count from
    // the serials.
    DeliveryLine l = line(phone, 5, 300);
    l.serials = {QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2"), QStringLiteral("IMEI-3")};
    ASSERT_TRUE(checkLine(l, true, rates).ok());
    EXPECT_EQ(l.count, 3); // the count follows the serials given
    ASSERT_TRUE(closeDelivery(everyRight(db()), close(false), {l}, rates).ok());
    // Each serial piece gets its own sprDost row with an amount of 1, and its serial goes into
    // PartSN.
    EXPECT_EQ(
        count(db(), QStringLiteral("select count(*) from sprDost where amnt = 1 and serial like 'IMEI-%'")),
        3);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from PartSN where idPart = ?"), {phone}), 3);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {phone}), 3);

    // A serial repeated in the delivery or already in stock is refused.
    DeliveryLine other = line(display, 1, 10);
    other.serials = {QStringLiteral("X-1")};
    // Serials are compared after trimming: " X-1 " repeats a serial already in the delivery, and
    // blank text is refused the same way. A serial found in PartSN is refused as in stock, and an
    // unknown one passes.
    EXPECT_EQ(checkNewSerial(db(), {other}, QStringLiteral(" X-1 ")), SerialRefusal::EmptyOrRepeated);
    EXPECT_EQ(checkNewSerial(db(), {other}, QStringLiteral("  ")), SerialRefusal::EmptyOrRepeated);
    EXPECT_EQ(checkNewSerial(db(), {other}, QStringLiteral("IMEI-2")), SerialRefusal::InStock);
    EXPECT_EQ(checkNewSerial(db(), {other}, QStringLiteral("IMEI-4")), SerialRefusal::None);
}

TEST_P(DeliveryTest, AFailureHalfWayLeavesNoRowOfTheDelivery)
{
    // Another computer received this serial after it was typed here.
    db().insert(QStringLiteral("PartSN"),
                {{QStringLiteral("idPart"), phone}, {QStringLiteral("SN"), QStringLiteral("S-2")}});
    DeliveryLine serial = line(phone, 2, 300);
    serial.serials = {QStringLiteral("S-1"), QStringLiteral("S-2")};
    // The display line comes first and would be written before the serial line fails. Everything
    // must be undone: the display stays at 2, the delivery leaves no rows, and only the
    // pre-inserted serial row remains.
    const CloseResult r = closeDelivery(everyRight(db()), close(true), {line(display, 3, 15), serial}, rates);
    EXPECT_EQ(r.refusal, CloseRefusal::SerialInStock);
    // The refusal text lists each serial found in stock on its own line after the fixed message.
    EXPECT_EQ(r.message, serialInStockText() + QStringLiteral("\nS-2"));
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {display}), 2);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from PartSN")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from payments")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from kasa")), 0);

    // A supplier removed meanwhile: nothing either.
    db().execute(QStringLiteral("delete from delivers"));
    EXPECT_EQ(closeDelivery(everyRight(db()), close(false), {line(display, 3, 15)}, rates).refusal,
              CloseRefusal::SupplierGone);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {display}), 2);
}

TEST_P(DeliveryTest, TwoComputersClosingAtOnceGiveTheRightQuantityAndPrice)
{
    // 2 at 10.00 on stock; one computer brings 4 at 16.00, the other 4 at 4.00: 10 at 10.00
    // whichever goes first.
    std::thread other([&] {
        auto conn = openAnother();
        for (int i = 0; i < 10; ++i)
            closeDelivery(everyRight(*conn), close(false), {line(display, 1, 4)}, rates);
    });
    for (int i = 0; i < 10; ++i)
        closeDelivery(everyRight(db()), close(false), {line(display, 1, 16)}, rates);
    other.join();
    QSqlQuery q = db().exec(QStringLiteral("select amnt, inPrice from parts where id = ?"), {display});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 22);
    // Each step rounds to the cent, so the order may move the last cent.
    EXPECT_NEAR(q.value(1).toDouble(), (2 * 10 + 10 * 16 + 10 * 4) / 22.0, 0.05);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from payments")), 20);
}

TEST_P(DeliveryTest, LineChecksInOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each case changes one field of a valid line and names the field the check must report.
    const struct {
        std::function<void(DeliveryLine &)> change;
        LineField field;
    } cases[] = {
        {[](DeliveryLine &l) { l.inPrice = 0; }, LineField::InPrice},
        {[inf](DeliveryLine &l) { l.inPrice = inf; }, LineField::InPrice},
        {[](DeliveryLine &l) { l.inPrice = std::nan(""); }, LineField::InPrice},
        {[](DeliveryLine &l) { l.count = 0; }, LineField::Count},
        {[](DeliveryLine &l) { l.count = -2; }, LineField::Count},
        {[](DeliveryLine &l) { l.outPrice = -1; }, LineField::OutPrice},
        {[](DeliveryLine &l) { l.salePrice = 0; }, LineField::SalePrice},
        {[](DeliveryLine &l) { l.outPrice = 10; }, LineField::InPrice}, // not above the purchase price
        // 10 USD bought, sold at 15 leva: below the purchase price in leva.
        {[](DeliveryLine &l) {
             // The purchase becomes 10 in currency 2, or 18.00 leva at 1.8. Prices of 15 leva fall
             // below it, and the purchase price is the field reported.
             l.ipId = 2;
             l.outPrice = l.salePrice = 15;
         },
         LineField::InPrice},
        {[](DeliveryLine &) {}, LineField::None},
    };
    // The index is printed so that a failing case can be found in the table.
    for (size_t i = 0; i < std::size(cases); ++i) {
        DeliveryLine l = line(display, 2, 10);
        cases[i].change(l);
        EXPECT_EQ(checkLine(l, true, rates).field, cases[i].field) << "case " << i;
    }
    // Without an editable sale price the sale price is the order price.
    DeliveryLine l = line(display, 1, 10);
    // With the second argument false, a zero sale price is not an error: the check copies the
    // order price into it.
    l.salePrice = 0;
    EXPECT_TRUE(checkLine(l, false, rates).ok());
    EXPECT_DOUBLE_EQ(l.salePrice, l.outPrice);
}

TEST_P(DeliveryTest, NewLineTakesTheSuppliersLastPriceAndTheDiscountTable)
{
    // The discount row matches the display's brand and type. Its delivery discount is what a new
    // line reports.
    db().insert(QStringLiteral("discounts"), {{QStringLiteral("idMarka"), brand},
                                              {QStringLiteral("idType"), type},
                                              {QStringLiteral("discDlvr"), 25.0},
                                              {QStringLiteral("discSale"), 5.0}});
    db().execute(QStringLiteral("update parts set outPrice = 40, salePrice = 45, opVal = 3 where id = ?"),
                 {display});
    // With no earlier delivery from this supplier, the purchase price is 0 in currency 1. The
    // order price and its currency come from the catalogue.
    NewLine first = newDeliveryLine(db(), display, supplier, true);
    EXPECT_DOUBLE_EQ(first.line.inPrice, 0);
    EXPECT_EQ(first.line.ipId, 1);
    EXPECT_DOUBLE_EQ(first.line.outPrice, 40);
    EXPECT_EQ(first.line.opId, 3);
    EXPECT_DOUBLE_EQ(first.discount, 25);
    EXPECT_EQ(first.line.part, QStringLiteral("Дисплей A50"));

    // After one delivery at 12.5 in currency 2, a new line from the same supplier starts from that
    // price and currency.
    ASSERT_TRUE(closeDelivery(everyRight(db()), close(false), {line(display, 1, 12.5, 2)}, rates).ok());
    const NewLine again = newDeliveryLine(db(), display, supplier, false);
    EXPECT_DOUBLE_EQ(again.line.inPrice, 12.5);
    EXPECT_EQ(again.line.ipId, 2);

    // Supplier discount off the sale price, markup on the purchase price.
    DeliveryLine l = line(display, 1, 10);
    l.salePrice = 50;
    // The discount comes off the sale price: 50 x (1 - 25 / 100) = 37.5, written as the purchase
    // price.
    applySupplierDiscount(l, 25);
    EXPECT_DOUBLE_EQ(l.inPrice, 37.5);
    // The markup is on the purchase price: 37.5 x 1.2 = 45.00 leva. In currency 2 at 1.8 that is
    // 25.00, so the sale price and its currency become 25.00 and 2.
    applyMarkup(l, 20, 2, rates);
    EXPECT_DOUBLE_EQ(l.salePrice, 25.0); // 45 leva in dollars
    EXPECT_EQ(l.opId, 2);
}

TEST_P(DeliveryTest, SuppliersKeepTheirNamesOnceAndWarrantorsTheirOrders)
{
    // Names are compared trimmed and without regard to letter case, so this spelling duplicates
    // the supplier from SetUp. The duplicate refusal shows one message, and a blank name is
    // refused before any check.
    Supplier same{0, QStringLiteral(" мобиленд ооД "), {}, false};
    EXPECT_EQ(saveSupplier(test::everyRight(db()), prompt, same, false), SupplierSave::Duplicate);
    EXPECT_EQ(prompt.texts(), QStringList{duplicateSupplierText()});
    Supplier empty{0, QStringLiteral("  "), {}, false};
    EXPECT_EQ(saveSupplier(test::everyRight(db()), prompt, empty, false), SupplierSave::EmptyName);

    // Saved as a warrantor; the order row below names it by text in WarName, not by id.
    Supplier garant{0, QStringLiteral("Гарант ЕООД"), QStringLiteral("гаранции"), true};
    ASSERT_EQ(saveSupplier(test::everyRight(db()), prompt, garant, false), SupplierSave::Saved);
    db().insert(QStringLiteral("porychka"),
                {{QStringLiteral("idPor"), 1}, {QStringLiteral("WarName"), garant.name}});
    // Renamed while still a warrantor: allowed.
    garant.name = QStringLiteral("Гарант 2 ЕООД");
    // The last argument marks a save of an existing supplier. Renaming is allowed while the flag
    // stays set, and the order row is then updated to the new name by hand.
    EXPECT_EQ(saveSupplier(test::everyRight(db()), prompt, garant, true), SupplierSave::Saved);
    db().execute(QStringLiteral("update porychka set WarName = ?"), {garant.name});
    // No longer a warrantor while orders name it: refused, nothing changed.
    garant.garant = false;
    // Clearing the warrantor flag while an order names the supplier is refused, and the stored
    // record still has the flag set.
    EXPECT_EQ(saveSupplier(test::everyRight(db()), prompt, garant, true), SupplierSave::WarrantyOrders);
    EXPECT_EQ(prompt.texts().last(), warrantyOrdersText());
    EXPECT_TRUE(loadSupplier(db(), garant.id)->garant);
}

TEST_P(DeliveryTest, ReturnToASupplierTakesThePiecesAndSettlesAtItsLastPrice)
{
    Supplier second{0, QStringLiteral("Втори доставчик"), {}, false};
    ASSERT_EQ(saveSupplier(test::everyRight(db()), prompt, second, false), SupplierSave::Saved);
    // Each delivery goes through a full close with its own supplier and day. Phone stock is 2 + 3
    // + 1 = 6 afterwards.
    auto deliver = [&](qint64 from, DeliveryLine l, QDate day) {
        DeliveryClose c = close(false);
        c.supplierId = from;
        c.day = day;
        ASSERT_TRUE(closeDelivery(everyRight(db()), c, {l}, rates).ok());
    };
    deliver(supplier, line(phone, 2, 11, 2), QDate(2026, 11, 1));
    deliver(supplier, line(phone, 3, 12.5, 2), QDate(2026, 12, 1));
    deliver(second.id, line(phone, 1, 9, 1), QDate(2026, 12, 5));
    // Both suppliers that delivered the phone are listed, the first supplier ahead of the second.
    QStringList names;
    for (const Supplier &s : suppliersOfArticle(db(), phone))
        names << s.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Мобиленд ООД"), QStringLiteral("Втори доставчик")}));
    // The later of the supplier's two deliveries gives the price: 12.5 in currency 2.
    const auto last = lastDeliveryPrice(db(), phone, supplier);
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->price, 12.5);
    EXPECT_EQ(last->currency, 2);

    const QDateTime when(QDate(2026, 12, 12), QTime(9, 0, 5, 750));
    const double owedBefore =
        db().scalar(QStringLiteral("select sum(Suma) from payments where idDost = ? and idVal = 2"),
                    {supplier})
            .toDouble();
    // A success returns an empty result, and a refusal returns a text. Returning 3 on account
    // lowers the supplier's debt in currency 2 by 3 x 12.5 = 37.5, recorded as a cancelled
    // delivery.
    EXPECT_FALSE(returnToSupplier(everyRight(db()), {phone, supplier, 3, {}, false, 1, when}));
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select sum(Suma) from payments where idDost = ? and idVal = 2"),
                    {supplier})
            .toDouble(),
        owedBefore - 37.5);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select Chas from payments where Notes = 'Анулирана доставка'")).toTime(),
        QTime(9, 0, 5));
    // Returning 1 paid in cash puts 12.5 in currency 2 into the till, and phone stock goes 6 - 3 -
    // 1 = 2.
    EXPECT_FALSE(returnToSupplier(everyRight(db()), {phone, supplier, 1, {}, true, 1, when}));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa where idVal = 2")).toDouble(), 12.5);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {phone}), 2);

    // More than in stock, nothing delivered by anyone, a serial not in stock: refused, nothing written.
    const int rows = count(db(), QStringLiteral("select count(*) from payments")) +
                     count(db(), QStringLiteral("select count(*) from kasa"));
    // Returning 3 with only 2 in stock is refused. The display was never delivered by anyone, so
    // its refusal is the no-supplier text. An unknown serial is refused too.
    EXPECT_TRUE(returnToSupplier(everyRight(db()), {phone, supplier, 3, {}, false, 1, when}));
    EXPECT_EQ(returnToSupplier(everyRight(db()), {display, supplier, 1, {}, false, 1, when}),
              noSupplierText());
    EXPECT_TRUE(
        returnToSupplier(everyRight(db()), {phone, supplier, 1, QStringLiteral("NO-SUCH"), false, 1, when}));
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from payments")) +
                  count(db(), QStringLiteral("select count(*) from kasa")),
              rows);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {phone}), 2);

    // A serial piece goes back by its serial.
    db().insert(QStringLiteral("PartSN"),
                {{QStringLiteral("idPart"), phone}, {QStringLiteral("SN"), QStringLiteral("IMEI-9")}});
    EXPECT_FALSE(
        returnToSupplier(everyRight(db()), {phone, supplier, 1, QStringLiteral("IMEI-9"), false, 1, when}));
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from PartSN")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {phone}), 1);
}

TEST_P(DeliveryTest, TheDeliveryReportFindsByTextPeriodAndSupplier)
{
    Supplier second{0, QStringLiteral("Втори доставчик"), {}, false};
    ASSERT_EQ(saveSupplier(test::everyRight(db()), prompt, second, false), SupplierSave::Saved);
    // Setup: one delivery of two lines from the first supplier on an earlier day, and one of three
    // phones from the second supplier on the default day.
    DeliveryClose early = close(false);
    early.day = QDate(2026, 11, 20);
    ASSERT_TRUE(
        closeDelivery(everyRight(db()), early, {line(display, 2, 15), line(phone, 1, 200)}, rates).ok());
    DeliveryClose other = close(false);
    other.supplierId = second.id;
    ASSERT_TRUE(closeDelivery(everyRight(db()), other, {line(phone, 3, 190)}, rates).ok());

    // Each report row becomes "supplier part amount sum", so rows compare as text.
    auto rows = [&](const DeliveryReportCriteria &c) {
        const Statement s = deliveryReportStatement(db(), c);
        QSqlQuery q = db().exec(s.sql, s.params);
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(QStringLiteral("Dost")).toString(),
                            q.value(QStringLiteral("Part")).toString())
                       .arg(q.value(QStringLiteral("amnt")).toInt())
                       .arg(q.value(QStringLiteral("Suma")).toDouble());
        return out;
    };
    EXPECT_EQ(rows({}).size(), 3);
    // Filtering by the second supplier leaves its one line, summed 3 x 190 = 570.
    EXPECT_EQ(rows({{}, {}, {}, ReportField::Part, second.id}),
              QStringList{QStringLiteral("Втори доставчик Телефон A15 3 570")});
    // Letter case aside, the user's "*" inside the text; by type; by period.
    EXPECT_EQ(rows({{}, {}, QStringLiteral("ДИСП*50"), ReportField::Part, 0}),
              QStringList{QStringLiteral("Мобиленд ООД Дисплей A50 2 30")});
    // A search on type matches every row, since both articles share the display type. The period
    // filter keeps only the delivery closed on the default day.
    EXPECT_EQ(rows({{}, {}, QStringLiteral("дисп"), ReportField::Type, 0}).size(), 3);
    EXPECT_EQ(rows({QDate(2026, 12, 1), QDate(2026, 12, 31), {}, ReportField::Part, 0}).size(), 1);
    // A text of two characters searches nothing (the window warns).
    EXPECT_TRUE(searchTooShort(QStringLiteral(" A5 ")));
    // Text of two characters after trimming is too short. The report then ignores it and returns
    // the supplier's two rows.
    EXPECT_EQ(rows({{}, {}, QStringLiteral("A5"), ReportField::Part, supplier}).size(), 2);

    // On the first day of a month, the default start goes back to the first of the previous month;
    // on any other day it is the first of the current month.
    EXPECT_EQ(defaultReportStart(QDate(2027, 1, 1)), QDate(2026, 12, 1));
    EXPECT_EQ(defaultReportStart(QDate(2026, 12, 12)), QDate(2026, 12, 1));
}

// Changed over on 01.12.2026: a delivery, its supplier account and the till in
// euro, a piece delivered in leva returned at the fixed rate, and a delivery
// dated in the closed leva books refused with nothing written.
TEST_P(DeliveryTest, AfterTheChangeoverDeliveriesAndReturnsPostInEuro)
{
    // A changeover row with Kind 1 dates the switch. Deliveries on or after that day post in
    // currency 3.
    db().insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1},
                                               {QStringLiteral("Day"), QDate(2026, 12, 1)},
                                               {QStringLiteral("Kind"), 1}});
    // Delivered before the changeover, in leva.
    db().insert(QStringLiteral("sprDost"), {{QStringLiteral("partID"), phone},
                                            {QStringLiteral("Data"), QDate(2026, 11, 20)},
                                            {QStringLiteral("Price"), 19.56},
                                            {QStringLiteral("idVal"), 1},
                                            {QStringLiteral("amnt"), 1},
                                            {QStringLiteral("idDost"), supplier}});
    db().execute(QStringLiteral("update parts set amnt = 1 where id = ?"), {phone});

    // The single-currency window gives its prices without a currency of their own.
    ASSERT_TRUE(closeDelivery(everyRight(db()), close(true), {line(display, 3, 15)}, rates).ok());
    EXPECT_EQ(accountRows(),
              QStringLiteral("-45 3 Плащане доставка от 11.12.2026|45 3 Доставка от 11.12.2026|"));
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from kasa where Suma = -45 and idVal = 3")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost where Data = ? and idVal = 3"),
                    {QDate(2026, 12, 10)}),
              1);
    // The catalogue's price is already in currency 3, so it averages directly, and both price
    // currencies become 3.
    const QVariantList part = db().firstRow(
        QStringLiteral("select amnt, inPrice, ipVal, opVal from parts where id = ?"), {display});
    EXPECT_EQ(part[0].toInt(), 5);
    EXPECT_DOUBLE_EQ(part[1].toDouble(), 13); // (3 x 15 + 2 x 10) / 5: the catalogue's price is in euro
    EXPECT_EQ(part[2].toInt(), 3);
    EXPECT_EQ(part[3].toInt(), 3);

    // 19.56 лв. back as 10.00 EUR.
    const QDateTime when(QDate(2026, 12, 12), QTime(9, 0));
    // The phone's 19.56 in currency 1 is converted to 10 in currency 3 before it is paid back from
    // the till.
    EXPECT_FALSE(returnToSupplier(everyRight(db()), {phone, supplier, 1, {}, true, 1, when}));
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from kasa where Suma = 10 and idVal = 3")), 1);

    // The number of rows before a delivery dated before the changeover. That close must throw
    // DbError and leave this number and the display's stock of 5 unchanged.
    const int rows = count(db(), QStringLiteral("select count(*) from payments")) +
                     count(db(), QStringLiteral("select count(*) from kasa")) +
                     count(db(), QStringLiteral("select count(*) from sprDost"));
    DeliveryClose late = close(false);
    late.day = QDate(2026, 11, 30);
    EXPECT_THROW(closeDelivery(everyRight(db()), late, {line(display, 1, 15)}, rates), data::DbError);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from payments")) +
                  count(db(), QStringLiteral("select count(*) from kasa")) +
                  count(db(), QStringLiteral("select count(*) from sprDost")),
              rows);
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {display}), 5);
}

// Instantiates every TEST_P case of this fixture through the project's macro.
MORLENTA_ON_BOTH_ENGINES(DeliveryTest);
