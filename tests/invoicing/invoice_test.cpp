/*
 * Checks invoice arithmetic and storage. Lines are entered, validated and switched between prices
 * with and without VAT. Each line value is rounded to the stotinka with halves away from zero, the
 * base is the sum of those values, the VAT is 20 % of the base and the total is base plus VAT.
 * TqrFact must print figures that add up, and the payment split, the words and the invoice numbers
 * must agree with them. The InvoiceSaveTest fixture then runs, through MORLENTA_ON_BOTH_ENGINES,
 * against a session database. It saves invoices with saveInvoice, reads them back with
 * loadInvoices and storedHeader, rebuilds them with reprintInvoice, and checks register totals,
 * legacy rows, number allocation and concurrent saves. Small helpers build headers and random
 * invoices and parse printed figures back into stotinki.
 */
#include "invoicing/invoice.h"
#include "invoicing/invoice_register.h"
#include "invoicing/tqr_fact.h"

#include "common/amount_words.h"
#include "common/money.h"
#include "data/database.h"
#include "data/transaction.h"
#include "invoicing/paper_check.h"
#include "support/every_right.h"
#include "support/session_fixture.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace morlenta;
using namespace morlenta::invoicing;
using namespace morlenta::test;

namespace {

// Fills every field checkHeader asks for, so a save with this header is accepted. The apostrophe
// in the name is read back from the database unchanged.
InvoiceHeader buyer(const QString &number)
{
    InvoiceHeader h;
    h.number = number;
    h.date = h.dateNa = QDate(2026, 3, 14);
    h.place = QStringLiteral("София");
    h.name = QStringLiteral("Ек'о ООД");
    h.dn = QStringLiteral("1234567890");
    h.bstat = QStringLiteral("123456789");
    h.adres = QStringLiteral("ул. Оборище 5");
    h.mol = QStringLiteral("Иван Петров");
    h.receiver = QStringLiteral("Мария Петрова");
    h.otgClient = QStringLiteral("Мария Петрова");
    return h;
}

// A single line, quantity 1, with the price in two decimals. addLine returns nothing on success,
// so any refusal fails the calling test. Without VAT the typed price is stored as it is.
Invoice oneLine(double priceWithVat, bool vat = false)
{
    Invoice inv(vat);
    EXPECT_FALSE(inv.addLine({QStringLiteral("Ремонт"), QStringLiteral("бр."), QStringLiteral("1"),
                              QString::number(priceWithVat, 'f', 2)}));
    return inv;
}

// llround keeps binary fractions from dropping a stotinka: 0.29 * 100 is a little under 29 as a
// double and still gives 29.
qint64 cents(const QString &figure)
{
    return std::llround(figure.trimmed().toDouble() * 100);
}

// The printed unit price times the quantity in stotinki, worked out on the
// printed digits: halves away from zero.
qint64 valueOnPaper(const QString &unit, double quantity)
{
    // A sign is taken off first and put back at the end, so halves round away from zero for
    // discounts too.
    const bool negative = unit.startsWith(QLatin1Char('-'));
    const QStringList parts = unit.mid(negative ? 1 : 0).split(QLatin1Char('.'));
    // Works in ten-thousandths of a lev, because unit prices can print with up to four decimals.
    // For example, "10.025" splits into 10 and "025", which pads to "0250": 100000 + 250 = 100250.
    const qint64 tenThousandths =
        parts[0].toLongLong() * 10000 + parts.value(1).leftJustified(4, QLatin1Char('0')).toLongLong();
    const qint64 product = tenThousandths * static_cast<qint64>(quantity);
    // Continuing the example at quantity 3: 100250 * 3 = 300750, then (300750 + 50) / 100 = 3008
    // stotinki, which is 30.08.
    const qint64 stotinki = (product + 50) / 100;
    return negative ? -stotinki : stotinki;
}

// A random invoice as a clerk fills it: prices typed with VAT or, for a
// VAT-registered seller, without it; now and then a discount.
Invoice randomInvoice(std::mt19937 &rng, bool vat)
{
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Invoice inv(vat);
    // At least one line, and at most one below kMaxInvoiceLines, so a discount can still be added.
    const int lines = uniform(1, kMaxInvoiceLines - 1);
    for (int i = 0; i < lines; ++i) {
        // Prices run from 0.01 to 9999.99.
        const double price = uniform(1, 999999) / 100.0;
        const QString typed = QString::number(price, 'f', 2);
        // For a VAT-registered seller, about one line in three is typed without VAT. The other two
        // lines, and every line without VAT registration, are typed with VAT.
        const bool withoutVat = vat && uniform(0, 2) == 0;
        // The dialog shows the other price of the pair to the stotinka.
        const LineEntry e{QStringLiteral("Стока %1").arg(i), QStringLiteral("бр."),
                          QString::number(uniform(1, 250)),
                          withoutVat ? QString::number(Money::rounded(price * kVatFactor), 'f', 2) : typed,
                          withoutVat ? typed : QString()};
        EXPECT_FALSE(inv.addLine(e));
    }
    // About one invoice in four gets a discount. It is drawn between one stotinka and the total
    // less one stotinka, because a discount equal to the total is refused.
    if (uniform(0, 3) == 0) {
        const qint64 total = std::llround(inv.sumDDS() * 100);
        if (total > 1)
            inv.addDiscount(
                {QStringLiteral("Отстъпка"),
                 {},
                 {},
                 QString::number(std::uniform_int_distribution<qint64>(1, total - 1)(rng) / 100.0, 'f', 2)});
    }
    return inv;
}

InvoicePrint printOf(const InvoiceHeader &h, const Invoice &inv)
{
    InvoicePrint p;
    p.header = h;
    p.header.vat = inv.vat();
    // Only the invoice's figures are copied, and the header's VAT flag follows the invoice, so the
    // page is printed from what the Invoice computed.
    p.lines = inv.lines();
    p.sumNoDDS = inv.sumNoDDS();
    p.stDDS = inv.stDDS();
    p.sumDDS = inv.sumDDS();
    p.cashPart = inv.cashPart();
    p.bankPart = inv.bankPart();
    return p;
}

} // namespace

TEST(InvoiceSums, RandomInvoicesAddUpOnPaper)
{
    std::mt19937 rng(20261213);
    InvoiceHeader h;
    h.number = QStringLiteral("0000000001");
    // A fixed seed makes the 3000 invoices the same on every run. Every fifth invoice is for a
    // seller without VAT.
    for (int n = 0; n < 3000; ++n) {
        const bool vat = n % 5 != 0;
        const Invoice inv = randomInvoice(rng, vat);
        const QStringList t = TqrFact(printOf(h, inv), {}).pageTexts(TqrFact::originalMark());
        // The page: 14 header texts, five per line, the base, the VAT, the total, the words, the cash text.
        const int totals = 14 + 5 * static_cast<int>(inv.lines().size());
        ASSERT_EQ(t.size(), totals + 5);
        qint64 lineSum = 0;
        for (int i = 0; i < inv.lines().size(); ++i) {
            // In each line's group of five texts, the fourth is the unit price and the fifth is
            // the line value.
            const QString unit = t[14 + 5 * i + 3], value = t[14 + 5 * i + 4];
            // The unit price printed times the quantity is the value printed.
            ASSERT_EQ(cents(value), valueOnPaper(unit, inv.lines()[i].amnt))
                << "invoice " << n << " line " << i << ": " << unit.toStdString() << " x "
                << inv.lines()[i].amnt << " = " << value.toStdString();
            lineSum += cents(value);
        }
        const qint64 base = cents(t[totals]), tax = cents(t[totals + 1]), total = cents(t[totals + 2]);
        if (vat) {
            ASSERT_EQ(base, lineSum) << "invoice " << n;
            // Twenty per cent of the base, to the nearest stotinka.
            ASSERT_EQ(tax, roundedAway(base * 20, 100)) << "invoice " << n;
        } else {
            // Without VAT the base and VAT fields print as zero, and the total is the plain sum of
            // the lines.
            ASSERT_EQ(base, 0);
            ASSERT_EQ(tax, 0);
        }
        ASSERT_EQ(total, (vat ? base + tax : lineSum)) << "invoice " << n;
        // The words, the payment and the till take the total as printed.
        EXPECT_EQ(t[totals + 3], amountInWords(total / 100.0));
        EXPECT_EQ(t[totals + 4], QStringLiteral("В брой: ") + amountText(total / 100.0) +
                                     QStringLiteral(" - ") + amountInWords(total / 100.0));
        EXPECT_EQ(std::llround(inv.printedTotal() * 100), total);
        // With no split set, the cash part is the whole printed total.
        EXPECT_EQ(std::llround(inv.cashPart() * 100), total);
    }
}

// Each line: quantity × unit price rounded once, halves away from zero; the
// base their sum, the VAT 20 % of the base rounded so, the total base + VAT.
TEST(InvoiceSums, LinesAndVatRoundHalvesAwayFromZero)
{
    const struct {
        double price, quantity;
        qint64 cents;
    } lines[] = {
        {218.225, 1, 21823},      // the demo shop's 261.87 with VAT
        {261.87 / 1.2, 1, 21823}, // the same price as a division leaves it
        {10.025, 3, 3008},        // 30.075
        {3.33, 7, 2331},          // a price typed without VAT
        {3.3333, 7, 2333},        // 23.3331
        {0.005, 1, 1},            // the smallest half
        {2.675, 1, 268},          // stored as 2.67499999...
        {1.0005, 5, 500},         // 5.0025: no half
        {1.0001, 50, 5001},       // 50.005
        {0.125, 3, 38},           // 0.375
        {-10.025, 1, -1003},      // a discount: away from zero, below
        {-0.005, 1, -1},
        {999999999999.99, 1, 99999999999999},
    };
    // lineMoney gives whole stotinki, and lineValue must give the same amount as a double.
    for (const auto &l : lines) {
        EXPECT_EQ(lineMoney(l.price, l.quantity).cents(), l.cents) << l.price << " x " << l.quantity;
        EXPECT_DOUBLE_EQ(lineValue(l.price, l.quantity), l.cents / 100.0) << l.price << " x " << l.quantity;
    }

    const struct {
        QList<double> values;
        bool vat;
        double base, tax, total;
    } invoices[] = {
        {{218.23}, true, 218.23, 43.65, 261.88},     // 43.646
        {{0.03}, true, 0.03, 0.01, 0.04},            // 0.006 up
        {{0.02}, true, 0.02, 0.00, 0.02},            // 0.004 down
        {{2.47, 0.01}, true, 2.48, 0.50, 2.98},      // 0.496
        {{100, -10.03}, true, 89.97, 17.99, 107.96}, // a discount line: 17.994
        {{10, -12.53}, true, -2.53, -0.51, -3.04},   // below zero: -0.506 away from zero
        {{30.08, 51.10}, true, 81.18, 16.24, 97.42},
        {{218.23, -8.23}, false, 0, 0, 210.00}, // without VAT: the sum
        {{0.1, 0.2}, false, 0, 0, 0.30},        // in stotinki, not in binary fractions
    };
    for (const auto &c : invoices) {
        // invoiceSums gets already-rounded line values and rounds only the VAT.
        const InvoiceSums s = invoiceSums(c.values, c.vat);
        EXPECT_DOUBLE_EQ(s.base, c.base) << c.values.first();
        EXPECT_DOUBLE_EQ(s.vat, c.tax) << c.values.first();
        EXPECT_DOUBLE_EQ(s.total, c.total) << c.values.first();
    }
}

TEST(InvoiceSums, APriceTypedWithoutVatIsKeptAndOneWithVatShowsItsDecimals)
{
    // 12.03 with VAT has no base of whole stotinki: 10.025 a piece, 10.03 + 2.01 = 12.04 on paper.
    Invoice inv(true);
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Кабел"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("12.03")}));
    // A price without VAT that has no whole stotinka prints with the decimals it needs, here
    // three.
    EXPECT_EQ(unitPriceText(inv.lines()[0].price), QStringLiteral("10.025"));
    EXPECT_DOUBLE_EQ(inv.sumNoDDS(), 10.03);
    EXPECT_DOUBLE_EQ(inv.stDDS(), 2.01);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 12.04);
    // 10.01 typed without VAT, a hundred pieces: 1001.00, not 100 x 12.01 / 1.2.
    ASSERT_FALSE(inv.addLine({QStringLiteral("Щепсел"), QStringLiteral("бр."), QStringLiteral("100"),
                              QStringLiteral("12.01"), QStringLiteral("10.01")}));
    EXPECT_DOUBLE_EQ(inv.lines()[1].price, 10.01);
    EXPECT_DOUBLE_EQ(inv.lines()[1].suma(), 1001.00);
    EXPECT_DOUBLE_EQ(inv.sumNoDDS(), 1011.03);
    EXPECT_DOUBLE_EQ(inv.stDDS(), 202.21);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 1213.24);
    EXPECT_EQ(unitPriceText(10.01), QStringLiteral("10.01"));
    // A price with whole stotinki prints with two decimals, 10.00 included. Otherwise up to four
    // are shown: 12.01 / 1.2 = 10.008333… prints as 10.0083.
    EXPECT_EQ(unitPriceText(12.0 / 1.2), QStringLiteral("10.00"));
    EXPECT_EQ(unitPriceText(12.01 / 1.2), QStringLiteral("10.0083"));
}

TEST(InvoiceNumber, TypedDigitsArePaddedToTen)
{
    // Surrounding spaces are trimmed and the digits padded with zeros to ten.
    EXPECT_EQ(invoiceNumberText(QStringLiteral("12")), QStringLiteral("0000000012"));
    EXPECT_EQ(invoiceNumberText(QStringLiteral(" 0000000007 ")), QStringLiteral("0000000007"));
    // An empty text, letters, a sign, an exponent, eleven digits or an inner space all give an
    // empty string.
    for (const char *bad : {"", "12a", "-5", "1e5", "12345678901", "1 2"})
        EXPECT_EQ(invoiceNumberText(QString::fromUtf8(bad)), QString()) << bad;
}

TEST(InvoiceLines, VatRegisteredSellerStoresThePriceWithoutVat)
{
    Invoice inv(true);
    EXPECT_FALSE(inv.addLine(
        {QStringLiteral(" Кабел "), QStringLiteral(" бр. "), QStringLiteral("3"), QStringLiteral("12.00")}));
    ASSERT_EQ(inv.lines().size(), 1);
    EXPECT_DOUBLE_EQ(inv.lines()[0].price, 10);
    EXPECT_EQ(inv.lines()[0].stoka, QStringLiteral("Кабел"));
    EXPECT_EQ(inv.lines()[0].merka, QStringLiteral("бр."));
    EXPECT_DOUBLE_EQ(inv.sumNoDDS(), 30);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 36);
    EXPECT_DOUBLE_EQ(inv.stDDS(), 6);

    // Switching the status converts each price once, both ways.
    inv.setVat(false);
    EXPECT_DOUBLE_EQ(inv.lines()[0].price, 12);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 36);
    // A second switch to the same status changes nothing, so the price is not divided or
    // multiplied twice.
    inv.setVat(false);
    EXPECT_DOUBLE_EQ(inv.lines()[0].price, 12);
    inv.setVat(true);
    EXPECT_DOUBLE_EQ(inv.lines()[0].price, 10);
    EXPECT_DOUBLE_EQ(inv.sumNoDDS(), 30);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 36);
}

TEST(InvoiceLines, BadEntriesAreRefusedWithTheirMessage)
{
    const struct {
        const char *description, *unit, *quantity, *price;
        const char *message;
    } cases[] = {
        {"  ", "бр.", "1", "5", "Въведете описание на стоката / услугата!"},
        {"Кабел", " ", "1", "5", "Въведете мярка!"},
        {"Кабел", "бр.", "", "5", "Въведете положително число за количество!"},
        {"Кабел", "бр.", "0", "5", "Въведете положително число за количество!"},
        {"Кабел", "бр.", "-2", "5", "Въведете положително число за количество!"},
        {"Кабел", "бр.", "1e5", "5", "Въведете положително число за количество!"},
        {"Кабел", "бр.", "2", "0", "Въведете положително число!"},
        {"Кабел", "бр.", "2", "-3", "Въведете положително число!"},
        {"Кабел", "бр.", "2", "1e5", "Въведете положително число!"},
        {"Кабел", "бр.", "2", "дванадесет", "Въведете положително число!"},
    };
    for (const auto &c : cases) {
        Invoice inv;
        const auto r = inv.addLine({QString::fromUtf8(c.description), QString::fromUtf8(c.unit),
                                    QString::fromUtf8(c.quantity), QString::fromUtf8(c.price)});
        // A refusal comes back as a message with a caption, and the invoice keeps no line.
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->text, QString::fromUtf8(c.message));
        EXPECT_EQ(r->caption, QStringLiteral("Внимание"));
        EXPECT_TRUE(inv.lines().isEmpty());
    }
    Invoice comma;
    // A comma is accepted as the decimal separator: 2 * 2.50 = 5.
    EXPECT_FALSE(comma.addLine(
        {QStringLiteral("Кабел"), QStringLiteral("м"), QStringLiteral("2"), QStringLiteral("2,50")}));
    EXPECT_DOUBLE_EQ(comma.sumDDS(), 5);
}

TEST(InvoiceLines, FifteenLinesAtMostAndTheDiscountStaysLast)
{
    Invoice inv;
    // Fourteen lines at 10 make a total of 140.
    for (int i = 0; i < 14; ++i)
        ASSERT_FALSE(inv.addLine({QStringLiteral("Част %1").arg(i), QStringLiteral("бр."),
                                  QStringLiteral("1"), QStringLiteral("10")}));
    // A discount equal to the total is refused, a smaller one taken.
    auto r = inv.addDiscount({QStringLiteral("Отстъпка "), {}, {}, QStringLiteral("140")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text,
              QStringLiteral("Не може да въведете отстъпка по-голяма или равна на стойността на фактурата!"));
    r = inv.addDiscount({QStringLiteral("   "), {}, {}, QStringLiteral("20")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Въведете основание за направената отстъпка!"));
    // A 20 discount on 140 leaves 120. The discount becomes the fifteenth line.
    ASSERT_FALSE(inv.addDiscount({QStringLiteral("Отстъпка редовен клиент"), {}, {}, QStringLiteral("20")}));
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 120);
    EXPECT_TRUE(inv.canAddDiscount());

    r = inv.addLine(
        {QStringLiteral("Шестнадесета"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, tooManyLinesText());
    EXPECT_EQ(inv.lines().size(), 15);

    // Deleting a line lowers the total by its value; a new line goes before the discount.
    inv.removeLine(0);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 110);
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Нова"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_EQ(inv.lines()[13].stoka, QStringLiteral("Нова"));
    EXPECT_TRUE(inv.lines()[14].discount);
    // The discount is held as a line with a negative price, kept after all goods.
    EXPECT_DOUBLE_EQ(inv.lines()[14].price, -20);

    // A discount needs at least one line to reduce.
    Invoice empty;
    r = empty.addDiscount({QStringLiteral("Отстъпка "), {}, {}, QStringLiteral("1")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Не може да въвеждате отстъпка в празна фактура!"));
}

TEST(InvoiceLines, DeletingALineOfAVatSellerLowersBothTotals)
{
    Invoice inv(true);
    ASSERT_FALSE(
        inv.addLine({QStringLiteral("А"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("24")}));
    ASSERT_FALSE(
        inv.addLine({QStringLiteral("Б"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("6")}));
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 36);
    inv.removeLine(0);
    // Once the 20 line is gone, the figures are compared within a tolerance rather than exactly.
    EXPECT_NEAR(inv.sumNoDDS(), 10, 1e-9);
    EXPECT_NEAR(inv.sumDDS(), 12, 1e-9);
    EXPECT_NEAR(inv.stDDS(), 2, 1e-9);
}

TEST(InvoicePayment, SplitFollowsTheTotalAndBothWaysNeedTwoAmounts)
{
    Invoice inv = oneLine(100);
    // Marking both ways puts the whole total in cash, leaving nothing for the bank until a part is
    // set.
    inv.setPayment(true, true);
    EXPECT_DOUBLE_EQ(inv.cashPart(), 100);
    EXPECT_DOUBLE_EQ(inv.bankPart(), 0);
    const auto r = inv.checkPrint(true, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text,
              QStringLiteral("Отбелязали сте, че фактурата е платена едновременно и по сметка, и в брой,\n"
                             " а едната от сумите е 0"));
    // Setting one part sets the other to the rest of the total: 100 - 30 = 70.
    inv.setCashPart(30);
    EXPECT_DOUBLE_EQ(inv.bankPart(), 70);
    inv.setBankPart(250); // never more than the total
    EXPECT_DOUBLE_EQ(inv.bankPart(), 100);
    EXPECT_DOUBLE_EQ(inv.cashPart(), 0);
    inv.setBankPart(60);
    EXPECT_FALSE(inv.checkPrint(true, true));
    inv.setPayment(false, true);
    // With only the bank chosen, the bank takes the whole total.
    EXPECT_DOUBLE_EQ(inv.bankPart(), 100);
    // The figure is right-aligned to eight characters, then followed by the amount in words.
    EXPECT_EQ(Invoice::paymentText(1215.4, CurLeva),
              QStringLiteral(" 1215.40 - Хиляда двеста и петнадесет лв. 40 ст."));
}

TEST(InvoicePayment, WordsAndFiguresOfAnUnroundedTotalAgree)
{
    Invoice inv(true);
    // 3 x 3.33 without VAT: 9.99 and 11.988 with VAT.
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Услуга"), QStringLiteral("ч"), QStringLiteral("3"), QStringLiteral("3.996")}));
    EXPECT_EQ(Invoice::paymentText(inv.cashPart(), CurLeva),
              QStringLiteral("   11.99 - Единадесет лв. 99 ст."));
    EXPECT_DOUBLE_EQ(inv.printedTotal(), 11.99);
}

class InvoiceSaveTest : public SessionTest {
protected:
    // The table name goes into the query text itself, so only the literal table names the tests
    // pass belong here.
    int rowsOf(const char *table)
    {
        return db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
};

TEST_P(InvoiceSaveTest, AnInvoiceAndItsLinesAreStoredTogether)
{
    // An empty database has no invoice, and numbering starts at one.
    EXPECT_FALSE(hasInvoices(db()));
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000001"));
    Invoice inv(true);
    // Without VAT, 3 * 12 is stored as 3 * 10 and 24 as 20. The total is 60, and with 20 in cash
    // the bank part is 40.
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Кабел"), QStringLiteral("бр."), QStringLiteral("3"), QStringLiteral("12")}));
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Труд"), QStringLiteral("ч"), QStringLiteral("1"), QStringLiteral("24")}));
    inv.setPayment(true, true);
    inv.setCashPart(20);
    const QString no = saveInvoice(session, buyer(invoiceNumberText(QStringLiteral("12"))), inv);
    EXPECT_EQ(no, QStringLiteral("0000000012"));
    const QVariantList row = db().firstRow(QStringLiteral(
        "select FactNo, ClientName, ClientNDR, ClientBul, EndSum, sumBank, Deleted from FactData"));
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row[0].toString(), QStringLiteral("0000000012"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Ек'о ООД"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("1234567890"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("123456789"));
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 60);
    EXPECT_DOUBLE_EQ(row[5].toDouble(), 40);
    // A newly saved invoice has no Deleted mark.
    EXPECT_TRUE(row[6].isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("select data from FactData")).toDate(), QDate(2026, 3, 14));
    const auto lines = db().rows(
        QStringLiteral("select Stooka, Amnt, EUPrice, Merka from FactOpis where FactNo = ? order by id"),
        {no});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0].toString(), QStringLiteral("Кабел"));
    EXPECT_DOUBLE_EQ(lines[0][2].toDouble(), 10);
    EXPECT_DOUBLE_EQ(lines[1][2].toDouble(), 20);
    // The next number follows the highest number saved, not a count of rows.
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000013"));

    // The header window refuses a number that exists, unless the caller fixed it.
    InvoiceHeader again = buyer(no);
    EXPECT_EQ(checkHeader(db(), again, false).message,
              QStringLiteral("Вече съществува фактура с такъв номер!"));
    // With the flag set, the existing number passes the header check.
    EXPECT_TRUE(checkHeader(db(), again, true).ok());
    again.dn.clear();
    EXPECT_EQ(checkHeader(db(), again, true).message, QStringLiteral("Непълно въведени данни!"));
    again = buyer(QStringLiteral("0000000013"));
    // With neither cash nor bank chosen, the check asks for a payment method.
    again.cash = false;
    EXPECT_EQ(checkHeader(db(), again, false).message, QStringLiteral("Изберете начин на плащане!"));
    // Paid by bank transfer, but into no account: refused.
    again.bank = true;
    const HeaderCheck noAccount = checkHeader(db(), again, false);
    // The check names the account field, so the window can point at it.
    EXPECT_EQ(noAccount.field, HeaderField::Account);
    EXPECT_EQ(noAccount.message, QStringLiteral("Изберете банкова сметка за плащането!"));
    again.account = QStringLiteral("1234567890");
    EXPECT_TRUE(checkHeader(db(), again, false).ok());
}

// An invoice gathering many paid amounts keeps every sale number, on either engine.
TEST_P(InvoiceSaveTest, TheSaleNumbersOfManyAmountsAreStoredWhole)
{
    Invoice inv(false);
    QList<qint64> ids;
    QStringList numbers;
    // Nine amounts awaiting an invoice, 10.00 each, with sale numbers 0000001 to 0000009.
    for (int i = 1; i <= 9; ++i) {
        numbers << QStringLiteral("DT517985-0003-%1").arg(i, 7, 10, QLatin1Char('0'));
        ids << db().insert(QStringLiteral("payNoFact"), {{QStringLiteral("idClient"), 1},
                                                         {QStringLiteral("data"), QDate(2026, 3, 14)},
                                                         {QStringLiteral("opis"), QStringLiteral("Плащане")},
                                                         {QStringLiteral("suma"), 10.0},
                                                         {QStringLiteral("Unp"), numbers.last()}});
        InvoiceLine line;
        line.stoka = QStringLiteral("Плащане");
        line.amnt = 1;
        line.merka = QStringLiteral("бр.");
        line.price = 10;
        inv.appendLine(line);
    }
    // The sale numbers are joined with a comma and a space, in the order of the ids.
    EXPECT_EQ(noFactSaleNumbers(db(), ids), numbers.join(QStringLiteral(", ")));
    // Saving with the ids stores the joined numbers on the invoice and removes the amounts from
    // payNoFact.
    const QString no = saveInvoice(session, buyer(invoiceNumberText(QStringLiteral("3"))), inv, ids);
    EXPECT_EQ(db().scalar(QStringLiteral("select Unp from FactData where FactNo = ?"), {no}).toString(),
              numbers.join(QStringLiteral(", ")));
    EXPECT_EQ(rowsOf("payNoFact"), 0);
    // The stored invoice, printed again, carries them.
    const auto stored = loadInvoices(db(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(storedHeader(stored.first()).unp, numbers.join(QStringLiteral(", ")));
    // An invoice typed by hand has none.
    saveInvoice(session, buyer(invoiceNumberText(QStringLiteral("4"))), inv);
    EXPECT_TRUE(db().scalar(QStringLiteral("select Unp from FactData where FactNo = ?"),
                            {invoiceNumberText(QStringLiteral("4"))})
                    .isNull());
}

TEST_P(InvoiceSaveTest, TheRegisterAndTheReprintCarryWhatWasPrinted)
{
    std::mt19937 rng(34);
    struct Issued {
        InvoiceHeader header;
        Invoice invoice;
    };
    QList<Issued> issued;
    for (int n = 0; n < 12; ++n) {
        // Each of the twelve varies: every fourth buyer is a person, every third invoice is paid
        // by bank, and an invoice is paid in cash when it is not paid by bank or when n is even.
        // The header details vary as well.
        InvoiceHeader h = buyer(invoiceNumberText(100 + n));
        h.kind = n % 4 == 3 ? BuyerKind::Person : BuyerKind::Firm;
        h.dateNa = h.date.addDays(-1);
        h.receiver = QStringLiteral("Получил %1").arg(n);
        h.lk = QStringLiteral("64123456%1").arg(n % 10);
        h.otgClient = QStringLiteral("Отговорник %1").arg(n);
        h.systavil = QStringLiteral("Администратор");
        h.otgIzdal = QStringLiteral("Петър Иванов");
        h.bank = n % 3 == 0;
        h.cash = !h.bank || n % 2 == 0;
        if (h.bank) {
            h.bankName = QStringLiteral("Първа банка");
            h.bankCode = QStringLiteral("12345678");
            h.account = QStringLiteral("1234567890");
            h.vatAccount = QStringLiteral("1234567891");
        }
        Invoice inv = randomInvoice(rng, n % 5 != 4);
        // A discount could leave nothing to pay, and such an invoice is not saved, so the stored
        // list can be shorter than twelve.
        if (inv.printedTotal() <= 0)
            continue;
        inv.setPayment(h.cash, h.bank);
        if (h.cash && h.bank)
            inv.setCashPart(inv.printedTotal() / 3);
        h.vat = inv.vat();
        ASSERT_EQ(saveInvoice(session, h, inv), h.number);
        issued.append({h, inv});
    }
    const QList<StoredInvoice> stored = loadInvoices(db(), {}, {});
    // Stored invoices are compared one by one with the issued ones, in the order they were saved.
    ASSERT_EQ(stored.size(), issued.size());
    for (int i = 0; i < stored.size(); ++i) {
        const StoredInvoice &s = stored[i];
        const Issued &was = issued[i];
        ASSERT_EQ(s.factNo, was.header.number);
        // The register's figures are the printed ones.
        EXPECT_EQ(s.vat, was.invoice.vat());
        // Each stored figure is rounded to two decimals and then compared, in stotinki, with what
        // the invoice printed.
        EXPECT_EQ(cents(QString::number(s.sumNoDDS(), 'f', 2)), std::llround(was.invoice.sumNoDDS() * 100));
        EXPECT_EQ(cents(QString::number(s.dds(), 'f', 2)), std::llround(was.invoice.stDDS() * 100));
        EXPECT_EQ(cents(QString::number(s.endSum, 'f', 2)), std::llround(was.invoice.sumDDS() * 100));
        ASSERT_EQ(s.lines.size(), was.invoice.lines().size());
        for (int l = 0; l < s.lines.size(); ++l)
            EXPECT_DOUBLE_EQ(s.lines[l].suma(), was.invoice.lines()[l].suma());

        // Printed again: the same header and the same page but for its mark.
        const InvoiceHeader h = storedHeader(s);
        const InvoiceHeader &o = was.header;
        EXPECT_EQ(QStringList({h.name, h.dn, h.bstat, h.adres, h.mol, h.receiver, h.lk, h.otgClient, h.place,
                               h.systavil, h.otgIzdal, h.bankName, h.bankCode, h.account, h.vatAccount}),
                  QStringList({o.name, o.dn, o.bstat, o.adres, o.mol, o.receiver, o.lk, o.otgClient, o.place,
                               o.systavil, o.otgIzdal, o.bankName, o.bankCode, o.account, o.vatAccount}));
        EXPECT_EQ(h.kind, o.kind);
        EXPECT_EQ(h.dateNa, o.dateNa);
        EXPECT_EQ(h.vat, o.vat);
        EXPECT_EQ(h.cash, o.cash);
        EXPECT_EQ(h.bank, o.bank);
        EXPECT_FALSE(s.printed);
        // The first page text is the original or duplicate mark. Every text after it must be
        // identical between the reprint and the original.
        EXPECT_EQ(TqrFact(printOf(h, reprintInvoice(s)), {}).pageTexts(TqrFact::duplicateMark()).mid(1),
                  TqrFact(printOf(o, was.invoice), {}).pageTexts(TqrFact::originalMark()).mid(1))
            << s.factNo.toStdString();
    }
    // An invoice stays unprinted until markPrinted is called for its number.
    markPrinted(session, stored.first().factNo);
    EXPECT_TRUE(loadInvoice(db(), stored.first().id)->printed);
}

// Invoices typed by a clerk and issued for amounts awaiting an invoice (at
// their price without VAT, as the division leaves it: halves of a stotinka
// among them) are stored as they add up on paper; the register's totals are
// the sums of the printed figures.
TEST_P(InvoiceSaveTest, EveryStoredInvoiceAddsUpOnPaperAndInTheRegister)
{
    std::mt19937 rng(2597);
    qint64 endSum = 0, base = 0, tax = 0;
    for (int n = 0; n < 40; ++n) {
        Invoice inv(n % 4 != 3);
        if (n % 2 == 0) {
            // 26187 stotinki with VAT is 261.87 / 1.2 = 218.225 without it, half a stotinka that
            // must round up to 218.23.
            QList<qint64> amounts{26187}; // 218.225 without VAT
            for (int i = std::uniform_int_distribution<int>(1, 10)(rng); i > 0; --i)
                amounts << std::uniform_int_distribution<qint64>(1, 999999)(rng);
            for (const qint64 cents : amounts) {
                InvoiceLine line;
                line.stoka = QStringLiteral("Ремонт - сервизна поръчка № %1").arg(cents);
                line.merka = QStringLiteral("бр.");
                // A VAT seller stores the unrounded price left by the division. A seller without
                // VAT stores the amount itself.
                line.price = inv.vat() ? cents / 100.0 / kVatFactor : cents / 100.0;
                inv.appendLine(line);
            }
        } else {
            inv = randomInvoice(rng, inv.vat());
        }
        if (inv.printedTotal() <= 0)
            continue;
        saveInvoice(session, buyer(invoiceNumberText(n + 1)), inv);
        // Each invoice's printed figures are added up in stotinki, to compare later with the
        // register's totals.
        endSum += std::llround(inv.printedTotal() * 100);
        base += std::llround(inv.sumNoDDS() * 100);
        tax += std::llround(inv.stDDS() * 100);
    }
    // invoicesOffPaper lists any stored invoice whose figures do not add up on paper, so the list
    // must be empty.
    const QStringList off = invoicesOffPaper(db());
    EXPECT_TRUE(off.isEmpty()) << off.join(QLatin1Char('\n')).toStdString();
    // The half of a stotinka went up.
    EXPECT_GT(db().scalar(QStringLiteral("select count(*) from FactOpis where EUPrice = ? and Suma = ?"),
                          {218.225, 218.23})
                  .toInt(),
              0);
    const RegisterTotals totals =
        registerTotals(db(), loadInvoices(db(), {}, {}), {}, {}, QDate(2026, 3, 14));
    EXPECT_EQ(totals.currency, CurLeva);
    EXPECT_EQ(Money::fromAmount(totals.endSum).cents(), endSum);
    EXPECT_EQ(Money::fromAmount(totals.base).cents(), base);
    EXPECT_EQ(Money::fromAmount(totals.vat).cents(), tax);
}

TEST_P(InvoiceSaveTest, AnInvoiceStoredBeforeItsFiguresReadsThemFromItsLines)
{
    // As an earlier version stored them: the unrounded price without VAT, the rounded total, nothing else.
    const struct {
        const char *no;
        double endSum;
        QList<std::pair<double, double>> lines; // quantity, price
        bool vat;
        double base, tax;
    } cases[] = {
        // The total as printed; the line 10.025 is 10.03 and the VAT the rest, so the reprint adds up.
        {"0000000001", 12.03, {{1, 12.03 / 1.2}}, true, 10.03, 2.00},
        {"0000000002", 100, {{2, 50}}, false, 0, 0},
        {"0000000003", 36.06, {{3, 10.008333333333333}, {1, 0.025}}, true, 30.05, 6.01},
    };
    for (const auto &c : cases) {
        db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QLatin1String(c.no)},
                                                 {QStringLiteral("ClientName"), QStringLiteral("Гама АД")},
                                                 {QStringLiteral("data"), QDate(2024, 2, 1)},
                                                 {QStringLiteral("EndSum"), c.endSum},
                                                 {QStringLiteral("sumBank"), 0.0}});
        for (const auto &[amnt, price] : c.lines)
            db().insert(QStringLiteral("FactOpis"), {{QStringLiteral("FactNo"), QLatin1String(c.no)},
                                                     {QStringLiteral("Stooka"), QStringLiteral("Услуга")},
                                                     {QStringLiteral("Amnt"), amnt},
                                                     {QStringLiteral("EUPrice"), price},
                                                     {QStringLiteral("Merka"), QStringLiteral("бр.")}});
    }
    const QList<StoredInvoice> stored = loadInvoices(db(), {}, {});
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const StoredInvoice &s = stored[i];
        EXPECT_EQ(s.vat, cases[i].vat) << cases[i].no;
        EXPECT_DOUBLE_EQ(Money::rounded(s.sumNoDDS()), cases[i].base) << cases[i].no;
        EXPECT_DOUBLE_EQ(Money::rounded(s.dds()), cases[i].tax) << cases[i].no;
        // Rows stored this way count as already printed.
        EXPECT_TRUE(s.printed);
        // What the earlier version did not keep is not made up.
        const InvoiceHeader h = storedHeader(s);
        EXPECT_EQ(h.receiver, QString());
        EXPECT_EQ(h.otgClient, QString());
        // With no payment stored, the reprint shows cash only.
        EXPECT_TRUE(h.cash);
        EXPECT_FALSE(h.bank);
        // The reprinted invoice totals the stored EndSum exactly.
        EXPECT_DOUBLE_EQ(reprintInvoice(s).sumDDS(), cases[i].endSum);
    }
}

TEST_P(InvoiceSaveTest, ANumberTakenMeanwhileIsReplacedAndAFailureUsesNone)
{
    const QString first = saveInvoice(session, buyer(QStringLiteral("0000000100")), oneLine(10));
    // Two windows showed 0000000101; the second to save gets the next one.
    const QString shown = nextInvoiceNumber(db());
    // Both windows offer 0000000101. The first save keeps it, and the second is given 0000000102.
    EXPECT_EQ(saveInvoice(session, buyer(shown), oneLine(20)), QStringLiteral("0000000101"));
    EXPECT_EQ(saveInvoice(session, buyer(shown), oneLine(30)), QStringLiteral("0000000102"));

    // A save that fails half-way leaves nothing and skips no number.
    {
        // The save runs inside a transaction that is never committed, so leaving the block rolls
        // back its rows and its number.
        data::Transaction tx(db());
        saveInvoice(session, buyer(nextInvoiceNumber(db())), oneLine(40));
        // not committed: rolled back with the outer action
    }
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000103"));
    // Only the three committed invoices remain, each with one line.
    EXPECT_EQ(rowsOf("FactData"), 3);
    EXPECT_EQ(rowsOf("FactOpis"), 3);
    EXPECT_EQ(first, QStringLiteral("0000000100"));
}

TEST_P(InvoiceSaveTest, TotalsOutOfRangeAreRefusedBeforeAnythingIsWritten)
{
    Invoice inv = oneLine(10);
    // The discount is under the total, so addLine accepts it, yet checkSave refuses the amount
    // left over.
    ASSERT_FALSE(inv.addDiscount({QStringLiteral("Отстъпка"), {}, {}, QStringLiteral("9.999")}));
    auto r = inv.checkSave();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Не може стойността на фактурата да е отрицателно число или нула!"));

    Invoice big;
    // 999999999999.99 is the largest total a save accepts.
    ASSERT_FALSE(big.addLine({QStringLiteral("Сграда"), QStringLiteral("бр."), QStringLiteral("1"),
                              QStringLiteral("999999999999.99")}));
    EXPECT_FALSE(big.checkSave());
    // One more stotinka would push the total past that ceiling, so addLine refuses it.
    r = big.addLine(
        {QStringLiteral("Още"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("0.01")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Стойността на фактурата не може да надхвърля 999 999 999 999.99!"));
}

TEST_P(InvoiceSaveTest, ComputersSavingAtOnceNeverShareANumber)
{
    // Number 0000000001 is taken first, so every clerk below asks for 0000000002.
    saveInvoice(session, buyer(QStringLiteral("0000000001")), oneLine(1));
    std::atomic<int> failures{0};
    QStringList numbers;
    std::mutex m;
    auto clerk = [&] {
        try {
            // Each thread opens its own connection and saves through a session that everyRight
            // builds on it, so the saves compete the way separate computers would.
            const std::unique_ptr<data::Database> own = openAnother();
            for (int i = 0; i < 5; ++i) {
                // Every window shows the same next number.
                const QString no =
                    saveInvoice(everyRight(*own), buyer(QStringLiteral("0000000002")), oneLine(10 + i));
                // The list is shared by the three threads, so it is appended under the mutex.
                std::lock_guard<std::mutex> lock(m);
                numbers << no;
            }
        } catch (const std::exception &e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(clerk), b(clerk), c(clerk);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    numbers.sort();
    // Fifteen saves by three clerks must receive exactly the numbers 2 to 16, with none repeated
    // or skipped.
    QStringList expected;
    for (int i = 2; i <= 16; ++i)
        expected << invoiceNumberText(i);
    EXPECT_EQ(numbers, expected);
    // Sixteen invoices of one line each, the first included.
    EXPECT_EQ(rowsOf("FactOpis"), 16);
}

// Instantiates the parameterised suite, so each InvoiceSaveTest runs on each database engine.
MORLENTA_ON_BOTH_ENGINES(InvoiceSaveTest);
