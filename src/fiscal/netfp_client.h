#pragma once

// A client of a fiscal printer server that speaks Net.FP (JSON over HTTP,
// "http://localhost:8001" by default). Every call waits for its answer: the
// requests go out on a thread of their own, so the caller's thread runs no
// events (no window can close under a payment) while the device prints.

#include "data/database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace morlenta::fiscal {

// One printer as the server lists it (GET /printers, /printers/{id}).
struct PrinterInfo {
    QString id; // the server's printer id, "dt517985"
    QString serialNumber;
    QString fiscalMemorySerialNumber;
    QString manufacturer;
    QString model;
    QString taxIdentificationNumber; // empty: not set on the device
    int itemTextMaxLength = 0;
    int commentTextMaxLength = 0;
    int operatorPasswordMaxLength = 0;
    QStringList supportedPaymentTypes;
};

struct DeviceMessage {
    QString type; // "info", "warning", "error"
    QString code; // "E201"; may be empty
    QString text;
};

// What a device answered: a receipt, a status, a report.
struct DeviceAnswer {
    bool ok = false;
    QList<DeviceMessage> messages;
    QString receiptNumber;
    QDateTime receiptDateTime;
    double receiptAmount = 0;
    QString fiscalMemorySerialNumber;
    QDateTime deviceDateTime;
    std::optional<double> amount; // the device's cash (GET cash)
};

enum class TaskStatus { Unknown, Enqueued, Running, Finished };
struct TaskInfo {
    TaskStatus status = TaskStatus::Unknown;
    std::optional<DeviceAnswer> result; // when finished
};

// A request that did not end in a printed document. A DbError, so that a
// payment's transaction rolls back and every window shows the message.
class FiscalError : public data::DbError {
public:
    enum class Kind {
        NoConnection, // nothing reached the server (refused, no such host)
        NoAnswer,     // sent, but no answer in time: it may still print
        BadAnswer,    // an answer that is not the protocol's (HTML, garbage)
        Device,       // the device refused ("ok": false): nothing printed
    };
    FiscalError(Kind kind, const QString &message, QList<DeviceMessage> messages = {});
    Kind kind() const { return kind_; }
    const QList<DeviceMessage> &deviceMessages() const { return messages_; }

private:
    Kind kind_;
    QList<DeviceMessage> messages_;
};

// "Няма връзка с фискалното устройство"
QString noConnectionText();
// One device message in Bulgarian: a known code translated, an unknown one by
// its own text and code.
QString deviceMessageText(const DeviceMessage &message);
// The Bulgarian text of a device's errors (the known codes translated, the
// others by their own text), for the message a clerk sees.
QString deviceErrorText(const QList<DeviceMessage> &messages);

// A print action and its path under /printers/{id}/.
enum class PrintAction { Receipt, ReversalReceipt, Deposit, Withdraw, XReport, ZReport };

struct ClientTimeouts {
    std::chrono::milliseconds request{10000};  // one HTTP request
    std::chrono::milliseconds printing{60000}; // a print task from its start to its result
    std::chrono::milliseconds poll{250};       // between two taskinfo requests
    // The server answers a print within this with its result, or else with
    // the task's id (then polled); never more than `printing`.
    std::chrono::milliseconds async{3000};
};

class NetFpClient {
public:
    explicit NetFpClient(const QString &baseUrl, ClientTimeouts timeouts = {});
    ~NetFpClient();
    NetFpClient(const NetFpClient &) = delete;
    NetFpClient &operator=(const NetFpClient &) = delete;

    // GET /printers, in the server's order.
    QList<PrinterInfo> printers();
    // GET /printers/{id}
    PrinterInfo printer(const QString &printerId);
    // GET /printers/{id}/status; a device that answers "ok": false is an answer, not an error.
    DeviceAnswer status(const QString &printerId);
    // POST /printers/{id}/{action}?asyncTimeout=...&taskId=taskId with `body`,
    // then GET /printers/taskinfo?id=taskId until the task is finished or
    // `printing` has passed (NoAnswer). A finished task with "ok": false is a
    // Device error. `taskId` is the caller's (taskIdFor), so a print can be
    // asked about after the program died.
    DeviceAnswer print(const QString &printerId, PrintAction action, const QJsonObject &body,
                       const QString &taskId);
    // GET /printers/taskinfo?id=taskId. A finished task is forgotten by the
    // server once it was read as finished.
    TaskInfo taskInfo(const QString &taskId);
    // GET /printers/{id}/cash: the device's cash in `amount`.
    DeviceAnswer cash(const QString &printerId);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A task id made from a text (the sale number and what is printed): short,
// unique for the text, base64url without padding.
QString taskIdFor(const QString &text);

} // namespace morlenta::fiscal
