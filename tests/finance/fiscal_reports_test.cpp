// The fiscal device's daily reports from the till window, against a Net.FP
// server of the tests.

#include "common/local_settings.h"
#include "common/rights.h"
#include "data/database.h"
#include "finance/finance_fixture.h"
#include "finance/fiscal_reports.h"
#include "finance/tsr_kasa.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"
#include "support/modal.h"
#include "support/netfp_server.h"

#include <QPushButton>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::click;
using morlenta::test::FinanceTest;
using morlenta::test::NetFpServer;
using namespace std::chrono_literals;

namespace {

class FiscalReportsTest : public FinanceTest {
protected:
    // Gives clerk 1 fiscal operator 3 and its password. The X report in the first test carries
    // operator code "3", which shows the till prints under these credentials.
    void SetUp() override
    {
        FinanceTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("update clerks set FpOperator = ?, FpPassword = ? where id = ?"),
                     {3, QStringLiteral("0003"), 1});
    }
    // Stores the test server's device in the local settings. A TsrKasa built before this call
    // keeps both report buttons disabled, so each test calls it before building its window.
    void withDevice() { fiscal::saveDevice(settings(), server.device()); }
    // Returns the kinds of the documents the server printed, in its order, to compare with lists
    // such as xreport then zreport.
    QStringList printedKinds() const
    {
        QStringList out;
        for (const NetFpServer::Printed &p : server.printed())
            out << p.kind;
        return out;
    }
    // Counts the Z reports recorded in the database. A printed Z report adds one row, while a
    // declined or failed one adds none.
    int zReports() { return db().scalar(QStringLiteral("select count(*) from fiscal_zreports")).toInt(); }

    NetFpServer server;
};

} // namespace

TEST_P(FiscalReportsTest, TheTillPrintsTheXAndTheConfirmedZReport)
{
    {
        // No device on this computer: nothing to report on.
        TsrKasa w(session);
        w.show();
        EXPECT_TRUE(w.btnXReport->isVisible());
        EXPECT_FALSE(w.btnXReport->isEnabled());
        EXPECT_FALSE(w.btnZReport->isEnabled());
    }
    // From here on, the window is built after the device is saved, so both buttons can be used.
    withDevice();
    TsrKasa w(session);
    w.show();
    // The X report prints without a question. Its wait text appears while it runs and is closed
    // afterwards, and no Z report is recorded.
    click(w.btnXReport);
    EXPECT_EQ(printedKinds(), QStringList{QStringLiteral("xreport")});
    EXPECT_EQ(server.printed().constLast().operatorCode, QStringLiteral("3"));
    EXPECT_TRUE(prompt.waits().contains(QStringLiteral("Отпечатване на X отчета ...")));
    EXPECT_FALSE(prompt.waitShown());
    EXPECT_EQ(zReports(), 0);

    // The Z report asks first, proposing "Не".
    const QString question = QStringLiteral("Ще отпечатате дневен отчет с нулиране. Продължавате ли?");
    // The question is answered No, with No proposed, so nothing more is printed and no Z report is
    // recorded.
    prompt.expectQuestion(question, PromptAnswer::No, PromptAnswer::No);
    click(w.btnZReport);
    EXPECT_EQ(printedKinds(), QStringList{QStringLiteral("xreport")});
    EXPECT_EQ(zReports(), 0);
    // Answered Yes, the Z report prints after the X report and one row is recorded.
    prompt.expectQuestion(question, PromptAnswer::Yes, PromptAnswer::No);
    click(w.btnZReport);
    EXPECT_EQ(printedKinds(), (QStringList{QStringLiteral("xreport"), QStringLiteral("zreport")}));
    EXPECT_EQ(zReports(), 1);
    // Only the two confirmations reached the prompt, since neither the X report nor the printed Z
    // report added a message. If this fails, the texts shown are printed joined by '|'.
    EXPECT_TRUE(prompt.records().size() == 2) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// A device that refuses or a server that does not answer: the message in
// Bulgarian, no Z report recorded, the till window still there.
TEST_P(FiscalReportsTest, ARefusedReportIsToldAndNotRecorded)
{
    withDevice();
    TsrKasa w(session);
    w.show();
    // The next print is answered with error E301 and its text, so the Z report confirmed below is
    // the print that fails.
    server.failNextPrints(1,
                          {QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("Out of paper")});
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    click(w.btnZReport);
    // Two prompts appear: the confirmation, then the error message with the error icon and a
    // non-empty text.
    ASSERT_EQ(prompt.records().size(), 2);
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Error);
    EXPECT_FALSE(prompt.texts().last().isEmpty());
    // The failed Z report is neither recorded nor listed among the printed documents.
    EXPECT_EQ(zReports(), 0);
    EXPECT_TRUE(server.printed().isEmpty());

    // With the server stopped, the X report cannot connect. Its message starts with the shared
    // no-connection text, the wait text is closed, and the till window stays open.
    server.stopListening();
    click(w.btnXReport);
    EXPECT_TRUE(prompt.texts().last().startsWith(fiscal::noConnectionText()))
        << prompt.texts().last().toStdString();
    EXPECT_FALSE(prompt.waitShown());
    EXPECT_TRUE(w.isVisible());
}

// At the start of a day: the last day of receipts without its Z report is
// offered to a clerk of the till, once printed never again.
TEST_P(FiscalReportsTest, TheStartOfADayOffersTheZReportOfADayThatHasNone)
{
    withDevice();
    const QDate today = QDate::currentDate();
    // With no fiscal receipts there is no day to report on, so nothing is asked and the call
    // returns false.
    EXPECT_FALSE(offerDueZReport(session, today)); // no receipts: nothing is asked
    // One receipt by clerk 1 two days back, with no Z report for that day. The question below
    // names that day as dd.MM.yyyy.
    db().insert(QStringLiteral("fiscal_receipts"),
                {{QStringLiteral("Kind"), 1},
                 {QStringLiteral("Unp"), QStringLiteral("DT279013-0003-0000001")},
                 {QStringLiteral("Number"), QStringLiteral("0000001")},
                 {QStringLiteral("Amount"), 12.0},
                 {QStringLiteral("Serial"), QStringLiteral("DT279013")},
                 {QStringLiteral("idUser"), 1},
                 {QStringLiteral("Made"), QDateTime(today.addDays(-2), QTime(17, 5))}});
    const QString question =
        QStringLiteral("Дневният отчет (Z) за %1 не е отпечатан. Да го отпечатам ли сега?")
            .arg(today.addDays(-2).toString(QStringLiteral("dd.MM.yyyy")));

    // A clerk without the till's right is not asked.
    const QString rights = session.rights;
    // Clears the till's right at position CashDesk - 1 of the session's rights string, and the
    // original string is restored right after.
    session.rights[Right::CashDesk - 1] = QLatin1Char('0');
    EXPECT_FALSE(offerDueZReport(session, today));
    session.rights = rights;

    // Declining returns false and prints nothing, while accepting prints the Z report and returns
    // true.
    prompt.expectQuestion(question, PromptAnswer::No, PromptAnswer::Yes);
    EXPECT_FALSE(offerDueZReport(session, today));
    EXPECT_TRUE(server.printed().isEmpty());
    prompt.expectQuestion(question, PromptAnswer::Yes, PromptAnswer::Yes);
    EXPECT_TRUE(offerDueZReport(session, today));
    EXPECT_EQ(printedKinds(), QStringList{QStringLiteral("zreport")});
    // Once printed, the day is no longer due: no third question is asked, as the count of two
    // prompt records confirms.
    EXPECT_FALSE(offerDueZReport(session, today));
    EXPECT_EQ(prompt.records().size(), 2);
}

// The TEST_P cases above run only through an instantiation of their fixture, which this line
// provides.
MORLENTA_ON_BOTH_ENGINES(FiscalReportsTest);
