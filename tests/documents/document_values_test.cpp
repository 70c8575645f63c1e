/*
 * Checks how an order and the shop details become placeholder values for printed documents. It
 * covers fixed-width part and work lines, the fee, transport, total and discount texts, state
 * wording, currency labels, and the shop name on the service card. Most tests build an OrderData
 * by hand with order(). OrderSourceTest instead fills the tables on each engine, loads the order
 * with loadOrderData, and passes it to the same value builders. fillText substitutes a
 * Placeholders list into template text.
 */
#include "documents/document_values.h"

#include "data/database.h"
#include "documents/placeholders.h"
#include "support/db_fixture.h"

using namespace morlenta;
using namespace morlenta::documents;
using morlenta::test::DbTest;

namespace {

// Returns the first placeholder with the key. An absent key returns <missing>, so the comparison
// fails with a readable value.
QString valueOf(const Placeholders &list, const QString &key)
{
    for (const Placeholder &p : list)
        if (p.key == key)
            return p.value;
    return QStringLiteral("<missing>");
}

// The totals add up: 25.50 parts + 20.00 work + 10.00 fee + 5.00 transport = 60.50, equal to
// sumAll, so no discount is printed.
OrderData order()
{
    OrderData o;
    o.idPor = 17;
    o.porState = 3;
    o.taksa = 10.0;
    o.sumParts = 25.5;
    o.sumTrud = 20.0;
    o.transport = 5.0;
    o.sumAll = 60.5;
    o.clerk = QStringLiteral("Петър");
    // One part, given as maker, type and name, 2 pieces at 12.75.
    o.parts = {
        {QStringLiteral("Samsung"), QStringLiteral("Дисплей"), QStringLiteral("Модул за A52"), 2, 12.75}};
    o.operations = {{QStringLiteral("Смяна на дисплей"), 20}};
    return o;
}

} // namespace

TEST(ReadyCard, LinesHaveTheirFixedWidths)
{
    // Maker, type and name are joined by spaces and padded to 64 characters. Then comes the
    // amount, right-aligned in 4 with бр., and, when prices are shown, the price in 8 with two
    // decimals. Each line ends in CRLF.
    const QString parts = partsLines(order().parts, true);
    EXPECT_EQ(parts, QStringLiteral("Samsung Дисплей Модул за A52").leftJustified(64) +
                         QStringLiteral("   2 бр.   12.75\r\n"));
    EXPECT_EQ(partsLines(order().parts, false),
              QStringLiteral("Samsung Дисплей Модул за A52").leftJustified(64) +
                  QStringLiteral("   2 бр.\r\n"));
    // Operation names fill 72 characters: the 90-character name is cut to 72, and 1.5 prints as
    // 1.50 in a field of 8.
    EXPECT_EQ(operationLines(order().operations, false),
              QStringLiteral("Смяна на дисплей").leftJustified(72) + QStringLiteral("\r\n"));
    EXPECT_EQ(operationLines({{QString(90, QLatin1Char('o')), 1.5}}, true),
              QString(72, QLatin1Char('o')) + QStringLiteral("    1.50\r\n"));
    // No parts gives an empty string, not an empty line.
    EXPECT_EQ(partsLines({}, true), QString());
}

TEST(ReadyCard, PricesBoxStateAndDiscount)
{
    const ShopData shop{QStringLiteral("Сервиз"), {}, {}, {}, {}};
    OrderData o = order();
    // With the last argument false, the fee and transport values are empty, while the total still
    // prints in a field of 8.
    Placeholders v = readyCardValues(o, shop, false);
    EXPECT_EQ(valueOf(v, QStringLiteral("%taksa%")), QString());
    EXPECT_EQ(valueOf(v, QStringLiteral("%transport%")), QString());
    EXPECT_EQ(valueOf(v, QStringLiteral("%price%")), QStringLiteral("   60.50"));
    EXPECT_EQ(valueOf(v, QStringLiteral("%discount%")), QString());
    // porState 3 from order() gives this state text.
    EXPECT_EQ(valueOf(v, QStringLiteral("%type%")), QStringLiteral("Поправена"));
    EXPECT_EQ(valueOf(v, QStringLiteral("%clerk%")), QStringLiteral("Сервизен техник: Петър"));
    // With it true, the fee and transport carry their labels and lv.
    v = readyCardValues(o, shop, true);
    EXPECT_EQ(valueOf(v, QStringLiteral("%taksa%")), QStringLiteral("Сервизна такса:    10.00 лв."));
    EXPECT_EQ(valueOf(v, QStringLiteral("%transport%")), QStringLiteral("Транспорт:     5.00 лв."));

    // Each discount fits parts + work + fee + transport − total: 60.50 − 50.50 = 10.00 and 60.50 −
    // 70.50 = −10.00. With transport null it is left out, so 55.50 − 55.50 = 0, which prints
    // nothing. States 8 and 0 give no text, while 7 gives its own wording.
    const struct {
        QVariant sumAll, transport, state;
        const char *discount, *type;
    } cases[] = {
        {50.5, 5.0, 8, "Отстъпка:    10.00 лв.", ""},
        {70.5, 5.0, 7, "Отстъпка:   -10.00 лв.", "Непоправим дефект"},
        {55.5, QVariant(), 0, "", ""}, // transport missing: not subtracted
    };
    for (const auto &c : cases) {
        o.sumAll = c.sumAll;
        o.transport = c.transport;
        o.porState = c.state;
        // Printing sumAll identifies the failing case.
        EXPECT_EQ(discountText(o), QString::fromUtf8(c.discount)) << c.sumAll.toDouble();
        EXPECT_EQ(readyCardStateText(o.porState), QString::fromUtf8(c.type));
    }
}

// An older template writes "лв." after the amount: the amount takes its own
// label instead, in leva as it always printed, in euro with the leva beside
// while the dual display lasts (no preferences: until 08.08.2026).
TEST(DocumentMoney, AmountsAndBlanksCarryTheirOwnLabel)
{
    // A default ShopData and ConditionerInput leave the conditioner price blank, printed as dots.
    const ShopData shop;
    const QString ready = QStringLiteral("Обща сума: %price% лв.|Сума: %price%");
    const QString clima = QStringLiteral("Цена: %price% лв.");
    ConditionerInput in;
    // A default DocumentMoney keeps leva. Euro on the last day of dual display adds the leva
    // amount, or a dotted leva blank, in brackets. One day later, only EUR is printed. In every
    // case the template's own trailing лв. is replaced rather than doubled.
    const struct {
        DocumentMoney money;
        const char *ready, *clima;
    } cases[] = {
        {{}, "Обща сума:    60.50 лв.|Сума:    60.50", "Цена: ................ лв."},
        {{CurEur, nullptr, QDate(2026, 8, 8)},
         "Обща сума:    60.50 EUR (118.33 лв.)|Сума:    60.50 EUR (118.33 лв.)",
         "Цена: ................ EUR (................ лв.)"},
        {{CurEur, nullptr, QDate(2026, 8, 9)},
         "Обща сума:    60.50 EUR|Сума:    60.50 EUR",
         "Цена: ................ EUR"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fillText(ready, readyCardValues(order(), shop, true, c.money)), QString::fromUtf8(c.ready));
        EXPECT_EQ(fillText(clima, conditionerValues(in, shop, false, c.money)), QString::fromUtf8(c.clima));
    }
}

TEST(ServiceCard, DoubleWidthNameOnlyOnTheDotMatrixPrinter)
{
    const ShopData shop{QStringLiteral("Сервиз"), QStringLiteral("София"), QStringLiteral("02 1"), {}, {}};
    ServiceCardInput in;
    in.number = 5;
    in.warrantyBasis = 2;
    in.warrantor = QStringLiteral("Дистрибутор ООД");
    in.placeText = QStringLiteral("На адреса на клиента");
    in.placeIndex = 1;
    in.visitDate = QDate(2026, 12, 12);
    in.partOfDay = QStringLiteral("следобед");
    // A fiscal number made only of spaces gives an empty value.
    in.fiscal = QStringLiteral("  ");
    // The first placeholder is the shop name. With the third argument true it is wrapped in two
    // control characters; false leaves it plain. The ready card also puts the plain name first.
    Placeholders m = serviceCardValues(in, shop, true);
    EXPECT_EQ(m.first().key, QStringLiteral("%servicename%"));
    EXPECT_EQ(m.first().value, QChar(14) + QStringLiteral("Сервиз") + QChar(20));
    EXPECT_EQ(serviceCardValues(in, shop, false).first().value, QStringLiteral("Сервиз"));
    // warrantyBasis 2 gives the warranty text that names the warrantor.
    EXPECT_EQ(valueOf(m, QStringLiteral("%warranty%")), QStringLiteral("Гаранция към Дистрибутор ООД"));
    // The place value joins the place text, the visit date and the part of day.
    EXPECT_EQ(valueOf(m, QStringLiteral("%place%")),
              QStringLiteral("На адреса на клиента - 12.12.2026 следобед"));
    EXPECT_EQ(valueOf(m, QStringLiteral("%fiscal%")), QString());
    EXPECT_EQ(readyCardValues(OrderData(), shop, true).first().value, QStringLiteral("Сервиз"));
}

// Runs on both engines, so order loading is checked against each.
class OrderSourceTest : public DbTest {};

TEST_P(OrderSourceTest, OrderRowWithItsPartsWorkAndVisits)
{
    // Clerk 2 is inserted explicitly, so the order's idClerk resolves to Петър.
    db().insert(QStringLiteral("clerks"),
                {{QStringLiteral("id"), 2}, {QStringLiteral("Name"), QStringLiteral("Петър")}});
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 17},
                                             {QStringLiteral("PorDate"), QDate(2026, 12, 1)},
                                             {QStringLiteral("Art"), QStringLiteral("GSM")},
                                             {QStringLiteral("Marka"), QStringLiteral("Nokia")},
                                             {QStringLiteral("Model"), QStringLiteral("3310")},
                                             {QStringLiteral("TypeWarr"), 2},
                                             {QStringLiteral("idClerk"), 2},
                                             {QStringLiteral("TimeVisit"), QStringLiteral("10-12 ч.")},
                                             {QStringLiteral("clientNames"), QStringLiteral("Иван")}});
    // The part refers to these rows through idMarka and TypeID. The parts line reads them back as
    // Nokia Батерия.
    const qint64 maker =
        db().insert(QStringLiteral("partMarka"), {{QStringLiteral("Marka"), QStringLiteral("Nokia")}});
    const qint64 type =
        db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Батерия")}});
    const qint64 part =
        db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("BL-5C")},
                                              {QStringLiteral("TypeID"), type},
                                              {QStringLiteral("idMarka"), maker}});
    db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 17},
                                               {QStringLiteral("idPart"), part},
                                               {QStringLiteral("amnt"), 1},
                                               {QStringLiteral("priceLV"), 15.0}});
    db().insert(QStringLiteral("Jobs_In_Por"), {{QStringLiteral("idPor"), 17},
                                                {QStringLiteral("Trud"), QStringLiteral("Смяна")},
                                                {QStringLiteral("Pr1"), 8.0}});
    // Both visit rows refer to the order by the text 17, one in field1 and one in field2. The
    // expected conditioner values come from the first row's notes, lower-cased, and from the
    // second row's visit date.
    db().insert(QStringLiteral("homevisit"),
                {{QStringLiteral("field1"), QStringLiteral("17")},
                 {QStringLiteral("visited"), false},
                 {QStringLiteral("Notes"), QStringLiteral("Монтаж на климатик")}});
    db().insert(QStringLiteral("homevisit"), {{QStringLiteral("field2"), QStringLiteral("17")},
                                              {QStringLiteral("DateVisit"), QDate(2027, 6, 1)}});

    const OrderData o = loadOrderData(db(), 17);
    ASSERT_EQ(o.idPor, 17);
    EXPECT_EQ(o.clerk, QStringLiteral("Петър"));
    ASSERT_EQ(o.parts.size(), 1);
    // The first 21 characters show maker, type and name joined, followed by the padding.
    EXPECT_EQ(partsLines(o.parts, true).left(21), QStringLiteral("Nokia Батерия BL-5C  "));
    const ShopData shop;
    const Placeholders card = serviceCardValues(o, shop, false);
    EXPECT_EQ(valueOf(card, QStringLiteral("%ured%")), QStringLiteral("GSM Nokia 3310"));
    EXPECT_EQ(valueOf(card, QStringLiteral("%date%")), QStringLiteral("01.12.2026"));
    // TypeWarr 2 with no warrantor stored leaves the label with nothing after it.
    EXPECT_EQ(valueOf(card, QStringLiteral("%warranty%")), QStringLiteral("Гаранция към "));
    // The order's visit time follows the place text.
    EXPECT_EQ(valueOf(card, QStringLiteral("%place%")), QStringLiteral("На адреса на клиента - 10-12 ч."));
    EXPECT_EQ(valueOf(card, QStringLiteral("%serial%")), QString());
    const Placeholders clima = conditionerValues(o, shop, false);
    EXPECT_EQ(valueOf(clima, QStringLiteral("%type%")), QStringLiteral("монтаж на климатик"));
    // The maintenance date is preceded by three spaces.
    EXPECT_EQ(valueOf(clima, QStringLiteral("%profilaktika%")), QStringLiteral("   01.06.2027"));
    // An unknown order number gives an OrderData with idPor 0 instead of throwing.
    EXPECT_EQ(loadOrderData(db(), 99).idPor, 0);
}

// Instantiates each OrderSourceTest case once per engine.
MORLENTA_ON_BOTH_ENGINES(OrderSourceTest);
