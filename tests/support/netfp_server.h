#pragma once

// A Net.FP fiscal printer server for the tests, answering as the protocol's
// documentation shows: the printers, their status and cash, the receipt, the
// reversal receipt, deposit, withdrawal, X and Z reports, the async form with
// the caller's taskId and taskinfo. It listens on 127.0.0.1 (a port the system
// chooses) on a thread of its own, so a caller blocked on the test's thread
// still gets its answers. Every request and every printed document is
// recorded; failures are switched on from the test's thread.

#include "fiscal/fiscal_device.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace morlenta::test {

struct NetFpShared;

class NetFpServer {
public:
    struct Printer {
        QString id = QStringLiteral("dt279013");
        QString serialNumber = QStringLiteral("DT279013");
        QString fiscalMemorySerialNumber = QStringLiteral("02279013");
        QString manufacturer = QStringLiteral("Datecs");
        QString model = QStringLiteral("FP-2000");
        QString uri = QStringLiteral("bg.dt.p.isl.com://COM15");
        QString firmwareVersion = QStringLiteral("1.00BG 23NOV18 1000");
        int itemTextMaxLength = 22;
        int commentTextMaxLength = 42;
        int operatorPasswordMaxLength = 8;
        QString taxIdentificationNumber = QStringLiteral("000713391");
        QStringList supportedPaymentTypes{
            QStringLiteral("cash"),        QStringLiteral("check"),     QStringLiteral("coupons"),
            QStringLiteral("ext-coupons"), QStringLiteral("packaging"), QStringLiteral("internal-usage"),
            QStringLiteral("damage"),      QStringLiteral("card"),      QStringLiteral("bank"),
            QStringLiteral("reserved1"),   QStringLiteral("reserved2")};
        int nextReceiptNumber = 1;
        // Operator code -> password; empty: every operator is let in.
        QList<std::pair<QString, QString>> operators;
    };

    struct Message {
        QString type = QStringLiteral("error"); // "error", "warning", "info"
        QString code;                           // "E301"
        QString text;                           // "Out of paper"
    };

    struct Request {
        QString method;
        QString path; // decoded, "/printers/dt279013/receipt"
        QList<std::pair<QString, QString>> query;
        QJsonObject body; // empty when the body was not a JSON object
        QByteArray rawBody;
        QString queryValue(const QString &name) const;
    };

    struct Printed {
        QString printerId;
        QString kind; // "receipt", "reversalreceipt", "deposit", "withdraw", "xreport", "zreport"
        QString taskId;
        QString uniqueSaleNumber;
        QJsonArray items;
        QJsonArray payments;
        double amount = 0; // a receipt's total, a deposit's amount, a report's turnover
        QString number;    // a receipt's number, "0000085"
        QDateTime dateTime;
        QString fiscalMemorySerialNumber;
        QString operatorCode;
        QString operatorPassword;
        QJsonObject body; // as sent (a reversal's original number, date, memory and reason are here)
    };

    // One printer, the default one.
    NetFpServer();
    explicit NetFpServer(QList<Printer> printers);
    ~NetFpServer();
    NetFpServer(const NetFpServer &) = delete;
    NetFpServer &operator=(const NetFpServer &) = delete;

    // "http://127.0.0.1:<port>"
    QString url() const;
    // This computer's device on the first printer, with timeouts for the tests.
    fiscal::DeviceSettings device() const;
    quint16 port() const;

    void setPrinters(QList<Printer> printers);
    QList<Printer> printers() const;

    QList<Request> requests() const;
    // The requests whose path ends with `suffix` ("/receipt", "/taskinfo").
    QList<Request> requests(const QString &suffix) const;
    QList<Printed> printed() const;
    // The device's cash: cash receipts and deposits less withdrawals and
    // cash reversals.
    double cash(const QString &printerId = QStringLiteral("dt279013")) const;
    void clearRecords();

    // The next `count` prints (any kind) fail with `error`; nothing is printed.
    void failNextPrints(int count, Message error);
    // Messages added to every answer that is "ok" (warnings, which are no errors).
    void setWarnings(QList<Message> warnings);
    // Accepts every request and never answers it (a hung server).
    void setStalled(bool stalled);
    // Every answer goes out `ms` later than it is ready (the work is done at once).
    void setAnswerDelay(int ms);
    enum class Answer { Protocol, Html, Garbage, ForeignJson };
    // Answers every request with a web page, broken JSON or JSON of another
    // service, printing nothing.
    void setAnswer(Answer answer);
    // A print takes this long: its task is "running" meanwhile.
    void setPrintDelay(int ms);
    // The next `count` prints are printed, but their POST is never answered
    // (taskinfo still knows them): the caller times out with a printed receipt.
    void printWithoutAnswer(int count);
    // "ok" as a JSON bool and numbers as strings, where the documentation has
    // them the other way round: what a tolerant client must read as well.
    void setLooseTypes(bool loose);
    // An older server: the caller's taskId is ignored, every print gets an id of the server's.
    void ignoreCallerTaskIds(bool ignore);
    // A restarted server: no task is known any more.
    void forgetTasks();
    // Refuses connections until listen() again on the same port.
    void stopListening();
    bool listen();

private:
    struct Core;
    std::shared_ptr<NetFpShared> shared_;
    std::unique_ptr<Core> core_;
};

} // namespace morlenta::test
