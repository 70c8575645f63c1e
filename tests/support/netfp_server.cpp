#include "support/netfp_server.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace morlenta::test {

// Returns the first value for `name` in request order, or an empty string when the key is absent;
// a repeated key keeps its first value.
QString NetFpServer::Request::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query)
        if (key == name)
            return value;
    return {};
}

// What the test's thread and the server's thread both touch.
struct NetFpShared {
    using Printer = NetFpServer::Printer;
    using Request = NetFpServer::Request;
    using Printed = NetFpServer::Printed;
    using Message = NetFpServer::Message;
    using Answer = NetFpServer::Answer;
    // Guards every field below. Both the test thread and the server thread take it.
    mutable QMutex mutex;
    QList<Printer> printers;
    QList<Request> requests;
    QList<Printed> printed;
    // Drawer cash per printer id, kept in whole cents so that repeated sums do not drift.
    QHash<QString, long long> cashCents;
    QHash<QString, long long> turnoverCents; // since the last Z report
    // The number of prints still to fail with `failure`; perform() counts it down.
    int failCount = 0;
    Message failure;
    QList<Message> warnings;
    // When set, requests are still recorded but never answered.
    bool stalled = false;
    int answerDelay = 0;
    // Chooses between protocol answers and the HTML, foreign-JSON or broken bodies that handle()
    // can send instead.
    Answer answer = Answer::Protocol;
    int printDelay = 0;
    // Prints whose caller gets no answer at all; print() counts it down, and those prints still
    // run.
    int silentCount = 0;
    // When set, numbers go out as strings, and the "ok" field switches between string and bool.
    bool loose = false;
    // When set, a caller's taskId is dropped and the server makes up its own id.
    bool ignoreTaskIds = false;
    // The port actually bound, written by listen(); the first call asks for port 0.
    quint16 port = 0;
};

namespace {

// Half a cent away from zero, as the devices round.
long long cents(double amount)
{
    // The 1e-7 nudge lifts values stored just below a half over it. For example, 1.005 * 100 is
    // 100.4999…, and with the nudge it rounds to 101; -2.5 gives -250.
    return std::llround(amount * 100 + (amount >= 0 ? 1e-7 : -1e-7));
}

QJsonObject messageJson(const NetFpServer::Message &m)
{
    // The code key is left out when empty, so info messages carry only a type and a text.
    QJsonObject o{{QStringLiteral("type"), m.type}, {QStringLiteral("text"), m.text}};
    if (!m.code.isEmpty())
        o.insert(QStringLiteral("code"), m.code);
    return o;
}

// Appended after any warnings or error in status and print answers.
QJsonArray infoMessages()
{
    return {
        messageJson({QStringLiteral("info"), {}, QStringLiteral("Serial number and number of FM are set")}),
        messageJson({QStringLiteral("info"), {}, QStringLiteral("FM is formatted")})};
}

QString deviceTime()
{
    // Local time with no zone or fractions. perform() parses it back to stamp each printout to the
    // second.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QByteArray reasonPhrase(int status)
{
    // Only the statuses this server sends have their own phrase; any other status gets a generic
    // one.
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Status";
    }
}

// Thrown inside perform() to abandon a print; its message becomes the failed answer.
struct DeviceError {
    NetFpServer::Message message;
};

[[noreturn]] void refuse(const char *code, const char *text)
{
    throw DeviceError{{QStringLiteral("error"), QString::fromLatin1(code), QString::fromLatin1(text)}};
}

// Lives on the server's thread: the listening socket, the connections and the print queue.
class Engine : public QObject {
public:
    // Shares NetFpShared with the test thread. The rest of Engine's state is touched only through
    // calls made on the server thread.
    explicit Engine(std::shared_ptr<NetFpShared> shared) : s(std::move(shared)) {}

    // Called through Core::run, so the QTcpServer it creates lives on the server thread. A call
    // while already listening changes nothing. A failed bind returns false and leaves the stored
    // port as it was.
    bool listen(quint16 port)
    {
        if (!server) {
            server = new QTcpServer(this);
            connect(server, &QTcpServer::newConnection, this, &Engine::accept);
        }
        if (server->isListening())
            return true;
        if (!server->listen(QHostAddress::LocalHost, port))
            return false;
        QMutexLocker lock(&s->mutex);
        s->port = server->serverPort();
        return true;
    }

    // Aborting drops each connection at once, without sending pending output, so clients waiting
    // for an answer see the connection close.
    void stopListening()
    {
        if (server)
            server->close();
        const auto sockets = connections.keys();
        for (QTcpSocket *socket : sockets)
            socket->abort();
    }

    // Raising generation makes a print already waiting on its delay timer finish without effect,
    // because finish() compares it with the generation the print started in.
    void forgetTasks()
    {
        ++generation;
        tasks.clear();
        queue.clear();
        used.clear();
        const auto waiting = waiters;
        waiters.clear();
        // Callers still waiting for a task's result lose their connection instead of getting an
        // answer.
        for (const auto &socket : waiting)
            if (socket)
                socket->abort();
    }

private:
    // One print's state. status goes from enqueued to running to finished, and result is filled
    // only when the task finishes.
    struct Task {
        QString printerId;
        QString action;
        QJsonObject body;
        QString status = QStringLiteral("enqueued");
        QJsonObject result;
    };

    std::shared_ptr<NetFpShared> s;
    QTcpServer *server = nullptr;
    // Bytes received so far on each open connection, until a whole request is in.
    QHash<QTcpSocket *, QByteArray> connections;
    // Connections whose single request has been dispatched; any later bytes on them are ignored.
    QSet<QTcpSocket *> handled;
    // Tasks by id, kept until taskinfo reads a finished one or forgetTasks clears them all.
    QHash<QString, Task> tasks;
    // Ids waiting to print, in arrival order.
    QStringList queue;
    // The id of the task printing now, empty when idle; at most one task prints at a time.
    QString running;
    // Every id ever given to a task, so that reusing an id after its task is gone is refused as a
    // duplicate.
    QSet<QString> used;
    // Connections waiting for a task's result; one id may have several.
    QMultiHash<QString, QPointer<QTcpSocket>> waiters;
    // Raised by forgetTasks, so that delayed finishes started before the raise are ignored.
    int generation = 0;

    void accept()
    {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            connections.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // On disconnect the socket is forgotten and freed later, because a delayed reply may
            // still point at it through a QPointer.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                connections.remove(socket);
                handled.remove(socket);
                socket->deleteLater();
            });
            // Bytes already there when the connection is taken are read now rather than at the
            // next readyRead.
            if (socket->bytesAvailable() > 0)
                read(socket);
        }
    }

    // One request per connection: every answer closes it.
    void read(QTcpSocket *socket)
    {
        if (!connections.contains(socket) || handled.contains(socket))
            return;
        QByteArray &buffer = connections[socket];
        buffer += socket->readAll();
        // Waits for the blank line that ends the headers; partial data stays in the buffer for the
        // next readyRead.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        // Only Content-Length is read, with its name matched case-insensitively; without it the
        // body is taken as empty.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // For example, headers ending at offset 100 with a Content-Length of 20 need 124 bytes
        // before the request is handled.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.clear();
        // Marking the socket handled before dispatch keeps further bytes from starting a second
        // request on the same connection.
        handled.insert(socket);
        handle(socket, QString::fromLatin1(requestLine.value(0)), requestLine.value(1), body);
    }

    // Builds the whole HTTP/1.1 answer by hand. A 204 answer gets neither Content headers nor a
    // body, and every answer ends with Connection: close.
    void reply(QTcpSocket *socket, int status, const QByteArray &body,
               const QByteArray &type = "application/json; charset=utf-8")
    {
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (status != 204)
            answer +=
                "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        if (status != 204)
            answer += body;
        int delay = 0;
        {
            QMutexLocker lock(&s->mutex);
            delay = s->answerDelay;
        }
        // The QPointer lets a delayed send skip a connection that was closed in the meantime.
        QPointer<QTcpSocket> target(socket);
        auto send = [target, answer] {
            if (!target)
                return;
            target->write(answer);
            // disconnectFromHost closes only after the written bytes have gone out.
            target->disconnectFromHost();
        };
        if (delay > 0)
            QTimer::singleShot(delay, this, send);
        else
            send();
    }

    void replyJson(QTcpSocket *socket, const QJsonObject &o, int status = 200)
    {
        reply(socket, status, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    void handle(QTcpSocket *socket, const QString &method, const QByteArray &target, const QByteArray &body)
    {
        // The request target holds only a path and a query, so a host is put in front for QUrl to
        // parse it.
        const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + target);
        NetFpServer::Request request;
        request.method = method;
        request.path = url.path(QUrl::FullyDecoded);
        for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            request.query.append({item.first, item.second});
        request.rawBody = body;
        request.body = QJsonDocument::fromJson(body).object();
        NetFpServer::Answer answer;
        {
            QMutexLocker lock(&s->mutex);
            s->requests << request;
            // The request is recorded even when the server is stalled, so tests can see what was
            // sent.
            if (s->stalled)
                return; // accepted, never answered
            answer = s->answer;
        }
        // The Html, ForeignJson and Garbage modes answer any path with 200 before any routing
        // happens.
        if (answer == NetFpServer::Answer::Html) {
            reply(socket, 200,
                  "<!DOCTYPE html><html><head><title>Router</title></head><body><h1>It "
                  "works!</h1></body></html>",
                  "text/html; charset=utf-8");
            return;
        }
        if (answer == NetFpServer::Answer::ForeignJson) {
            reply(socket, 200, "{\"status\":\"up\",\"version\":\"2.1.0\",\"uptime\":3600}");
            return;
        }
        if (answer == NetFpServer::Answer::Garbage) {
            reply(socket, 200, "{\"ok\": tru\x01\xff{[}");
            return;
        }
        // Routes on the path segments. For example, POST /printers/P1/receipt splits into
        // printers, P1 and receipt, and reaches print() with action receipt.
        const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.value(0) != QLatin1String("printers")) {
            reply(socket, 404, {});
            return;
        }
        if (parts.size() == 1 && method == QLatin1String("GET"))
            return reply(socket, 200, printerList());
        if (parts.size() == 2 && parts[1] == QLatin1String("taskinfo") && method == QLatin1String("GET"))
            return replyJson(socket, taskInfo(request.queryValue(QStringLiteral("id"))));
        const auto printer = printerOf(parts.value(1));
        if (!printer) {
            reply(socket, 404, {});
            return;
        }
        if (parts.size() == 2 && method == QLatin1String("GET"))
            return replyJson(socket, printerJson(*printer));
        const QString action = parts.value(2);
        if (parts.size() == 3 && action == QLatin1String("status") && method == QLatin1String("GET"))
            return replyJson(socket, statusAnswer(false));
        // cash is answered for any method, while status needs GET.
        if (parts.size() == 3 && action == QLatin1String("cash"))
            return replyJson(socket, cashAnswer(printer->id));
        static const QStringList prints{QStringLiteral("receipt"),  QStringLiteral("reversalreceipt"),
                                        QStringLiteral("deposit"),  QStringLiteral("withdraw"),
                                        QStringLiteral("xreport"),  QStringLiteral("zreport"),
                                        QStringLiteral("datetime"), QStringLiteral("duplicate")};
        if (parts.size() == 3 && prints.contains(action) && method == QLatin1String("POST")) {
            // An empty body is let through. A body that is not a JSON object fails validation with
            // 400, and no task is made for it.
            if (!body.trimmed().isEmpty() && !QJsonDocument::fromJson(body).isObject()) {
                replyJson(
                    socket,
                    {{QStringLiteral("title"), QStringLiteral("One or more validation errors occurred.")},
                     {QStringLiteral("status"), 400}},
                    400);
                return;
            }
            print(socket, printer->id, action, request);
            return;
        }
        reply(socket, 404, {});
    }

    // Returns a copy, so a later setPrinters does not change the printer this request already
    // found.
    std::optional<NetFpServer::Printer> printerOf(const QString &id) const
    {
        QMutexLocker lock(&s->mutex);
        for (const auto &p : s->printers)
            if (p.id == id)
                return p;
        return std::nullopt;
    }

    QJsonObject printerJson(const NetFpServer::Printer &p) const
    {
        bool loose;
        {
            QMutexLocker lock(&s->mutex);
            loose = s->loose;
        }
        // In loose mode whole numbers go out as strings, so 40 is sent as "40".
        auto number = [loose](int n) { return loose ? QJsonValue(QString::number(n)) : QJsonValue(n); };
        return {
            {QStringLiteral("uri"), p.uri},
            {QStringLiteral("serialNumber"), p.serialNumber},
            {QStringLiteral("fiscalMemorySerialNumber"), p.fiscalMemorySerialNumber},
            {QStringLiteral("manufacturer"), p.manufacturer},
            {QStringLiteral("model"), p.model},
            {QStringLiteral("firmwareVersion"), p.firmwareVersion},
            {QStringLiteral("itemTextMaxLength"), number(p.itemTextMaxLength)},
            {QStringLiteral("commentTextMaxLength"), number(p.commentTextMaxLength)},
            {QStringLiteral("operatorPasswordMaxLength"), number(p.operatorPasswordMaxLength)},
            {QStringLiteral("taxIdentificationNumber"), p.taxIdentificationNumber},
            {QStringLiteral("supportedPaymentTypes"), QJsonArray::fromStringList(p.supportedPaymentTypes)}};
    }

    // Written by hand: the printers keep the configured order (QJsonObject sorts keys).
    QByteArray printerList() const
    {
        QList<NetFpServer::Printer> printers;
        {
            QMutexLocker lock(&s->mutex);
            printers = s->printers;
        }
        // Each id is JSON-escaped by serializing a one-element array and cutting off its brackets,
        // so ["P1"] becomes "P1".
        QByteArray json = "{";
        for (qsizetype i = 0; i < printers.size(); ++i) {
            if (i > 0)
                json += ',';
            const QByteArray key = QJsonDocument(QJsonArray{printers[i].id}).toJson(QJsonDocument::Compact);
            json += key.mid(1, key.size() - 2) + ':' +
                    QJsonDocument(printerJson(printers[i])).toJson(QJsonDocument::Compact);
        }
        return json + '}';
    }

    // "ok" is a string in the documentation's print answers and a bool in its status answers.
    QJsonObject statusAnswer(bool fromPrint) const
    {
        QMutexLocker lock(&s->mutex);
        QJsonArray messages;
        for (const auto &w : s->warnings)
            messages << messageJson(w);
        for (const auto &m : infoMessages())
            messages << m;
        // In strict mode a status answer sends ok as the bool true, while print answers send the
        // string "true"; loose mode swaps both.
        const bool okAsString = fromPrint != s->loose;
        return {{QStringLiteral("ok"), okAsString ? QJsonValue(QStringLiteral("true")) : QJsonValue(true)},
                {QStringLiteral("messages"), messages},
                {QStringLiteral("deviceDateTime"), deviceTime()}};
    }

    QJsonObject cashAnswer(const QString &printerId) const
    {
        QJsonObject o = statusAnswer(false);
        // The cash answer drops the device time and adds the drawer's amount; 12345 cents go out
        // as 123.45, or as "123.45" in loose mode.
        o.remove(QStringLiteral("deviceDateTime"));
        QMutexLocker lock(&s->mutex);
        const double amount = s->cashCents.value(printerId) / 100.0;
        o.insert(QStringLiteral("amount"),
                 s->loose ? QJsonValue(QString::number(amount, 'f', 2)) : QJsonValue(amount));
        return o;
    }

    // An unknown or already collected id gives the status unknown. A finished task is returned
    // once, with its result, and then erased.
    QJsonObject taskInfo(const QString &id)
    {
        const auto it = tasks.find(id);
        if (it == tasks.end())
            return {{QStringLiteral("taskStatus"), QStringLiteral("unknown")}};
        QJsonObject o{{QStringLiteral("taskStatus"), it->status}};
        if (it->status == QLatin1String("finished")) {
            o.insert(QStringLiteral("result"), it->result);
            tasks.erase(it); // read once as finished: forgotten
        }
        return o;
    }

    void print(QTcpSocket *socket, const QString &printerId, const QString &action,
               const NetFpServer::Request &request)
    {
        // A missing or non-numeric asyncTimeout counts as absent (-1), and the caller then waits
        // for the result.
        const QString asyncText = request.queryValue(QStringLiteral("asyncTimeout"));
        bool hasAsync = false;
        const int async = asyncText.toInt(&hasAsync);
        QString id = request.queryValue(QStringLiteral("taskId"));
        {
            QMutexLocker lock(&s->mutex);
            if (s->ignoreTaskIds)
                id.clear();
        }
        // A taskId that is still queued, running or finished attaches the caller to that task
        // instead of printing again.
        if (!id.isEmpty() && tasks.contains(id)) {
            answerFor(socket, id, hasAsync ? async : -1);
            return;
        }
        // An id seen before but no longer kept, such as one already read as finished, is refused
        // with E109.
        if (!id.isEmpty() && used.contains(id)) {
            replyJson(socket, {{QStringLiteral("ok"), QStringLiteral("false")},
                               {QStringLiteral("messages"),
                                QJsonArray{messageJson({QStringLiteral("error"), QStringLiteral("E109"),
                                                        QStringLiteral("Duplicated Task Id")})}}});
            return;
        }
        if (id.isEmpty()) {
            // Two random 64-bit numbers in hex are base64url-encoded and cut to 22 characters to
            // make the server's own id.
            const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                      QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            id = QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding).left(22));
        }
        used.insert(id);
        Task task;
        task.printerId = printerId;
        task.action = action;
        task.body = request.body;
        tasks.insert(id, task);
        queue << id;
        bool silent = false;
        {
            QMutexLocker lock(&s->mutex);
            // A silent print still runs and changes cash and turnover; only this caller is left
            // without an answer.
            if (s->silentCount > 0) {
                --s->silentCount;
                silent = true;
            }
        }
        // With no print delay, startNext finishes the task right away, so answerFor then sends its
        // result directly.
        startNext();
        if (!silent)
            answerFor(socket, id, hasAsync ? async : -1);
        // else: the connection stays open and unanswered
    }

    // A finished task's result now; else the task's id after `async` ms
    // (at once for 0), or the result when it comes (no asyncTimeout).
    void answerFor(QTcpSocket *socket, const QString &id, int async)
    {
        // The id is always in tasks here: print() either found it there or has just inserted it.
        const Task &task = tasks[id];
        if (task.status == QLatin1String("finished")) {
            replyJson(socket, task.result);
            return;
        }
        const QJsonObject idAnswer{{QStringLiteral("taskId"), id}};
        // With async 0 the id is answered at once; a positive value sends the id after that many
        // ms unless the result comes first; -1 waits for the result only.
        if (async == 0) {
            replyJson(socket, idAnswer);
            return;
        }
        QPointer<QTcpSocket> waiting(socket);
        waiters.insert(id, waiting);
        if (async > 0)
            QTimer::singleShot(async, this, [this, waiting, id, idAnswer] {
                // remove returns 0 when finish() has already answered this socket, so the id is
                // never sent after the result.
                if (waiting && waiters.remove(id, waiting) > 0)
                    replyJson(waiting, idAnswer);
            });
    }

    void startNext()
    {
        // With a delay, the loop returns and the timer's finish() starts the next task; without
        // one, queued tasks run back to back inside this loop.
        while (running.isEmpty() && !queue.isEmpty()) {
            running = queue.takeFirst();
            tasks[running].status = QStringLiteral("running");
            int delay = 0;
            {
                QMutexLocker lock(&s->mutex);
                delay = s->printDelay;
            }
            if (delay > 0) {
                // The generation captured here lets finish() skip a task that forgetTasks dropped
                // while the timer ran.
                const int started = generation;
                const QString id = running;
                QTimer::singleShot(delay, this, [this, id, started] { finish(id, started); });
                return;
            }
            const QString id = running; // finish() clears `running`
            finish(id, generation);
        }
    }

    void finish(const QString &id, int started)
    {
        // running is cleared even for a stale finish; otherwise the queue would stay blocked after
        // forgetTasks.
        running.clear();
        if (started == generation && tasks.contains(id)) {
            Task &task = tasks[id];
            task.result = perform(id, task);
            task.status = QStringLiteral("finished");
            const QJsonObject result = task.result;
            // Every waiter gets the same result. The task stays in tasks until taskinfo reads it.
            const auto waiting = waiters.values(id);
            waiters.remove(id);
            for (const auto &socket : waiting)
                if (socket)
                    replyJson(socket, result);
        }
        startNext();
    }

    // Holds the shared mutex for the whole print, so the switches, the printer and the totals
    // cannot change halfway through it.
    QJsonObject perform(const QString &id, const Task &task)
    {
        QMutexLocker lock(&s->mutex);
        NetFpServer::Printer *printer = nullptr;
        for (auto &p : s->printers)
            if (p.id == task.printerId)
                printer = &p;
        try {
            // A printer removed by setPrinters after its task was queued gives E101.
            if (!printer)
                refuse("E101", "Device not responding");
            // Each of the next `count` prints answers with the configured error and moves no cash
            // or turnover.
            if (s->failCount > 0) {
                --s->failCount;
                throw DeviceError{s->failure};
            }
            NetFpServer::Printed printed;
            printed.printerId = printer->id;
            printed.kind = task.action;
            printed.taskId = id;
            printed.body = task.body;
            printed.operatorCode = task.body.value(QStringLiteral("operator")).toString();
            printed.operatorPassword = task.body.value(QStringLiteral("operatorPassword")).toString();
            // The device's clock, to the second.
            printed.dateTime = QDateTime::fromString(deviceTime(), Qt::ISODate);
            checkOperator(*printer, printed);
            QJsonObject result;
            if (task.action == QLatin1String("receipt") || task.action == QLatin1String("reversalreceipt"))
                result = receipt(*printer, task, printed);
            else
                result = transfer(*printer, task, printed);
            // datetime and duplicate are answered like prints but leave no record in printed.
            if (task.action != QLatin1String("datetime") && task.action != QLatin1String("duplicate"))
                s->printed << printed;
            return result;
        } catch (const DeviceError &e) {
            // A refusal answers ok false, sent as a string unless in loose mode, with the error
            // followed by the info messages. A refused print is not recorded, takes no receipt
            // number and moves no cash.
            QJsonArray messages{messageJson(e.message)};
            for (const auto &m : infoMessages())
                messages << m;
            return {
                {QStringLiteral("ok"), s->loose ? QJsonValue(false) : QJsonValue(QStringLiteral("false"))},
                {QStringLiteral("messages"), messages}};
        }
    }

    static void checkOperator(const NetFpServer::Printer &printer, const NetFpServer::Printed &printed)
    {
        // A printer with no operators accepts any code and password; otherwise the pair must match
        // one entry exactly.
        if (printer.operators.isEmpty())
            return;
        for (const auto &[code, password] : printer.operators)
            if (code == printed.operatorCode && password == printed.operatorPassword)
                return;
        refuse("E408", "Wrong password or access denied");
    }

    // A missing optional value takes `otherwise`. A missing required value is a syntax error, and
    // so is a present value that is not a JSON number, such as "2".
    static double numberIn(const QJsonObject &o, const QString &key, double otherwise, bool required = false)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() && !required)
            return otherwise;
        if (!v.isDouble())
            refuse("E401", "Syntax error");
        return v.toDouble();
    }

    QJsonObject receipt(NetFpServer::Printer &printer, const Task &task, NetFpServer::Printed &printed)
    {
        const QJsonObject &body = task.body;
        const bool reversal = task.action == QLatin1String("reversalreceipt");
        // The unique sale number is 8 letters or digits, 4 letters or digits and 7 digits, as in
        // AB12CD34-0001-0000001. It is optional on a sale and required on a reversal.
        static const QRegularExpression unpPattern(
            QStringLiteral("^[A-Za-z0-9]{8}-[A-Za-z0-9]{4}-[0-9]{7}$"));
        const QJsonValue unp = body.value(QStringLiteral("uniqueSaleNumber"));
        if ((reversal && !unp.isString()) ||
            (!unp.isUndefined() && !unpPattern.match(unp.toString()).hasMatch()))
            refuse("E401", "Syntax error: invalid unique sale number");
        if (reversal) {
            static const QStringList reasons{QStringLiteral("operator-error"), QStringLiteral("refund"),
                                             QStringLiteral("taxbase-reduction")};
            // A reversal must give the original receipt's number, date and time, and fiscal memory
            // serial, and one of the three listed reasons.
            for (const char *key : {"receiptNumber", "receiptDateTime", "fiscalMemorySerialNumber"})
                if (body.value(QLatin1String(key)).toString().isEmpty())
                    refuse("E401", "Syntax error: the original receipt is not given");
            if (!reasons.contains(body.value(QStringLiteral("reason")).toString()))
                refuse("E401", "Syntax error: invalid reversal reason");
        }
        long long total = 0;
        int sales = 0;
        for (const QJsonValue &value : body.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = value.toObject();
            // An item without a type is a sale.
            const QString type = item.value(QStringLiteral("type")).toString(QStringLiteral("sale"));
            if (type == QLatin1String("sale")) {
                const QString text = item.value(QStringLiteral("text")).toString();
                if (text.trimmed().isEmpty())
                    refuse("E407", "Invalid item");
                if (printer.itemTextMaxLength > 0 && text.size() > printer.itemTextMaxLength)
                    refuse("E407", "Invalid item: text too long");
                const double quantity = numberIn(item, QStringLiteral("quantity"), 1);
                const double price = numberIn(item, QStringLiteral("unitPrice"), 0, true);
                const double group = numberIn(item, QStringLiteral("taxGroup"), 0, true);
                if (quantity <= 0 || price < 0)
                    refuse("E403", "Value overflow or underflow (value out of bounds)");
                // The tax group must be a whole number from 1 to 8.
                if (group < 1 || group > 8 || group != std::floor(group))
                    refuse("E411", "Invalid tax group");
                // Quantity 2 at 10.00 with discount-percent 15 gives 20 - 3 = 17.00, which is
                // added as 1700 cents.
                double line = quantity * price;
                const QString modifier = item.value(QStringLiteral("priceModifierType")).toString();
                const double by = numberIn(item, QStringLiteral("priceModifierValue"), 0);
                if (modifier == QLatin1String("discount-percent"))
                    line -= line * by / 100;
                else if (modifier == QLatin1String("surcharge-percent"))
                    line += line * by / 100;
                else if (modifier == QLatin1String("discount-amount"))
                    line -= by;
                else if (modifier == QLatin1String("surcharge-amount"))
                    line += by;
                else if (!modifier.isEmpty())
                    refuse("E401", "Syntax error: invalid price modifier");
                // Each line is rounded to cents before it is added, so the total is the sum of the
                // rounded lines.
                total += cents(line);
                ++sales;
            } else if (type == QLatin1String("discount-amount") ||
                       type == QLatin1String("surcharge-amount")) {
                const double amount = numberIn(item, QStringLiteral("amount"), 0, true);
                if (amount < 0)
                    refuse("E403", "Value overflow or underflow (value out of bounds)");
                // Receipt-level discounts and surcharges change the total but do not count as
                // sales.
                total += type == QLatin1String("discount-amount") ? -cents(amount) : cents(amount);
            } else if (type == QLatin1String("comment") || type == QLatin1String("footer-comment")) {
                if (printer.commentTextMaxLength > 0 &&
                    item.value(QStringLiteral("text")).toString().size() > printer.commentTextMaxLength)
                    refuse("E407", "Invalid item: comment too long");
            } else {
                refuse("E401", "Syntax error: invalid item type");
            }
        }
        // A receipt needs at least one sale item, and its total after discounts must not be below
        // zero.
        if (sales == 0)
            refuse("E410", "Document is empty or no items");
        if (total < 0)
            refuse("E403", "Value overflow or underflow (value out of bounds)");
        // Payments: each of a supported type; one without an amount takes the rest.
        QJsonArray payments = body.value(QStringLiteral("payments")).toArray();
        // With no payments key, the whole total is paid in cash. An empty payments array is kept
        // as it is and then covers only a zero total.
        if (!body.contains(QStringLiteral("payments")))
            payments = {QJsonObject{{QStringLiteral("paymentType"), QStringLiteral("cash")}}};
        long long paid = 0;
        long long cashPaid = 0;
        bool rest = false;
        for (const QJsonValue &value : payments) {
            const QJsonObject payment = value.toObject();
            const QString type =
                payment.value(QStringLiteral("paymentType")).toString(QStringLiteral("cash"));
            if (!printer.supportedPaymentTypes.contains(type))
                refuse("E406", "Invalid payment");
            long long amount = 0;
            if (payment.contains(QStringLiteral("amount"))) {
                amount = cents(numberIn(payment, QStringLiteral("amount"), 0, true));
                if (amount < 0)
                    refuse("E406", "Invalid payment");
            } else {
                rest = true;
                // A payment without an amount takes what is still unpaid, never below zero. A
                // total of 5000 with a card payment of 2000 listed first leaves 3000 for it.
                amount = std::max(0LL, total - paid);
            }
            paid += amount;
            if (type == QLatin1String("cash"))
                cashPaid += amount;
        }
        // Without an amountless payment, the given amounts must reach the total; paying more than
        // the total is allowed.
        if (!rest && paid < total)
            refuse("E406", "Invalid payment: the payments do not cover the receipt");
        // The change is given in cash.
        const long long cashIn = std::max(0LL, cashPaid - std::max(0LL, paid - total));
        // Receipt numbers count up per printer and are sent zero-padded to seven digits, so 42
        // goes out as 0000042.
        const int number = printer.nextReceiptNumber++;
        printed.uniqueSaleNumber = unp.toString();
        printed.items = body.value(QStringLiteral("items")).toArray();
        printed.payments = payments;
        printed.amount = total / 100.0;
        printed.number = QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0'));
        printed.fiscalMemorySerialNumber = printer.fiscalMemorySerialNumber;
        // A reversal takes its cash and its total back out of the drawer and the turnover.
        s->cashCents[printer.id] += reversal ? -cashIn : cashIn;
        s->turnoverCents[printer.id] += reversal ? -total : total;
        QJsonArray messages;
        for (const auto &w : s->warnings)
            messages << messageJson(w);
        for (const auto &m : infoMessages())
            messages << m;
        return {{QStringLiteral("ok"), s->loose ? QJsonValue(true) : QJsonValue(QStringLiteral("true"))},
                {QStringLiteral("messages"), messages},
                {QStringLiteral("receiptNumber"), printed.number},
                {QStringLiteral("receiptDateTime"), printed.dateTime.toString(Qt::ISODate)},
                {QStringLiteral("receiptAmount"),
                 s->loose ? QJsonValue(QString::number(printed.amount, 'f', 2)) : QJsonValue(printed.amount)},
                {QStringLiteral("fiscalMemorySerialNumber"), printer.fiscalMemorySerialNumber}};
    }

    QJsonObject transfer(NetFpServer::Printer &printer, const Task &task, NetFpServer::Printed &printed)
    {
        // Deposit and withdraw move a positive amount into or out of the drawer; the drawer may go
        // below zero.
        if (task.action == QLatin1String("deposit") || task.action == QLatin1String("withdraw")) {
            const long long amount = cents(numberIn(task.body, QStringLiteral("amount"), 0, true));
            if (amount <= 0)
                refuse("E403", "Value overflow or underflow (value out of bounds)");
            printed.amount = amount / 100.0;
            s->cashCents[printer.id] += task.action == QLatin1String("deposit") ? amount : -amount;
        } else if (task.action == QLatin1String("xreport") || task.action == QLatin1String("zreport")) {
            printed.amount = s->turnoverCents.value(printer.id) / 100.0;
            if (task.action == QLatin1String("zreport"))
                s->turnoverCents[printer.id] = 0;
        }
        printed.fiscalMemorySerialNumber = printer.fiscalMemorySerialNumber;
        QJsonArray messages;
        for (const auto &w : s->warnings)
            messages << messageJson(w);
        for (const auto &m : infoMessages())
            messages << m;
        return {{QStringLiteral("ok"), s->loose ? QJsonValue(true) : QJsonValue(QStringLiteral("true"))},
                {QStringLiteral("messages"), messages},
                {QStringLiteral("deviceDateTime"), deviceTime()}};
    }
};

} // namespace

// Owns the server thread and the Engine on it. run() blocks the caller until the engine has run f
// on that thread, so it must not be called from the server thread itself.
struct NetFpServer::Core {
    QThread thread;
    Engine *engine = nullptr;

    template <typename F> void run(F f)
    {
        QMetaObject::invokeMethod(engine, f, Qt::BlockingQueuedConnection);
    }
};

// One printer with the default values of Printer.
NetFpServer::NetFpServer() : NetFpServer(QList<Printer>{Printer{}}) {}

NetFpServer::NetFpServer(QList<Printer> printers)
    : shared_(std::make_shared<NetFpShared>()), core_(std::make_unique<Core>())
{
    shared_->printers = std::move(printers);
    core_->thread.setObjectName(QStringLiteral("netfp-server"));
    core_->engine = new Engine(shared_);
    // The engine moves to the thread before the thread starts, and it is deleted there once the
    // thread finishes.
    core_->engine->moveToThread(&core_->thread);
    QObject::connect(&core_->thread, &QThread::finished, core_->engine, &QObject::deleteLater);
    core_->thread.start();
    bool listening = false;
    Engine *engine = core_->engine;
    // Port 0 lets the system choose a free port, which listen() stores in the shared state for
    // url().
    core_->run([engine, &listening] { listening = engine->listen(0); });
    if (!listening)
        qFatal("The test Net.FP server cannot listen on 127.0.0.1");
}

NetFpServer::~NetFpServer()
{
    Engine *engine = core_->engine;
    // Connections are aborted and waiting callers are cut off on the server thread before it
    // quits; the engine is then freed through deleteLater.
    core_->run([engine] {
        engine->stopListening();
        engine->forgetTasks();
    });
    core_->thread.quit();
    core_->thread.wait();
}

fiscal::DeviceSettings NetFpServer::device() const
{
    // An empty printer list gives the values of a default Printer.
    const Printer first = printers().value(0);
    fiscal::DeviceSettings d;
    d.server = url();
    d.printerId = first.id;
    d.serial = first.serialNumber;
    d.model = first.model;
    d.taxNumber = first.taxIdentificationNumber;
    d.itemTextMax = first.itemTextMaxLength;
    d.printTimeout = std::chrono::milliseconds(1500);
    d.requestTimeout = std::chrono::milliseconds(700);
    return d;
}

QString NetFpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 NetFpServer::port() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->port;
}

// Takes effect for requests handled afterwards. A queued task looks up its printer by id only when
// it runs.
void NetFpServer::setPrinters(QList<Printer> printers)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->printers = std::move(printers);
}

QList<NetFpServer::Printer> NetFpServer::printers() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->printers;
}

QList<NetFpServer::Request> NetFpServer::requests() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->requests;
}

// Filters by the end of the path, so "/receipt" matches /printers/P1/receipt.
QList<NetFpServer::Request> NetFpServer::requests(const QString &suffix) const
{
    QList<Request> found;
    for (const auto &r : requests())
        if (r.path.endsWith(suffix))
            found << r;
    return found;
}

QList<NetFpServer::Printed> NetFpServer::printed() const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->printed;
}

// A printer that has never moved cash reports 0.
double NetFpServer::cash(const QString &printerId) const
{
    QMutexLocker lock(&shared_->mutex);
    return shared_->cashCents.value(printerId) / 100.0;
}

// Clears only the records tests read back; tasks, cash and turnover are kept.
void NetFpServer::clearRecords()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->requests.clear();
    shared_->printed.clear();
}

// Replaces any count left over from an earlier call.
void NetFpServer::failNextPrints(int count, Message error)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->failCount = count;
    shared_->failure = std::move(error);
}

void NetFpServer::setWarnings(QList<Message> warnings)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->warnings = std::move(warnings);
}

void NetFpServer::setStalled(bool stalled)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->stalled = stalled;
}

void NetFpServer::setAnswerDelay(int ms)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->answerDelay = ms;
}

void NetFpServer::setAnswer(Answer answer)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->answer = answer;
}

void NetFpServer::setPrintDelay(int ms)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->printDelay = ms;
}

// Replaces any count left over; each print still runs and is recorded.
void NetFpServer::printWithoutAnswer(int count)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->silentCount = count;
}

void NetFpServer::setLooseTypes(bool loose)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->loose = loose;
}

void NetFpServer::ignoreCallerTaskIds(bool ignore)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->ignoreTaskIds = ignore;
}

void NetFpServer::forgetTasks()
{
    Engine *engine = core_->engine;
    // Waits until the server thread has forgotten the tasks; callers waiting for results lose
    // their connections.
    core_->run([engine] { engine->forgetTasks(); });
}

void NetFpServer::stopListening()
{
    Engine *engine = core_->engine;
    core_->run([engine] { engine->stopListening(); });
}

// Listens again on the port stored by the first listen, so url() still points at the server after
// stopListening. Returns false if that port cannot be bound.
bool NetFpServer::listen()
{
    Engine *engine = core_->engine;
    const quint16 port = this->port();
    bool ok = false;
    core_->run([engine, port, &ok] { ok = engine->listen(port); });
    return ok;
}

} // namespace morlenta::test
