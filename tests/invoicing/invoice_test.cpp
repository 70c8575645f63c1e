#include "invoicing/invoice.h"

#include "data/database.h"
#include "data/transaction.h"
#include "support/every_right.h"
#include "support/session_fixture.h"

#include <atomic>
#include <thread>

using namespace morlenta;
using namespace morlenta::invoicing;
using namespace morlenta::test;

namespace {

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

Invoice oneLine(double priceWithVat, bool vat = false)
{
    Invoice inv(vat);
    EXPECT_FALSE(inv.addLine({QStringLiteral("Ремонт"), QStringLiteral("бр."), QStringLiteral("1"),
                              QString::number(priceWithVat, 'f', 2)}));
    return inv;
}

} // namespace

TEST(InvoiceNumber, TypedDigitsArePaddedToTen)
{
    EXPECT_EQ(invoiceNumberText(QStringLiteral("12")), QStringLiteral("0000000012"));
    EXPECT_EQ(invoiceNumberText(QStringLiteral(" 0000000007 ")), QStringLiteral("0000000007"));
    for (const char *bad : {"", "12a", "-5", "1e5", "12345678901", "1 2"})
        EXPECT_EQ(invoiceNumberText(QString::fromUtf8(bad)), QString()) << bad;
}

TEST(InvoiceLines, VatRegisteredSellerStoresThePriceWithoutVat)
{
    Invoice inv(true);
    EXPECT_FALSE(inv.addLine({QStringLiteral(" Кабел "), QStringLiteral(" бр. "), QStringLiteral("3"),
                              QStringLiteral("12.00")}));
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
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->text, QString::fromUtf8(c.message));
        EXPECT_EQ(r->caption, QStringLiteral("Внимание"));
        EXPECT_TRUE(inv.lines().isEmpty());
    }
    Invoice comma;
    EXPECT_FALSE(comma.addLine({QStringLiteral("Кабел"), QStringLiteral("м"), QStringLiteral("2"), QStringLiteral("2,50")}));
    EXPECT_DOUBLE_EQ(comma.sumDDS(), 5);
}

TEST(InvoiceLines, FifteenLinesAtMostAndTheDiscountStaysLast)
{
    Invoice inv;
    for (int i = 0; i < 14; ++i)
        ASSERT_FALSE(inv.addLine({QStringLiteral("Част %1").arg(i), QStringLiteral("бр."), QStringLiteral("1"),
                                  QStringLiteral("10")}));
    // A discount equal to the total is refused, a smaller one taken.
    auto r = inv.addDiscount({QStringLiteral("Отстъпка "), {}, {}, QStringLiteral("140")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Не може да въведете отстъпка по-голяма или равна на стойността на фактурата!"));
    r = inv.addDiscount({QStringLiteral("   "), {}, {}, QStringLiteral("20")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Въведете основание за направената отстъпка!"));
    ASSERT_FALSE(inv.addDiscount({QStringLiteral("Отстъпка редовен клиент"), {}, {}, QStringLiteral("20")}));
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 120);
    EXPECT_TRUE(inv.canAddDiscount());

    r = inv.addLine({QStringLiteral("Шестнадесета"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, tooManyLinesText());
    EXPECT_EQ(inv.lines().size(), 15);

    // Deleting a line lowers the total by its value; a new line goes before the discount.
    inv.removeLine(0);
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 110);
    ASSERT_FALSE(inv.addLine({QStringLiteral("Нова"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_EQ(inv.lines()[13].stoka, QStringLiteral("Нова"));
    EXPECT_TRUE(inv.lines()[14].discount);
    EXPECT_DOUBLE_EQ(inv.lines()[14].price, -20);

    Invoice empty;
    r = empty.addDiscount({QStringLiteral("Отстъпка "), {}, {}, QStringLiteral("1")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Не може да въвеждате отстъпка в празна фактура!"));
}

TEST(InvoiceLines, DeletingALineOfAVatSellerLowersBothTotals)
{
    Invoice inv(true);
    ASSERT_FALSE(inv.addLine({QStringLiteral("А"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("24")}));
    ASSERT_FALSE(inv.addLine({QStringLiteral("Б"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("6")}));
    EXPECT_DOUBLE_EQ(inv.sumDDS(), 36);
    inv.removeLine(0);
    EXPECT_NEAR(inv.sumNoDDS(), 10, 1e-9);
    EXPECT_NEAR(inv.sumDDS(), 12, 1e-9);
    EXPECT_NEAR(inv.stDDS(), 2, 1e-9);
}

TEST(InvoicePayment, SplitFollowsTheTotalAndBothWaysNeedTwoAmounts)
{
    Invoice inv = oneLine(100);
    inv.setPayment(true, true);
    EXPECT_DOUBLE_EQ(inv.cashPart(), 100);
    EXPECT_DOUBLE_EQ(inv.bankPart(), 0);
    const auto r = inv.checkPrint(true, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Отбелязали сте, че фактурата е платена едновременно и по сметка, и в брой,\n"
                                      " а едната от сумите е 0"));
    inv.setCashPart(30);
    EXPECT_DOUBLE_EQ(inv.bankPart(), 70);
    inv.setBankPart(250); // never more than the total
    EXPECT_DOUBLE_EQ(inv.bankPart(), 100);
    EXPECT_DOUBLE_EQ(inv.cashPart(), 0);
    inv.setBankPart(60);
    EXPECT_FALSE(inv.checkPrint(true, true));
    inv.setPayment(false, true);
    EXPECT_DOUBLE_EQ(inv.bankPart(), 100);
    EXPECT_EQ(Invoice::paymentText(1215.4), QStringLiteral(" 1215.40 - Хиляда двеста и петнадесет лв. 40 ст."));
}

TEST(InvoicePayment, WordsAndFiguresOfAnUnroundedTotalAgree)
{
    Invoice inv(true);
    // 3 x 3.33 without VAT: 9.99 and 11.988 with VAT.
    ASSERT_FALSE(inv.addLine({QStringLiteral("Услуга"), QStringLiteral("ч"), QStringLiteral("3"), QStringLiteral("3.996")}));
    EXPECT_EQ(Invoice::paymentText(inv.cashPart()), QStringLiteral("   11.99 - Единадесет лв. 99 ст."));
    EXPECT_DOUBLE_EQ(inv.printedTotal(), 11.99);
}

class InvoiceSaveTest : public SessionTest {
protected:
    int rowsOf(const char *table) { return db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(); }
};

TEST_P(InvoiceSaveTest, AnInvoiceAndItsLinesAreStoredTogether)
{
    EXPECT_FALSE(hasInvoices(db()));
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000001"));
    Invoice inv(true);
    ASSERT_FALSE(inv.addLine({QStringLiteral("Кабел"), QStringLiteral("бр."), QStringLiteral("3"), QStringLiteral("12")}));
    ASSERT_FALSE(inv.addLine({QStringLiteral("Труд"), QStringLiteral("ч"), QStringLiteral("1"), QStringLiteral("24")}));
    inv.setPayment(true, true);
    inv.setCashPart(20);
    const QString no = saveInvoice(session, buyer(invoiceNumberText(QStringLiteral("12"))), inv);
    EXPECT_EQ(no, QStringLiteral("0000000012"));
    const QVariantList row = db().firstRow(
        QStringLiteral("select FactNo, ClientName, ClientNDR, ClientBul, EndSum, sumBank, Deleted from FactData"));
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row[0].toString(), QStringLiteral("0000000012"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Ек'о ООД"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("1234567890"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("123456789"));
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 60);
    EXPECT_DOUBLE_EQ(row[5].toDouble(), 40);
    EXPECT_TRUE(row[6].isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("select data from FactData")).toDate(), QDate(2026, 3, 14));
    const auto lines = db().rows(QStringLiteral("select Stooka, Amnt, EUPrice, Merka from FactOpis where FactNo = ? order by id"),
                                 {no});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0].toString(), QStringLiteral("Кабел"));
    EXPECT_DOUBLE_EQ(lines[0][2].toDouble(), 10);
    EXPECT_DOUBLE_EQ(lines[1][2].toDouble(), 20);
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000013"));

    // The header window refuses a number that exists, unless the caller fixed it.
    InvoiceHeader again = buyer(no);
    EXPECT_EQ(checkHeader(db(), again, false).message, QStringLiteral("Вече съществува фактура с такъв номер!"));
    EXPECT_TRUE(checkHeader(db(), again, true).ok());
    again.dn.clear();
    EXPECT_EQ(checkHeader(db(), again, true).message, QStringLiteral("Непълно въведени данни!"));
    again = buyer(QStringLiteral("0000000013"));
    again.cash = false;
    EXPECT_EQ(checkHeader(db(), again, false).message, QStringLiteral("Изберете начин на плащане!"));
}

TEST_P(InvoiceSaveTest, ANumberTakenMeanwhileIsReplacedAndAFailureUsesNone)
{
    const QString first = saveInvoice(session, buyer(QStringLiteral("0000000100")), oneLine(10));
    // Two windows showed 0000000101; the second to save gets the next one.
    const QString shown = nextInvoiceNumber(db());
    EXPECT_EQ(saveInvoice(session, buyer(shown), oneLine(20)), QStringLiteral("0000000101"));
    EXPECT_EQ(saveInvoice(session, buyer(shown), oneLine(30)), QStringLiteral("0000000102"));

    // A save that fails half-way leaves nothing and skips no number.
    {
        data::Transaction tx(db());
        saveInvoice(session, buyer(nextInvoiceNumber(db())), oneLine(40));
        // not committed: rolled back with the outer action
    }
    EXPECT_EQ(nextInvoiceNumber(db()), QStringLiteral("0000000103"));
    EXPECT_EQ(rowsOf("FactData"), 3);
    EXPECT_EQ(rowsOf("FactOpis"), 3);
    EXPECT_EQ(first, QStringLiteral("0000000100"));
}

TEST_P(InvoiceSaveTest, TotalsOutOfRangeAreRefusedBeforeAnythingIsWritten)
{
    Invoice inv = oneLine(10);
    ASSERT_FALSE(inv.addDiscount({QStringLiteral("Отстъпка"), {}, {}, QStringLiteral("9.999")}));
    auto r = inv.checkSave();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Не може стойността на фактурата да е отрицателно число или нула!"));

    Invoice big;
    ASSERT_FALSE(big.addLine({QStringLiteral("Сграда"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("999999999999.99")}));
    EXPECT_FALSE(big.checkSave());
    r = big.addLine({QStringLiteral("Още"), QStringLiteral("бр."), QStringLiteral("1"), QStringLiteral("0.01")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("Стойността на фактурата не може да надхвърля 999 999 999 999.99!"));
}

TEST_P(InvoiceSaveTest, ComputersSavingAtOnceNeverShareANumber)
{
    saveInvoice(session, buyer(QStringLiteral("0000000001")), oneLine(1));
    std::atomic<int> failures{0};
    QStringList numbers;
    std::mutex m;
    auto clerk = [&] {
        try {
            const std::unique_ptr<data::Database> own = openAnother();
            for (int i = 0; i < 5; ++i) {
                // Every window shows the same next number.
                const QString no = saveInvoice(everyRight(*own), buyer(QStringLiteral("0000000002")), oneLine(10 + i));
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
    QStringList expected;
    for (int i = 2; i <= 16; ++i)
        expected << invoiceNumberText(i);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(rowsOf("FactOpis"), 16);
}

MORLENTA_ON_BOTH_ENGINES(InvoiceSaveTest);
