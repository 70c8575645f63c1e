/*
 * Drives the TsrTransact account window with Qt test events. It opens on suppliers, or on clients
 * when given Party::Client. SetUp inserts two suppliers and three leva payments dated relative to
 * the current date, so the window's default period holds exactly one Elko row. Tests read the grid
 * through notesShown, the balance fields, the entry panel opened by btnTransact, and the PDF
 * written after preparePrint. A booking made here must reach payments and kasa with the same
 * values and till text that PartyAccount writes.
 */
#include "common/money.h"
#include "finance/cash_ledger.h"
#include "finance/finance_fixture.h"
#include "finance/party_account.h"
#include "finance/tsr_transact.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "platform/pdf_text.h"
#include "support/shown_column.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::FinanceTest;

namespace {

class TransactWindowTest : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        if (IsSkipped())
            return;
        // The footer is looked for in the printed PDF.
        session.printFooter = QStringLiteral("Сервиз Морлента - тел. 0888 000 000");
        elko =
            db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Елко ООД")}});
        mobil =
            db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобилтех")}});
        const QDate today = QDate::currentDate();
        // This always falls in the previous month, three days before its first day: on 15 June,
        // -(15 - 1) - 3 = -17 gives 29 May.
        addRow(elko, today.addDays(-(today.day() - 1) - 3), 300,
               QStringLiteral("Доставка стара")); // last month
        addRow(elko, today, 120.5, QStringLiteral("Доставка днес"));
        addRow(mobil, today, 80, QStringLiteral("Доставка Мобилтех"));
    }
    // idVal is always 1, which the balance fields count as leva (300 + 120.5 shows as 420.50).
    void addRow(qint64 idDost, const QDate &day, double amount, const QString &notes)
    {
        db().insert(QStringLiteral("payments"), {{QStringLiteral("Data"), day},
                                                 {QStringLiteral("Chas"), QTime(9, 0)},
                                                 {QStringLiteral("Suma"), amount},
                                                 {QStringLiteral("idVal"), 1},
                                                 {QStringLiteral("Notes"), notes},
                                                 {QStringLiteral("idDost"), idDost}});
    }
    // Finds the column captioned "Основание" in the grid's flat table and collects its cell from
    // each line. If the caption is missing, notes stays -1 and value(-1) gives empty strings.
    static QStringList notesShown(const DataGrid &g)
    {
        QStringList out;
        const GridTable t = g.flatTable();
        int notes = -1;
        for (int i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].caption == QStringLiteral("Основание"))
                notes = i;
        for (const GridTableLine &l : t.lines)
            out << l.cells.value(notes);
        return out;
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    qint64 elko = 0, mobil = 0;
};

} // namespace

TEST_P(TransactWindowTest, ClerkPaysTheSupplierFromTheEntryPanel)
{
    TsrTransact w(session);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QDate today = QDate::currentDate();
    // The first supplier in the combo is Elko.
    EXPECT_EQ(w.cmbDost->currentText(), QStringLiteral("Елко ООД"));
    // The default period runs from the first of the current month to today.
    EXPECT_EQ(w.date1->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(w.date2->date(), today);
    // Refresh is disabled until a filter changes.
    EXPECT_FALSE(w.btnRefresh->isEnabled());
    // Only today's Elko row falls in the month; last month's row is outside it.
    EXPECT_EQ(notesShown(*w.grid), QStringList{QStringLiteral("Доставка днес")});
    EXPECT_EQ(w.eBGN->text(), QStringLiteral("420.50")); // the whole account, not the month
    EXPECT_EQ(w.eUSD->text(), QStringLiteral("0.00"));

    // The other supplier, then back, with the start of the period cleared: every row.
    w.cmbDost->setCurrentIndex(1);
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    click(w.btnRefresh);
    EXPECT_EQ(notesShown(*w.grid), QStringList{QStringLiteral("Доставка Мобилтех")});
    EXPECT_EQ(w.eBGN->text(), QStringLiteral("80.00"));
    w.cmbDost->setCurrentIndex(0);
    // The minimum date clears the start of the period, so both Elko rows are listed.
    w.date1->setDate(w.date1->minimumDate());
    click(w.btnRefresh);
    EXPECT_EQ(notesShown(*w.grid).size(), 2);

    click(w.btnTransact);
    ASSERT_TRUE(w.entering());
    EXPECT_TRUE(w.pPay->isVisible());
    // While the panel is open, the window's other buttons wait.
    EXPECT_FALSE(w.btnTransact->isEnabled()) << "the rest of the window waits";
    // The amount starts at "0" and has focus, ready to be typed over.
    EXPECT_EQ(w.eSuma->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.eSuma->hasFocus());
    w.close();
    // Closing is refused while an entry is open.
    EXPECT_TRUE(w.isVisible()) << "not while the entry panel is open";

    // A bad amount keeps the panel and writes nothing (letters never get into the field).
    QTest::keyClicks(w.eSuma, QStringLiteral("1e.5.0"));
    // Letters are dropped but repeated points are kept, so the field can hold a value the parser
    // then refuses.
    EXPECT_EQ(w.eSuma->text(), QStringLiteral("1.5.0"));
    w.eNote->setText(QStringLiteral("Плащане фактура 7")); // typed text: keyClicks is ASCII only
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Моля въведете положително число!"));
    EXPECT_TRUE(w.pPay->isVisible());
    EXPECT_TRUE(w.eSuma->hasFocus());
    // The refused amount left payments at the three rows from SetUp.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payments")).toInt(), 3);

    w.eSuma->setText(QStringLiteral("100"));
    prompt.expectQuestion(QStringLiteral("Моля потвърдете транзакцията!"), PromptAnswer::Yes);
    click(w.btnRec);
    // A confirmed booking closes the panel and returns focus to the supplier combo.
    EXPECT_FALSE(w.entering());
    EXPECT_FALSE(w.pPay->isVisible());
    EXPECT_TRUE(w.cmbDost->hasFocus());
    // 420.50 - 100 = 320.50: the balance shown is refreshed from the whole account.
    EXPECT_EQ(w.eBGN->text(), QStringLiteral("320.50"));
    // Three rows: the period start is still cleared and the new row is dated today.
    EXPECT_EQ(notesShown(*w.grid).size(), 3);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from payments where Notes = ?"),
                                 {QStringLiteral("Плащане фактура 7")})
                         .toDouble(),
                     -100);
    // The till takes the same -100 in leva.
    EXPECT_DOUBLE_EQ(cashBalances(db())[0], -100);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa")).toString(),
              directionCaption(Party::Supplier, AccountDirection::Lower) + QStringLiteral(" - Елко ООД"));

    // preparePrint must succeed before the grid can write the PDF.
    ASSERT_TRUE(w.preparePrint());
    const QString pdf = tempPath(QStringLiteral("transact.pdf"));
    ASSERT_TRUE(w.grid->writePdf(pdf));
    const QString page = test::pdfPages(pdf).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Елко ООД"))) << page.toStdString();
    // The balances are "%8.2f"; the PDF's text keeps single blanks.
    EXPECT_TRUE(page.simplified().contains(QStringLiteral("Задължения: 320.50 лв.; 0.00 USD; 0.00 EUR;")))
        << page.toStdString();
    // The period title ends with today's date as dateText formats it.
    EXPECT_TRUE(page.contains(QStringLiteral("Финансови операции за периода -") + dateText(today)))
        << page.toStdString();
    EXPECT_TRUE(page.contains(session.printFooter));
    w.close();
    // Once the entry is finished, closing is allowed.
    EXPECT_FALSE(w.isVisible());
}

// A client firm's payment printed on the fiscal device shows its sale number;
// a supplier's account has none to show.
TEST_P(TransactWindowTest, AClientFirmsAccountShowsTheSaleNumbersOfItsPayments)
{
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Агро ООД")}});
    const QDate today = QDate::currentDate();
    // A sale row without a sale number and a payment row with one.
    for (const auto &[amount, notes, unp] :
         {std::tuple{150.0, QStringLiteral("Продажба 4"), QString()},
          std::tuple{-150.0, QStringLiteral("Плащане от клиент"), QStringLiteral("DT517985-0003-0000020")}})
        db().insert(QStringLiteral("payClient"),
                    {{QStringLiteral("Data"), today},
                     {QStringLiteral("Chas"), QTime(10, 0)},
                     {QStringLiteral("Suma"), amount},
                     {QStringLiteral("idVal"), 1},
                     {QStringLiteral("Notes"), notes},
                     {QStringLiteral("idName"), firm},
                     {QStringLiteral("Unp"),
                      unp.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(unp)}});
    TsrTransact clients(session, Party::Client);
    clients.show();
    ASSERT_EQ(clients.cmbDost->currentText(), QStringLiteral("Агро ООД"));
    EXPECT_EQ(notesShown(*clients.grid),
              (QStringList{QStringLiteral("Продажба 4"), QStringLiteral("Плащане от клиент")}));
    // The "УНП" column shows an empty cell for the sale and the number for the payment.
    EXPECT_EQ(test::shownColumn(*clients.grid, QStringLiteral("УНП")),
              (QStringList{QString(), QStringLiteral("DT517985-0003-0000020")}));

    TsrTransact suppliers(session);
    suppliers.show();
    EXPECT_EQ(notesShown(*suppliers.grid), QStringList{QStringLiteral("Доставка днес")});
    // The supplier window lists only its own supplier's row and hides the Unp column.
    EXPECT_FALSE(suppliers.grid->isColumnVisible(QStringLiteral("Unp")));
}

MORLENTA_ON_BOTH_ENGINES(TransactWindowTest);
