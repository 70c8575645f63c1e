// What a consumer is shown or given in a shop in euro also carries the leva
// at the fixed rate until the shop's "Двойно обозначаване до" day; in euro
// alone after it; and a shop that keeps leva sees nothing new.

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "data/database.h"
#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "orders/tfrm_otchet.h"
#include "platform/money_edit.h"
#include "sales/goods_receipt.h"
#include "sales/tsr_sale.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace morlenta;
using morlenta::test::click;
using morlenta::test::SessionTest;

namespace {

class DualDisplayTest : public SessionTest {
protected:
    // Records one changeover row with a fixed day and kind. The cases below call it the first time
    // they want a shop in euro, and from then on they treat the shop as in euro.
    void changeOver()
    {
        db().insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1},
                                                   {QStringLiteral("Day"), QDate(2026, 1, 1)},
                                                   {QStringLiteral("Kind"), 1}});
    }
    // Dual display on (its last day is tomorrow) or over (it was yesterday).
    void dualUntil(bool on)
    {
        // The day is stored as text through dateText, one day ahead of today or one day behind it,
        // so each case lands firmly on one side of it.
        prefs->setStr(QLatin1String(Pref::DualUntil), dateText(QDate::currentDate().addDays(on ? 1 : -1)));
    }
    // Runs pdftotext with -raw, with "-" so it writes to standard output, and returns what it
    // printed. If the tool cannot start or runs past the 20-second wait, the text comes back short
    // or empty and the caller's check fails on it.
    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Set once changeOver has run in a test, so a later euro case does not insert the changeover
    // row a second time. The row then stays for the rest of that test, which is why the leva case
    // comes first in those lists.
    bool euroFromSet_ = false;
};

} // namespace

TEST_P(DualDisplayTest, TheCounterSalePanelShowsTheLevaOfItsEuroTotal)
{
    setMultiCurrency(true);
    db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), QDate::currentDate()},
                                              {QStringLiteral("USD"), 0.92},
                                              {QStringLiteral("EUR"), 1.0}});
    // The part is bought and sold in EUR, at 15.00 for sale, with 3 in stock, and is found by its
    // barcode when scanned.
    db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Зарядно")},
                                          {QStringLiteral("inPrice"), 10.0},
                                          {QStringLiteral("ipVal"), CurEur},
                                          {QStringLiteral("salePrice"), 15.0},
                                          {QStringLiteral("opVal"), CurEur},
                                          {QStringLiteral("amnt"), 3},
                                          {QStringLiteral("barcode"), QStringLiteral("4800000000017")}});
    const struct {
        bool euro, dual;
        const char *shown;
    } cases[] = {
        {false, true, "30.00 EUR"}, // a shop that keeps leva: as ever
        {true, true, "30.00 EUR (58.67 лв.)"},
        {true, false, "30.00 EUR"},
    };
    for (const auto &c : cases) {
        if (c.euro && !euroFromSet_) {
            changeOver();
            euroFromSet_ = true;
        }
        dualUntil(c.dual);
        // A new panel for each case, so nothing shown by one case carries into the next.
        sales::TsrSale w(session, nullptr);
        w.show();
        w.barcodeScanned(QStringLiteral("4800000000017"));
        ASSERT_TRUE(w.saleShown());
        w.eAmnt->setFocus();
        // Selecting the amount first makes the typed "2" replace what the field holds instead of
        // being added to it.
        w.eAmnt->selectAll();
        QTest::keyClicks(w.eAmnt, QStringLiteral("2"));
        EXPECT_EQ(w.tmpPrice->text(), QString::fromUtf8(c.shown)) << c.euro << c.dual;
        click(w.btnCancel);
    }
}

TEST_P(DualDisplayTest, TheGoodsReceiptTotalInEuroCarriesItsLeva)
{
    sales::GoodsReceipt r;
    r.number = 12;
    r.day = QDate::currentDate();
    r.issuer = QStringLiteral("Сервиз");
    r.recipient = QStringLiteral("Агро ООД");
    // Quantity 2 at 25.565 EUR makes the total 2 x 25.565 = 51.13, and 51.13 x 1.95583 = 100.0016
    // is printed as 100.00 лв.
    r.lines.push_back(
        {QStringLiteral("Зарядни"), QStringLiteral("Зарядно"), {}, {}, {}, {}, 2, 25.565, CurEur});
    r.prefs = prefs.get();
    const struct {
        bool euro, dual;
        const char *total;
    } cases[] = {
        {true, true, "Общо (EUR): 51.13 EUR (100.00 лв.)"},
        {true, false, "Общо (EUR): 51.13"},
        {false, true, "Общо (EUR): 51.13"},
    };
    for (const auto &c : cases) {
        dualUntil(c.dual);
        // Here the shop's currency is a field of the receipt itself, not the changeover row, so
        // the leva case can come last.
        r.ownEuro = c.euro;
        // Each case writes over the same file and reads it back through pdftotext, and the total
        // must appear there as one whole line.
        const QString path = tempPath(QStringLiteral("receipt.pdf"));
        ASSERT_TRUE(sales::writeGoodsReceiptPdf(path, r));
        const QStringList lines = pdfText(path).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.total))) << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(DualDisplayTest, ThePaymentOfAnOrderShowsTheLevaOfItsEuroTotal)
{
    db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Техник")},
                                           {QStringLiteral("Active"), true},
                                           {QStringLiteral("worker"), 0}});
    // An order that is ready and unpaid, with a fee of 10.00 and a total of 70.00. The clerk then
    // types 75 as the sum, and 75 x 1.95583 = 146.687 is shown as 146.69 лв. beside 75.00 EUR.
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 21},
                                             {QStringLiteral("clientNames"), QStringLiteral("Иван")},
                                             {QStringLiteral("TypeWarr"), 0},
                                             {QStringLiteral("ready"), true},
                                             {QStringLiteral("payed"), false},
                                             {QStringLiteral("taksa"), 10.0},
                                             {QStringLiteral("sumAll"), 70.0},
                                             {QStringLiteral("porState"), 3}});
    // An empty expected text means the label must be both hidden and blank.
    const struct {
        bool euro, dual;
        const char *shown;
    } cases[] = {
        {false, true, ""},
        {true, true, "Сума за плащане: 75.00 EUR (146.69 лв.)"},
        {true, false, ""},
    };
    for (const auto &c : cases) {
        if (c.euro && !euroFromSet_) {
            changeOver();
            euroFromSet_ = true;
        }
        dualUntil(c.dual);
        orders::TfrmOtchet w(session, 21, orders::OrderMode::Pay);
        w.show();
        auto *dual = w.findChild<QLabel *>(QStringLiteral("lbDual"));
        ASSERT_NE(dual, nullptr);
        // The client is asked for the total the clerk types.
        w.eSuma->setFocus();
        w.eSuma->selectAll();
        QTest::keyClicks(w.eSuma, QStringLiteral("75"));
        EXPECT_EQ(dual->isVisible(), *c.shown != 0);
        EXPECT_EQ(dual->text(), QString::fromUtf8(c.shown));
        // Closes the dialog as rejected, so the next case opens a fresh one on the same order.
        w.done(QDialog::Rejected);
    }
}

TEST_P(DualDisplayTest, TheAirConditionerCardsPriceBlankIsInTodaysOwnCurrency)
{
    // The default templates go into a temporary folder that the session points at, and the Matrix
    // printer is chosen in the local settings before any card is filled.
    const QString folder = tempPath(QStringLiteral("templates"));
    documents::installDefaultTemplates(folder);
    session.templatesFolder = folder;
    settings().setValue(QLatin1String(Local::Printer), QStringLiteral("Matrix"));
    const struct {
        bool euro, dual;
        const char *price;
    } cases[] = {
        {false, true, "Цена: ................ лв."},
        {true, true, "Цена: ................ EUR (................ лв.)"},
        {true, false, "Цена: ................ EUR"},
    };
    for (const auto &c : cases) {
        if (c.euro && !euroFromSet_) {
            changeOver();
            euroFromSet_ = true;
        }
        dualUntil(c.dual);
        documents::ConditionerInput in;
        // fillTemplate hands the callback a matrix flag. The callback builds the values from an
        // empty ConditionerInput and the shop data loaded from the database.
        const auto doc =
            documents::fillTemplate(documents::DocumentKind::Conditioners, session, [&](bool matrix) {
                return documents::conditionerValues(in, documents::loadShopData(db()), matrix);
            });
        ASSERT_TRUE(doc.ok);
        // Lines are trimmed so that only the price blank's own text is compared, not the spacing
        // around it in the template.
        QStringList lines;
        for (const QString &line : doc.text.split(QLatin1Char('\n')))
            lines << line.trimmed();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.price))) << doc.text.toStdString();
    }
}

MORLENTA_ON_BOTH_ENGINES(DualDisplayTest);
