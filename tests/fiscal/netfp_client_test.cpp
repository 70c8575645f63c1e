/*
 * Checks NetFpClient against an in-process test::NetFpServer. The areas covered are reading
 * printers, printing with a task id, polling a long print through the taskinfo endpoint, and
 * turning device errors, timeouts, missing servers and unreadable answers into the right
 * FiscalError kind and message. Each test gets a fresh server from the fixture, plus a client
 * whose short timeouts come from quick(). A test steers the server through setters such as
 * setPrintDelay, failNextPrints or setStalled, calls the client, and then reads back the server's
 * recorded requests and printed documents. errorOf catches the FiscalError a call throws, so a
 * test can compare its kind and message.
 */
#include "fiscal/netfp_client.h"

#include "support/netfp_server.h"
#include "support/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace morlenta;
using namespace morlenta::fiscal;
using namespace std::chrono_literals;
using Server = test::NetFpServer;

namespace {

// The tests below depend on how these timeouts compare with the server's delays. The 150 ms async
// wait is shorter than a 400 ms print, so that print has to be polled. The 300 ms request time is
// longer than a 100 ms answer delay and shorter than a 1000 ms one.
ClientTimeouts quick()
{
    ClientTimeouts t;
    t.request = 300ms;
    t.printing = 1500ms;
    t.poll = 20ms;
    t.async = 150ms;
    return t;
}

// Builds a QString from the literal's UTF-8 bytes with its exact length, so the Cyrillic texts and
// an empty literal both convert as written.
QString operator""_q(const char *text, size_t size)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(size));
}

// 120.50 + 3 × 3.335 (10.005, rounded to 10.01) − 0.51 = 130.00
QJsonObject saleBody(const QString &unp)
{
    // The server's copy of the body is compared with this object, so the client must post it
    // without changes. The single cash payment of 130 equals the total worked out above.
    return {{"uniqueSaleNumber"_q, unp},
            {"operator"_q, "1"_q},
            {"operatorPassword"_q, "1"_q},
            {"items"_q, QJsonArray{QJsonObject{{"text"_q, "Смяна на дисплей"_q},
                                               {"quantity"_q, 1},
                                               {"unitPrice"_q, 120.5},
                                               {"taxGroup"_q, 2}},
                                   QJsonObject{{"text"_q, "Протектор"_q},
                                               {"quantity"_q, 3},
                                               {"unitPrice"_q, 3.335},
                                               {"taxGroup"_q, 2}},
                                   QJsonObject{{"type"_q, "discount-amount"_q}, {"amount"_q, 0.51}}}},
            {"payments"_q, QJsonArray{QJsonObject{{"amount"_q, 130}, {"paymentType"_q, "cash"_q}}}}};
}

// The kind and message of the FiscalError `call` throws; fails the test when it throws none.
std::pair<FiscalError::Kind, QString> errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FiscalError &e) {
        return {e.kind(), e.message()};
    }
    // Once the failure is recorded, a BadAnswer with an empty message is returned so the caller's
    // own checks still run.
    ADD_FAILURE() << "no FiscalError";
    return {FiscalError::Kind::BadAnswer, {}};
}

// The client is declared after the server, so the server already exists and has its url() when the
// client is built from it.
class NetFpClientTest : public ::testing::Test {
protected:
    Server server;
    NetFpClient client{server.url(), quick()};

    // The task id comes from taskIdFor(unp), so printing the same sale number again reuses the
    // same task id, which the retry test depends on. The overload that takes a client lets a test
    // print through one with other timeouts.
    DeviceAnswer printSale(const QString &unp, NetFpClient &with)
    {
        return with.print("dt279013"_q, PrintAction::Receipt, saleBody(unp), taskIdFor(unp));
    }
    DeviceAnswer printSale(const QString &unp) { return printSale(unp, client); }
};

TEST_F(NetFpClientTest, PrintersAndOnePrinterAreReadAsTheServerListsThem)
{
    Server::Printer tremol;
    tremol.id = "zk126720"_q;
    tremol.serialNumber = "ZK126720"_q;
    tremol.fiscalMemorySerialNumber = "50163145"_q;
    tremol.manufacturer = "Tremol"_q;
    tremol.model = "FP01-KL"_q;
    tremol.itemTextMaxLength = 32;
    tremol.commentTextMaxLength = 30;
    tremol.operatorPasswordMaxLength = 6;
    // An empty tax number is expected back as an empty string, not as a missing field.
    tremol.taxIdentificationNumber = ""_q;
    tremol.supportedPaymentTypes = QStringList{"cash"_q, "card"_q};
    // Not in the alphabetical order a JSON object would fall into.
    server.setPrinters({tremol, Server::Printer{}});

    // Each pass runs the same checks. The server sends its numbers first as JSON numbers and then
    // as strings, and the client must read both.
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "numbers as strings" : "numbers as numbers");
        server.setLooseTypes(loose);
        const QList<PrinterInfo> list = client.printers();
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].id, "zk126720"_q);
        EXPECT_EQ(list[0].model, "FP01-KL"_q);
        EXPECT_EQ(list[0].itemTextMaxLength, 32);
        EXPECT_EQ(list[0].operatorPasswordMaxLength, 6);
        EXPECT_EQ(list[0].taxIdentificationNumber, QString());
        EXPECT_EQ(list[0].supportedPaymentTypes, (QStringList{"cash"_q, "card"_q}));
        // The default-constructed Printer is listed with id dt279013, the device that printSale
        // uses.
        EXPECT_EQ(list[1].id, "dt279013"_q);

        const PrinterInfo one = client.printer("dt279013"_q);
        EXPECT_EQ(one.id, "dt279013"_q);
        EXPECT_EQ(one.serialNumber, "DT279013"_q);
        EXPECT_EQ(one.fiscalMemorySerialNumber, "02279013"_q);
        EXPECT_EQ(one.manufacturer, "Datecs"_q);
        EXPECT_EQ(one.model, "FP-2000"_q);
        EXPECT_EQ(one.taxIdentificationNumber, "000713391"_q);
        EXPECT_EQ(one.itemTextMaxLength, 22);
        EXPECT_EQ(one.commentTextMaxLength, 42);
        EXPECT_EQ(one.operatorPasswordMaxLength, 8);
        // The default printer offers eleven payment types, card among them.
        EXPECT_EQ(one.supportedPaymentTypes.size(), 11);
        EXPECT_TRUE(one.supportedPaymentTypes.contains("card"_q));
    }

    // An id the server does not know gives a BadAnswer whose message names the id and the HTTP
    // status 404.
    const auto [kind, message] = errorOf([&] { client.printer("dy448967"_q); });
    EXPECT_EQ(kind, FiscalError::Kind::BadAnswer);
    EXPECT_TRUE(message.contains("dy448967"_q)) << message.toStdString();
    EXPECT_TRUE(message.contains("404"_q)) << message.toStdString();
}

TEST_F(NetFpClientTest, AReceiptGoesWithItsBodyAndTaskIdAndItsAnswerIsRead)
{
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "\"ok\" as a bool, amounts as strings" : "as documented");
        // Clearing the records keeps the first pass's request and print from being counted in the
        // second.
        server.clearRecords();
        server.setLooseTypes(loose);
        // Each pass uses a different sale number, so the second is not taken for a repeat of the
        // first task. The receipt counter still continues from the first pass, which is why the
        // second pass expects 0000002.
        const QString unp = loose ? "DT279013-0001-0000002"_q : "DT279013-0001-0000001"_q;
        // One second of slack on each side allows for a receipt time that carries whole seconds
        // only.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        const DeviceAnswer answer = printSale(unp);

        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.receiptNumber, loose ? "0000002"_q : "0000001"_q);
        EXPECT_DOUBLE_EQ(answer.receiptAmount, 130.0);
        EXPECT_EQ(answer.fiscalMemorySerialNumber, "02279013"_q);
        EXPECT_GE(answer.receiptDateTime, before);
        EXPECT_LE(answer.receiptDateTime, QDateTime::currentDateTime().addSecs(1));

        const auto posts = server.requests("/receipt"_q);
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts[0].method, "POST"_q);
        EXPECT_EQ(posts[0].path, "/printers/dt279013/receipt"_q);
        EXPECT_EQ(posts[0].queryValue("taskId"_q), taskIdFor(unp));
        // The async wait goes to the server as milliseconds, here the 150 ms set in quick().
        EXPECT_EQ(posts[0].queryValue("asyncTimeout"_q), "150"_q);
        EXPECT_EQ(posts[0].body, saleBody(unp));
        const auto printed = server.printed();
        ASSERT_EQ(printed.size(), 1);
        EXPECT_EQ(printed[0].kind, "receipt"_q);
        EXPECT_EQ(printed[0].uniqueSaleNumber, unp);
        EXPECT_EQ(printed[0].operatorCode, "1"_q);
        EXPECT_EQ(printed[0].number, answer.receiptNumber);
    }
}

TEST_F(NetFpClientTest, ATaskIdWithUrlCharactersArrivesAsSent)
{
    // The plus, slash, equals, ampersand and space must be percent-encoded in the query, so that
    // the server decodes exactly the id that was sent.
    const QString taskId = "a+b/c=d&e f"_q;
    client.print("dt279013"_q, PrintAction::Deposit, {{"amount"_q, 12.34}}, taskId);
    const auto posts = server.requests("/deposit"_q);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].queryValue("taskId"_q), taskId);
    EXPECT_DOUBLE_EQ(server.cash(), 12.34);
}

TEST_F(NetFpClientTest, APrintLongerThanTheAsyncTimeoutIsPolledUntilItsTaskFinishes)
{
    // At 400 ms the print outlasts the 150 ms async wait, so the POST returns unfinished and the
    // client has to poll taskinfo with the same id until the result comes.
    server.setPrintDelay(400);
    const QString unp = "DT279013-0001-0000003"_q;

    const DeviceAnswer answer = printSale(unp);

    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.receiptNumber, "0000001"_q);
    EXPECT_DOUBLE_EQ(answer.receiptAmount, 130.0);
    const auto polls = server.requests("/printers/taskinfo"_q);
    ASSERT_FALSE(polls.isEmpty());
    for (const auto &poll : polls)
        EXPECT_EQ(poll.queryValue("id"_q), taskIdFor(unp));
    EXPECT_EQ(server.printed().size(), 1);
    // The finished task was read, so the server has forgotten it.
    EXPECT_EQ(client.taskInfo(taskIdFor(unp)).status, TaskStatus::Unknown);

    // Not finished within the printing time: it may still print.
    ClientTimeouts shortPrinting = quick();
    // A 400 ms printing limit against a 1500 ms print: the client stops waiting before the task
    // ends.
    shortPrinting.printing = 400ms;
    NetFpClient impatient(server.url(), shortPrinting);
    server.setPrintDelay(1500);
    const auto [kind, message] = errorOf([&] { printSale("DT279013-0001-0000004"_q, impatient); });
    // The outcome is unknown rather than refused, so the kind is NoAnswer and not Device.
    EXPECT_EQ(kind, FiscalError::Kind::NoAnswer);
    EXPECT_EQ(message, noConnectionText());
}

TEST_F(NetFpClientTest, ADeviceErrorComesInBulgarianAndNothingIsPrinted)
{
    const struct {
        const char *code;
        const char *text;
        const char *bulgarian;
        int printDelay; // beyond the async timeout: the error comes in the task's result
    } cases[] = {
        {"E301", "Out of paper", "Няма хартия (E301)", 0},
        {"E302", "Printer cover open", "Капакът на принтера е отворен (E302)", 0},
        {"E201", "Fiscal Memory is full", "Фискалната памет е пълна (E201)", 400},
        {"E502", "24hours block - missing Z report", "24 часа без дневен отчет", 0},
        {"E408", "Wrong password or access denied", "Грешна парола на оператора", 0},
        {"E404", "Illegal command, not allowed in this mode", "има отворен бон", 0},
        {"E777", "Cutter jammed", "Cutter jammed (код E777)", 0},
    };
    // Starting at 10 gives sale numbers 0000011 upward, so each case is a new task.
    int sequence = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        server.setPrintDelay(c.printDelay);
        // Only the next print fails, with this code and English text, so each case starts over.
        server.failNextPrints(1, {"error"_q, QString::fromLatin1(c.code), QString::fromLatin1(c.text)});
        const QString unp = QStringLiteral("DT279013-0001-%1").arg(++sequence, 7, 10, QLatin1Char('0'));
        try {
            printSale(unp);
            ADD_FAILURE() << "printed";
        } catch (const FiscalError &e) {
            EXPECT_EQ(e.kind(), FiscalError::Kind::Device);
            // Known codes are turned into Bulgarian text. The unknown E777 keeps its English text,
            // with the code added.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.bulgarian))) << e.message().toStdString();
            ASSERT_FALSE(e.deviceMessages().isEmpty());
            EXPECT_EQ(e.deviceMessages()[0].code, QString::fromLatin1(c.code));
        }
        EXPECT_TRUE(server.printed().isEmpty());
    }

    // Warnings with "ok" true are no errors.
    server.setPrintDelay(0);
    // A warning comes with an ok answer, and the client returns it among the answer's messages
    // instead of throwing.
    server.setWarnings({{"warning"_q, "W301"_q, "Low paper"_q}});
    const DeviceAnswer answer = printSale("DT279013-0001-0000099"_q);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(server.printed().size(), 1);
    const bool warned = std::any_of(answer.messages.cbegin(), answer.messages.cend(),
                                    [](const DeviceMessage &m) { return m.code == "W301"_q; });
    EXPECT_TRUE(warned);
}

TEST_F(NetFpClientTest, AServerThatDoesNotAnswerInTimeIsNoAnswer)
{
    // Late, but within the request's time: an answer.
    server.setAnswerDelay(100);
    // A 100 ms delay is inside the 300 ms request time.
    EXPECT_TRUE(client.status("dt279013"_q).ok);

    // A 1000 ms delay is past the 300 ms request time, so the client stops waiting and reports
    // NoAnswer.
    server.setAnswerDelay(1000);
    auto [kind, message] = errorOf([&] { client.status("dt279013"_q); });
    EXPECT_EQ(kind, FiscalError::Kind::NoAnswer);
    EXPECT_EQ(message, noConnectionText());

    server.setAnswerDelay(0);
    // A stalled server takes the request but never answers.
    server.setStalled(true);
    const auto started = std::chrono::steady_clock::now();
    std::tie(kind, message) = errorOf([&] { printSale("DT279013-0001-0000005"_q); });
    EXPECT_EQ(kind, FiscalError::Kind::NoAnswer);
    EXPECT_EQ(message, noConnectionText());
    // Given up after the request's time (with the async wait), not the printing time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms);
    std::tie(kind, message) = errorOf([&] { client.printers(); });
    EXPECT_EQ(kind, FiscalError::Kind::NoAnswer);
}

TEST_F(NetFpClientTest, AReceiptPrintedWithoutAnAnswerIsFoundByItsTaskIdAndNeverPrintedTwice)
{
    const QString unp = "DT279013-0001-0000006"_q;
    const QString taskId = taskIdFor(unp);
    // The next print comes out on paper, but its answer is dropped, so the client sees no answer
    // while the server counts one printed receipt.
    server.printWithoutAnswer(1);
    const auto [kind, message] = errorOf([&] { printSale(unp); });
    EXPECT_EQ(kind, FiscalError::Kind::NoAnswer);
    ASSERT_EQ(server.printed().size(), 1);

    // The same task again (a second try): the first one's result, nothing printed.
    const DeviceAnswer again = printSale(unp);
    // The repeated task id gets the stored result of the first print instead of a second receipt.
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.receiptNumber, "0000001"_q);
    EXPECT_EQ(server.printed().size(), 1);

    const TaskInfo info = client.taskInfo(taskId);
    EXPECT_EQ(info.status, TaskStatus::Finished);
    ASSERT_TRUE(info.result.has_value());
    EXPECT_TRUE(info.result->ok);
    EXPECT_EQ(info.result->receiptNumber, "0000001"_q);
    EXPECT_DOUBLE_EQ(info.result->receiptAmount, 130.0);
    EXPECT_EQ(info.result->fiscalMemorySerialNumber, "02279013"_q);
    // Read once as finished: forgotten.
    EXPECT_EQ(client.taskInfo(taskId).status, TaskStatus::Unknown);

    // Still the same task after it was forgotten: the server refuses it as a
    // duplicate, which is no refusal of the device: the receipt may be out.
    const auto [kindAfter, messageAfter] = errorOf([&] { printSale(unp); });
    // The server refuses the repeated id as a duplicate, and the client reports NoAnswer rather
    // than a device refusal.
    EXPECT_EQ(kindAfter, FiscalError::Kind::NoAnswer);
    EXPECT_EQ(server.printed().size(), 1);

    // A restarted server knows no task at all.
    server.printWithoutAnswer(1);
    errorOf([&] { printSale("DT279013-0001-0000007"_q); });
    // forgetTasks clears every task the server holds, as a restart would.
    server.forgetTasks();
    EXPECT_EQ(client.taskInfo(taskIdFor("DT279013-0001-0000007"_q)).status, TaskStatus::Unknown);
}

TEST_F(NetFpClientTest, NoServerIsNoConnection)
{
    // The server stays up but refuses connections, so every call must fail before any request is
    // recorded.
    server.stopListening();
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { client.printers(); }, [&] { client.status("dt279013"_q); },
             [&] { printSale("DT279013-0001-0000008"_q); }}) {
        const auto [kind, message] = errorOf(call);
        EXPECT_EQ(kind, FiscalError::Kind::NoConnection);
        EXPECT_TRUE(message.startsWith(noConnectionText())) << message.toStdString();
        // The message names the address that was tried.
        EXPECT_TRUE(message.contains(server.url())) << message.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());

    // Malformed addresses, an empty one, another scheme and one with no scheme all fail as
    // NoConnection, not as some other error.
    for (const QString &address : {"not an address"_q, ""_q, "ftp://127.0.0.1/"_q, "localhost:8001"_q}) {
        SCOPED_TRACE(address.toStdString());
        NetFpClient wrong(address, quick());
        const auto [kind, message] = errorOf([&] { wrong.printers(); });
        EXPECT_EQ(kind, FiscalError::Kind::NoConnection);
        EXPECT_TRUE(message.startsWith(noConnectionText())) << message.toStdString();
    }

    // Listening resumes on the same address the client was built with, so the client works again
    // without being rebuilt.
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(client.printers().size(), 1);
}

TEST_F(NetFpClientTest, HtmlOrGarbageIsABadAnswerAndPrintsNothing)
{
    // Each call kind meets the same unreadable answer, and the message must report the HTTP status
    // as well.
    for (const auto answer : {Server::Answer::Html, Server::Answer::Garbage}) {
        SCOPED_TRACE(answer == Server::Answer::Html ? "HTML" : "garbage");
        server.setAnswer(answer);
        for (const auto &call : std::initializer_list<std::function<void()>>{
                 [&] { client.printers(); }, [&] { client.printer("dt279013"_q); },
                 [&] { client.status("dt279013"_q); }, [&] { client.taskInfo("x"_q); },
                 [&] { printSale("DT279013-0001-0000009"_q); }}) {
            const auto [kind, message] = errorOf(call);
            EXPECT_EQ(kind, FiscalError::Kind::BadAnswer);
            EXPECT_TRUE(message.contains("неразбираем"_q)) << message.toStdString();
            EXPECT_TRUE(message.contains("HTTP 200"_q)) << message.toStdString();
        }
    }
    EXPECT_TRUE(server.printed().isEmpty());

    // A printer the server does not know.
    server.setAnswer(Server::Answer::Protocol);
    // In protocol mode the server answers in its own error format, and an unknown printer comes
    // back as a BadAnswer that names it.
    const auto [kind, message] =
        errorOf([&] { client.print("dy448967"_q, PrintAction::XReport, {}, "x"_q); });
    EXPECT_EQ(kind, FiscalError::Kind::BadAnswer);
    EXPECT_TRUE(message.contains("dy448967"_q)) << message.toStdString();
}

TEST_F(NetFpClientTest, TaskInfoTellsEnqueuedRunningAndUnknownWhileOtherThreadsPrint)
{
    // At 500 ms per print, the first task is still running while the second one waits behind it.
    server.setPrintDelay(500);
    const QString first = taskIdFor("DT279013-0001-0000010"_q);
    const QString second = taskIdFor("DT279013-0001-0000011"_q);
    DeviceAnswer a1, a2;
    std::thread t1([&] { a1 = printSale("DT279013-0001-0000010"_q); });
    // The second print waits behind the first on the one device.
    while (client.taskInfo(first).status != TaskStatus::Running)
        std::this_thread::sleep_for(10ms);
    std::thread t2([&] { a2 = printSale("DT279013-0001-0000011"_q); });
    // The second thread may not have posted yet, so its status is polled until the server knows
    // the task.
    TaskStatus secondStatus = TaskStatus::Unknown;
    while (secondStatus == TaskStatus::Unknown)
        secondStatus = client.taskInfo(second).status;
    EXPECT_EQ(secondStatus, TaskStatus::Enqueued);
    // An id that was never sent is Unknown.
    EXPECT_EQ(client.taskInfo("bm8gc3VjaCB0YXNr"_q).status, TaskStatus::Unknown);
    t1.join();
    t2.join();
    EXPECT_EQ(a1.receiptNumber, "0000001"_q);
    // Receipt numbers follow the order in which the server ran the prints.
    EXPECT_EQ(a2.receiptNumber, "0000002"_q);
    EXPECT_EQ(server.printed().size(), 2);
}

TEST_F(NetFpClientTest, AClientMadeAndUsedOnAnotherThreadWorks)
{
    QList<PrinterInfo> list;
    DeviceAnswer answer;
    // The client is built, used and destroyed on the worker thread, and the main thread only reads
    // the results after join.
    std::thread worker([&] {
        NetFpClient own(server.url(), quick());
        list = own.printers();
        answer = own.print("dt279013"_q, PrintAction::ZReport, {}, "z-2026-12-13"_q);
    });
    worker.join();
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(answer.deviceDateTime.isValid());
    ASSERT_EQ(server.printed().size(), 1);
    EXPECT_EQ(server.printed()[0].kind, "zreport"_q);
}

TEST(TaskIdFor, IsUrlSafeUnpaddedBase64OfTheTextAndShortForLongTexts)
{
    // Only the URL-safe base64 alphabet with no padding, so the id can stand in a query without
    // encoding.
    const QRegularExpression urlSafe("^[A-Za-z0-9_-]+$"_q);
    for (const QString &text : {"DT279013-0001-0000001"_q, "Плащане поръчка №12"_q, "ab"_q}) {
        const QString id = taskIdFor(text);
        EXPECT_TRUE(urlSafe.match(id).hasMatch()) << id.toStdString();
        // For short texts the id decodes back to the original UTF-8 text, Cyrillic and the number
        // sign included.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(id.toLatin1(), QByteArray::Base64UrlEncoding)),
                  text);
    }
    const QString longText = QString(200, QLatin1Char('x'));
    const QString longId = taskIdFor(longText);
    EXPECT_TRUE(urlSafe.match(longId).hasMatch()) << longId.toStdString();
    // A 200-character text would encode to far more than 64 characters. The id stays within 64,
    // yet it still differs for a different text and is the same for the same text.
    EXPECT_LE(longId.size(), 64);
    EXPECT_NE(longId, taskIdFor(longText + "y"_q));
    EXPECT_EQ(longId, taskIdFor(longText));
}

} // namespace
