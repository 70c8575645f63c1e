/*
 * Implements an HTTP/JSON client for a fiscal printing server and turns its answers into
 * PrinterInfo, DeviceAnswer and TaskInfo values, and its failures into FiscalError kinds. Impl
 * builds each URL, hands the call to a Transport object that lives with its QNetworkAccessManager
 * on the client's own thread, and blocks the calling thread on a promise until the reply is in. A
 * print is sent with an asyncTimeout. The server may answer with the device's result at once, or
 * with a task id or a 204, after which poll asks taskinfo until one overall deadline. The error
 * kinds separate "never sent" (NoConnection) from "sent, outcome unknown" (NoAnswer), so a caller
 * can tell whether a receipt may exist. Device message codes are mapped to fixed texts for the
 * clerk.
 */
#include "fiscal/netfp_client.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <future>
#include <thread>

namespace morlenta::fiscal {

// Derives from data::DbError, so a caller that catches DbError around a transaction also catches
// every device and connection failure; the device's messages stay attached for later inspection.
FiscalError::FiscalError(Kind kind, const QString &message, QList<DeviceMessage> messages)
    : data::DbError(message), kind_(kind), messages_(std::move(messages))
{
}

QString noConnectionText()
{
    // Shared by noConnection and noAnswer; only noConnection appends the server's address, because
    // then the request never left this computer.
    return QStringLiteral("Няма връзка с фискалното устройство");
}

namespace {

// The standard codes a Net.FP server puts on a device's messages, whatever
// the make of the device.
const QHash<QString, QString> &codeTexts()
{
    // Function-local statics are built once, on the first call, and later calls reuse them. The
    // codes are stored upper-case, matching the upper-casing done in deviceMessageText.
    static const struct {
        const char *code;
        const char *text;
    } table[] = {
        {"E101", "Фискалното устройство не отговаря"},
        {"E102", "Батерията на фискалното устройство е изтощена"},
        {"E103", "Датата и часът на фискалното устройство не са зададени или са грешни"},
        {"E104", "Паметта на фискалното устройство е била нулирана"},
        {"E105", "Повреда в паметта на фискалното устройство"},
        {"E106", "Необходим е външен дисплей"},
        {"E107", "Фискалното устройство върна неразбираем отговор"},
        {"E108", "Фискалното устройство е заето от друга връзка"},
        {"E109", "Задача със същия номер вече е изпратена към фискалното устройство"},
        {"E110", "Невалиден номер на задача"},
        {"E199", "Обща грешка на фискалното устройство"},
        {"E201", "Фискалната памет е пълна"},
        {"E202", "Грешка при запис във фискалната памет"},
        {"E203", "Грешка при четене от фискалната памет"},
        {"E204", "Фискалната памет е блокирана само за четене"},
        {"E205", "Липсва фискална памет"},
        {"E206", "Електронната контролна лента (SD картата) е пълна"},
        {"E207", "Грешна електронна контролна лента (SD карта)"},
        {"E299", "Грешка на фискалната памет"},
        {"E301", "Няма хартия"},
        {"E302", "Капакът на принтера е отворен"},
        {"E303", "Повреда в печатащия механизъм"},
        {"E304", "Печатащата глава е прегряла"},
        {"E305", "Прекъснато захранване по време на печат"},
        {"E306", "Повреда в ножа за хартия"},
        {"E399", "Грешка при печат"},
        {"E401", "Синтактична грешка в командата към устройството"},
        {"E402", "Непозната команда за устройството"},
        {"E403", "Стойност извън допустимите граници"},
        {"E404", "Командата не е позволена в този режим (например има отворен бон)"},
        {"E405", "Не са изпълнени условията за командата (например няма място или наличност)"},
        {"E406", "Невалидно плащане"},
        {"E407", "Невалиден артикул"},
        {"E408", "Грешна парола на оператора или отказан достъп"},
        {"E409", "Грешен формат на отговора на устройството"},
        {"E410", "Документът е празен"},
        {"E411", "Невалидна данъчна група"},
        {"E412", "Устройството не поддържа тази операция"},
        {"E413", "Сървърът не поддържа тази операция за устройството"},
        {"E499", "Грешка в командата към устройството"},
        {"E501", "Неуспешно изпращане на данни към НАП"},
        {"E502", "Изминали са 24 часа без дневен отчет (Z): направете дневен отчет"},
        {"E503", "Блокиране: 3 дни без връзка с мобилния оператор"},
        {"E504", "Грешна SIM карта"},
        {"E505", "Няма GPRS услуга"},
        {"E506", "Няма мобилен оператор"},
        {"E507", "Няма GPRS модем"},
        {"E508", "Няма SIM карта"},
        {"E509", "Блокиране: буферите за данни към НАП са пълни"},
        {"E599", "Грешка във връзката с НАП"},
        {"E601", "Платежният терминал не отговори навреме"},
        {"E602", "Грешка във връзката с платежния терминал"},
        {"E603", "Плащането с карта е прекъснато от клиента"},
        {"E604", "Грешен ПИН"},
        {"E699", "Грешка на платежния терминал"},
        {"E999", "Грешка на фискалното устройство: вижте ръководството му"},
        {"W201", "Фискалната памет е почти пълна"},
        {"W202", "Електронната контролна лента (SD картата) е почти пълна"},
        {"W299", "Предупреждение за фискалната памет"},
        {"W301", "Хартията е на привършване"},
        {"W399", "Предупреждение при печат"},
        {"W401", "Остаряла команда"},
        {"W501", "Има неизпратени към НАП данни от над 24 часа"},
        {"W502", "Отчетът не е нулиран"},
        {"W599", "Предупреждение за връзката с НАП"},
    };
    // Copies the table into a hash once. The message texts are UTF-8 literals and must be decoded
    // with fromUtf8; the codes are plain ASCII.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> h;
        for (const auto &t : table)
            h.insert(QString::fromLatin1(t.code), QString::fromUtf8(t.text));
        return h;
    }();
    return texts;
}

bool isError(const DeviceMessage &m)
{
    // Only messages of type "error" (any case) count in deviceErrorText's first pass; warnings and
    // other types are left for its fallback.
    return m.type.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString deviceMessageText(const DeviceMessage &message)
{
    // Codes are compared after trimming and upper-casing, so " e301 " finds the "E301" entry.
    const QString code = message.code.trimmed().toUpper();
    const auto known = codeTexts().constFind(code);
    // A known code wins over the server's own text, and the code is appended in parentheses.
    if (known != codeTexts().cend())
        return QStringLiteral("%1 (%2)").arg(*known, code);
    const QString text = message.text.trimmed();
    // No code: the server's text as it is, which may be empty. deviceErrorText drops such empty
    // lines.
    if (code.isEmpty())
        return text;
    // Unknown code: the server's text with the code, or only the code when the server gave no
    // text.
    return text.isEmpty() ? QStringLiteral("Код %1").arg(code)
                          : QStringLiteral("%1 (код %2)").arg(text, code);
}

QString deviceErrorText(const QList<DeviceMessage> &messages)
{
    // Builds one line per error message; the result is the message of a FiscalError of kind
    // Device.
    QStringList lines;
    for (const auto &m : messages)
        if (isError(m))
            lines << deviceMessageText(m);
    // A device that refuses without an error message: whatever it said with a code.
    if (lines.isEmpty())
        for (const auto &m : messages)
            if (!m.code.isEmpty())
                lines << deviceMessageText(m);
    // Removes the empty lines that messages without code or text produce, so a refusal with only
    // blank messages still gets the generic sentence below.
    lines.removeAll(QString());
    if (lines.isEmpty())
        return QStringLiteral("Фискалното устройство отказа операцията.");
    return QStringLiteral("Фискалното устройство отказа операцията:\n") + lines.join(QLatin1Char('\n'));
}

QString taskIdFor(const QString &text)
{
    // Derives a task id from text so that the same text always gives the same id. A retry of the
    // same print then reuses its first task, which the server can recognise.
    const QByteArray utf8 = text.toUtf8();
    constexpr auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // Short texts stay readable on the server's side; a long one is replaced
    // by its digest, which keeps the id unique and the URL short.
    if (utf8.size() <= 48)
        return QString::fromLatin1(utf8.toBase64(options));
    return QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toBase64(options));
}

namespace {

// The result of one HTTP exchange as the calling thread sees it. Only Answered carries a status
// and body; the other outcomes carry a detail text.
struct HttpResult {
    enum class Outcome {
        Answered,  // an HTTP answer, whatever its status
        NotSent,   // nothing reached the server
        NoAnswer,  // sent, then no (complete) answer
        Malformed, // bytes that are not HTTP
    };
    // Starts as NoAnswer, the outcome that assumes least about whether the server acted.
    Outcome outcome = Outcome::NoAnswer;
    int status = 0;
    QByteArray body;
    QString detail;
};

struct HttpCall {
    QByteArray method;
    QUrl url;
    QByteArray body;
    // Bounds the whole exchange: when it runs out, the reply is aborted and the outcome is
    // NoAnswer.
    std::chrono::milliseconds timeout;
};

HttpResult::Outcome outcomeOf(QNetworkReply::NetworkError error)
{
    // Only failures that happen before a request can reach the server map to NotSent. Every other
    // error, including an abort, is NoAnswer, because the server may already have acted on the
    // request.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError: return HttpResult::Outcome::NotSent;
    case QNetworkReply::ProtocolFailure: return HttpResult::Outcome::Malformed;
    default: return HttpResult::Outcome::NoAnswer;
    }
}

// Lives on the client's own thread, with its network manager.
class Transport : public QObject {
public:
    // Runs on the transport's thread through a queued invocation. It fulfils `done` exactly once,
    // from the reply's finished signal.
    void send(const HttpCall &call, const std::shared_ptr<std::promise<HttpResult>> &done)
    {
        // The manager is created on the first call, which runs on the transport's thread, so the
        // manager belongs to that thread. It is parented to the transport and goes with it.
        if (!manager_) {
            manager_ = new QNetworkAccessManager(this);
            // The fiscal server is on this computer or the shop's network.
            manager_->setProxy(QNetworkProxy::NoProxy);
        }
        QNetworkRequest request(call.url);
        // Redirects are not followed, so a 3xx comes back as Answered with that status. Callers
        // then treat it as a bad answer.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!call.body.isNull())
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArray("application/json; charset=utf-8"));
        request.setRawHeader("Accept", "application/json");
        // A null body sends no payload and no Content-Type; GETs are sent this way.
        QNetworkReply *reply = call.body.isNull()
                                   ? manager_->sendCustomRequest(request, call.method)
                                   : manager_->sendCustomRequest(request, call.method, call.body);
        // Shared between the timer and the finished handler. After abort() the reply's error alone
        // cannot say that the timeout caused it.
        auto timedOut = std::make_shared<bool>(false);
        // The timer is a child of the reply, so it is deleted with the reply and cannot fire after
        // it.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        timer->start(call.timeout);
        connect(reply, &QNetworkReply::finished, this, [reply, timedOut, done] {
            HttpResult result;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Any HTTP status counts as an answer, including 404 or 500, as long as the timer did
            // not abort the reply. An error that still carries a status keeps its body for the
            // caller to read.
            if (status.isValid() && status.toInt() > 0 && !*timedOut) {
                result.outcome = HttpResult::Outcome::Answered;
                result.status = status.toInt();
                result.body = reply->readAll();
            } else if (*timedOut) {
                result.outcome = HttpResult::Outcome::NoAnswer;
                result.detail = QStringLiteral("timeout");
            } else {
                result.outcome = outcomeOf(reply->error());
                result.detail = reply->errorString();
            }
            // deleteLater runs after this handler returns, so reading the body above stays valid.
            reply->deleteLater();
            done->set_value(std::move(result));
        });
    }

private:
    QNetworkAccessManager *manager_ = nullptr;
};

// Maps each action to the last path segment of its print URL.
const char *actionPath(PrintAction action)
{
    switch (action) {
    case PrintAction::Receipt: return "receipt";
    case PrintAction::ReversalReceipt: return "reversalreceipt";
    case PrintAction::Deposit: return "deposit";
    case PrintAction::Withdraw: return "withdraw";
    case PrintAction::XReport: return "xreport";
    case PrintAction::ZReport: return "zreport";
    }
    // Reached only for a value outside the enum; it posts as a receipt.
    return "receipt";
}

// "ok" comes as a JSON bool or as "true"/"false"; nothing else is an answer.
std::optional<bool> okOf(const QJsonValue &v)
{
    // Besides a bool or a "true"/"false" string (trimmed, any case), a number is also accepted: 0
    // is false and any other number is true.
    if (v.isBool())
        return v.toBool();
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (v.isDouble())
        return v.toDouble() != 0;
    // Without a usable "ok", answerOf treats the whole object as not being a device answer.
    return std::nullopt;
}

std::optional<double> numberOf(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // Also accepts a decimal comma, so "12,50" gives 12.5. A string that does not parse gives
        // nothing rather than 0.
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

int intOf(const QJsonValue &v)
{
    // A missing or unreadable value gives 0; a fraction is cut off, so 3.9 gives 3.
    return static_cast<int>(numberOf(v).value_or(0));
}

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 0);
    return {};
}

QDateTime dateTimeOf(const QJsonValue &v)
{
    // A value that is not a string becomes an empty string here, so the result is an invalid
    // QDateTime.
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Tries ISO with milliseconds, then plain ISO, then day-first with dashes. The first format
    // that parses wins.
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(s, QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    return t;
}

QList<DeviceMessage> messagesOf(const QJsonValue &v)
{
    QList<DeviceMessage> messages;
    // A missing or non-array value gives no messages. An entry that is not an object gives a
    // message with empty fields.
    for (const QJsonValue &m : v.toArray()) {
        const QJsonObject o = m.toObject();
        messages << DeviceMessage{o.value(QLatin1String("type")).toString(),
                                  textOf(o.value(QLatin1String("code"))),
                                  o.value(QLatin1String("text")).toString()};
    }
    return messages;
}

// A device's answer, or nothing when the object is not one.
std::optional<DeviceAnswer> answerOf(const QJsonObject &o)
{
    // Only "ok" decides whether the object is an answer. Every other field falls back to an empty,
    // invalid or zero value when it is missing.
    const auto ok = okOf(o.value(QLatin1String("ok")));
    if (!ok)
        return std::nullopt;
    DeviceAnswer a;
    a.ok = *ok;
    a.messages = messagesOf(o.value(QLatin1String("messages")));
    a.receiptNumber = textOf(o.value(QLatin1String("receiptNumber")));
    a.receiptDateTime = dateTimeOf(o.value(QLatin1String("receiptDateTime")));
    a.receiptAmount = numberOf(o.value(QLatin1String("receiptAmount"))).value_or(0);
    a.fiscalMemorySerialNumber = textOf(o.value(QLatin1String("fiscalMemorySerialNumber")));
    a.deviceDateTime = dateTimeOf(o.value(QLatin1String("deviceDateTime")));
    // Kept optional, unlike receiptAmount, so a missing amount stays apart from an amount of 0.
    a.amount = numberOf(o.value(QLatin1String("amount")));
    return a;
}

bool hasCode(const QList<DeviceMessage> &messages, QLatin1String code)
{
    // True when any message carries the code, compared trimmed and case-insensitively.
    return std::any_of(messages.cbegin(), messages.cend(), [&](const DeviceMessage &m) {
        return m.code.trimmed().compare(code, Qt::CaseInsensitive) == 0;
    });
}

// Missing fields become empty texts, and missing length limits become 0.
PrinterInfo printerOf(const QString &id, const QJsonObject &o)
{
    PrinterInfo p;
    p.id = id;
    p.serialNumber = textOf(o.value(QLatin1String("serialNumber")));
    p.fiscalMemorySerialNumber = textOf(o.value(QLatin1String("fiscalMemorySerialNumber")));
    p.manufacturer = textOf(o.value(QLatin1String("manufacturer")));
    p.model = textOf(o.value(QLatin1String("model")));
    p.taxIdentificationNumber = textOf(o.value(QLatin1String("taxIdentificationNumber")));
    p.itemTextMaxLength = intOf(o.value(QLatin1String("itemTextMaxLength")));
    p.commentTextMaxLength = intOf(o.value(QLatin1String("commentTextMaxLength")));
    p.operatorPasswordMaxLength = intOf(o.value(QLatin1String("operatorPasswordMaxLength")));
    for (const QJsonValue &t : o.value(QLatin1String("supportedPaymentTypes")).toArray())
        p.supportedPaymentTypes << t.toString();
    return p;
}

bool looksLikePrinter(const QJsonObject &o)
{
    // Any one of the three keys is enough. It only tells a printer description from some other
    // object.
    return o.contains(QLatin1String("serialNumber")) || o.contains(QLatin1String("model")) ||
           o.contains(QLatin1String("uri"));
}

// The keys of a JSON object's top level in the order they were written
// (QJsonObject sorts them).
QStringList topLevelKeys(const QByteArray &json)
{
    // Scans the raw bytes with a depth counter. It skips over the contents of strings, so braces
    // or commas inside them do not count. A string is taken as a key only at depth 1, right after
    // the opening brace or a comma. For example, {"b":1,"a":{"c":2}} gives "b", "a"; "c" is at
    // depth 2.
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                // Wrapping the quoted key in brackets and parsing it as JSON decodes its escapes
                // the way the real parser would.
                const QJsonDocument d = QJsonDocument::fromJson("[" + json.mid(i, end - i + 1) + "]");
                keys << d.array().at(0).toString();
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            // A top-level array never expects a key, so it yields no keys.
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

} // namespace

// The client's state behind the pimpl. The transport object is deleted through the thread's
// finished signal, not by Impl.
struct NetFpClient::Impl {
    // The server's root URL without trailing slashes; paths that start with "/" are appended to
    // it.
    QString base;
    ClientTimeouts timeouts;
    QThread thread;
    Transport *transport = nullptr;

    QString addressLine() const { return QStringLiteral("\nАдрес на фискалния сървър: %1").arg(base); }

    [[noreturn]] void noConnection() const
    {
        throw FiscalError(FiscalError::Kind::NoConnection, noConnectionText() + addressLine());
    }
    [[noreturn]] void noAnswer() const { throw FiscalError(FiscalError::Kind::NoAnswer, noConnectionText()); }
    [[noreturn]] void badAnswer(int status, const QString &printerId = {}) const
    {
        // A 404 naming a printer is reported as an unknown device. Any other status, or 0 for
        // bytes that are not HTTP, gets the generic text.
        if (status == 404 && !printerId.isEmpty())
            throw FiscalError(
                FiscalError::Kind::BadAnswer,
                QStringLiteral("Фискалният сървър не познава устройството „%1“ (HTTP 404).").arg(printerId));
        throw FiscalError(
            FiscalError::Kind::BadAnswer,
            status > 0 ? QStringLiteral("Фискалният сървър върна неразбираем отговор (HTTP %1).").arg(status)
                       : QStringLiteral("Фискалният сървър върна неразбираем отговор."));
    }

    QUrl url(const QString &path, const QList<std::pair<QString, QString>> &query = {}) const
    {
        // Query keys and values are percent-encoded here, and the text is parsed in strict mode. A
        // base that yields an invalid URL is caught in send as NotSent.
        QByteArray text = base.toUtf8() + path.toUtf8();
        for (qsizetype i = 0; i < query.size(); ++i)
            text += (i == 0 ? "?" : "&") + QUrl::toPercentEncoding(query[i].first) + "=" +
                    QUrl::toPercentEncoding(query[i].second);
        return QUrl::fromEncoded(text, QUrl::StrictMode);
    }

    static QString segment(const QString &id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

    HttpResult send(const QByteArray &method, const QUrl &url, const QByteArray &body,
                    std::chrono::milliseconds timeout) const
    {
        // A URL that cannot be sent is reported as NotSent without touching the network, which
        // callers turn into a "no connection" error.
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            HttpResult r;
            r.outcome = HttpResult::Outcome::NotSent;
            return r;
        }
        auto done = std::make_shared<std::promise<HttpResult>>();
        auto future = done->get_future();
        Transport *t = transport;
        const HttpCall call{method, url, body, timeout};
        // Queued to the transport's thread. A call made on that thread itself would wait forever,
        // because the queued call could not run.
        QMetaObject::invokeMethod(
            t, [t, call, done] { t->send(call, done); }, Qt::QueuedConnection);
        // No events run here: the caller may be a window's slot inside a transaction.
        return future.get();
    }

    // A GET whose answer must be a JSON object; the errors as the kinds say.
    std::pair<QJsonObject, QByteArray> getObject(const QUrl &url, const QString &printerId = {}) const
    {
        const HttpResult r = send("GET", url, {}, timeouts.request);
        switch (r.outcome) {
        // Each error helper is [[noreturn]], so these cases do not fall through into Answered.
        case HttpResult::Outcome::NotSent: noConnection();
        case HttpResult::Outcome::NoAnswer: noAnswer();
        case HttpResult::Outcome::Malformed: badAnswer(0);
        case HttpResult::Outcome::Answered: break;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        // The HTTP status is not checked here: an error status with a JSON object body is returned
        // like a success.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            badAnswer(r.status, printerId);
        return {doc.object(), r.body};
    }

    // A status-like answer ("ok" and messages); an HTTP error carrying one is still the device's answer.
    DeviceAnswer deviceAnswer(const QUrl &url, const QString &printerId) const
    {
        const auto [o, raw] = getObject(url, printerId);
        const auto a = answerOf(o);
        // A JSON object without "ok" is reported as a bad answer of status 200, whatever the real
        // status was.
        if (!a)
            badAnswer(200, printerId);
        return *a;
    }

    DeviceAnswer finishedPrint(const DeviceAnswer &a) const
    {
        // A refusal becomes a Device error with the composed text, and the messages are kept on
        // the exception.
        if (!a.ok)
            throw FiscalError(FiscalError::Kind::Device, deviceErrorText(a.messages), a.messages);
        return a;
    }

    // Asks for the task until it is finished or the printing time is over.
    // Whatever goes wrong here, the print may have happened: NoAnswer.
    DeviceAnswer poll(const QString &taskId, std::chrono::steady_clock::time_point deadline) const
    {
        // Every poll reuses the same taskinfo URL; only the request's time limit changes.
        const QUrl infoUrl = url(QStringLiteral("/printers/taskinfo"), {{QStringLiteral("id"), taskId}});
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                noAnswer();
            // Waits at most the poll interval, and never past the deadline.
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(timeouts.poll, deadline - now));
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Each request gets what is left of the deadline, capped at the request timeout and at
            // least 1 ms. For example, 300 ms left with a 5 s request timeout gives 300 ms.
            const HttpResult r =
                send("GET", infoUrl, {}, std::clamp(left, std::chrono::milliseconds(1), timeouts.request));
            if (r.outcome != HttpResult::Outcome::Answered || r.status >= 400)
                continue; // the server may be back before the device finishes
            // A body that is not JSON gives an empty object and an empty status, so the loop keeps
            // polling.
            const QJsonObject o = QJsonDocument::fromJson(r.body).object();
            const QString status = o.value(QLatin1String("taskStatus")).toString().toLower();
            if (status == QLatin1String("finished")) {
                const auto a = answerOf(o.value(QLatin1String("result")).toObject());
                // A finished task whose result is not a device answer cannot show whether anything
                // printed, so it is reported as NoAnswer.
                if (!a)
                    noAnswer();
                return finishedPrint(*a);
            }
            // The server lost the task (restarted, or someone else read it):
            // only the device's journal can tell whether it printed.
            if (status == QLatin1String("unknown"))
                noAnswer();
        }
    }
};

NetFpClient::NetFpClient(const QString &baseUrl, ClientTimeouts timeouts) : d(std::make_unique<Impl>())
{
    // Trailing slashes are removed so that url() can append paths that begin with "/".
    d->base = baseUrl.trimmed();
    while (d->base.endsWith(QLatin1Char('/')))
        d->base.chop(1);
    d->timeouts = timeouts;
    // Time to poll is left when the server answers with the task's id.
    d->timeouts.async = std::min(d->timeouts.async, d->timeouts.printing / 2);
    d->thread.setObjectName(QStringLiteral("netfp-client"));
    // Created without a parent so it can be moved to the thread. The finished connection below
    // deletes it once the thread stops.
    d->transport = new Transport;
    d->transport->moveToThread(&d->thread);
    QObject::connect(&d->thread, &QThread::finished, d->transport, &QObject::deleteLater);
    d->thread.start();
}

NetFpClient::~NetFpClient()
{
    // Stops the transport's event loop and waits, so no reply handler can still run while Impl is
    // being destroyed.
    d->thread.quit();
    d->thread.wait();
}

QList<PrinterInfo> NetFpClient::printers()
{
    // The raw body is kept alongside the parsed object because QJsonObject sorts its keys.
    // topLevelKeys restores the server's order.
    const auto [o, raw] = d->getObject(d->url(QStringLiteral("/printers")));
    QList<PrinterInfo> list;
    for (const QString &id : topLevelKeys(raw)) {
        const QJsonObject p = o.value(id).toObject();
        // One entry that does not look like a printer rejects the whole list.
        if (!looksLikePrinter(p))
            d->badAnswer(200);
        list << printerOf(id, p);
    }
    return list;
}

PrinterInfo NetFpClient::printer(const QString &printerId)
{
    // The id is percent-encoded as one path segment, so a "/" in it cannot change the path.
    const auto [o, raw] =
        d->getObject(d->url(QStringLiteral("/printers/") + Impl::segment(printerId)), printerId);
    if (!looksLikePrinter(o))
        d->badAnswer(200);
    return printerOf(printerId, o);
}

DeviceAnswer NetFpClient::status(const QString &printerId)
{
    // The id is percent-encoded before it is put into the path.
    return d->deviceAnswer(d->url(QStringLiteral("/printers/%1/status").arg(Impl::segment(printerId))),
                           printerId);
}

DeviceAnswer NetFpClient::cash(const QString &printerId)
{
    return d->deviceAnswer(d->url(QStringLiteral("/printers/%1/cash").arg(Impl::segment(printerId))),
                           printerId);
}

TaskInfo NetFpClient::taskInfo(const QString &taskId)
{
    const auto [o, raw] =
        d->getObject(d->url(QStringLiteral("/printers/taskinfo"), {{QStringLiteral("id"), taskId}}));
    // A missing or non-string status is a bad answer. An unrecognised string leaves info.status at
    // TaskInfo's default.
    const QJsonValue status = o.value(QLatin1String("taskStatus"));
    if (!status.isString())
        d->badAnswer(200);
    TaskInfo info;
    const QString s = status.toString().toLower();
    if (s == QLatin1String("enqueued"))
        info.status = TaskStatus::Enqueued;
    else if (s == QLatin1String("running"))
        info.status = TaskStatus::Running;
    else if (s == QLatin1String("finished"))
        info.status = TaskStatus::Finished;
    // A result is read only for a finished task, and it is empty when the object is not a device
    // answer.
    if (info.status == TaskStatus::Finished)
        info.result = answerOf(o.value(QLatin1String("result")).toObject());
    return info;
}

DeviceAnswer NetFpClient::print(const QString &printerId, PrintAction action, const QJsonObject &body,
                                const QString &taskId)
{
    using namespace std::chrono;
    // One deadline covers the POST and all polling that follows it.
    const auto deadline = steady_clock::now() + d->timeouts.printing;
    QList<std::pair<QString, QString>> query{
        {QStringLiteral("asyncTimeout"), QString::number(d->timeouts.async.count())}};
    // With a task id of its own, the client can poll even when the server returns a 204 and no id.
    if (!taskId.isEmpty())
        query.append({QStringLiteral("taskId"), taskId});
    const QUrl url = d->url(
        QStringLiteral("/printers/%1/%2").arg(Impl::segment(printerId), QLatin1String(actionPath(action))),
        query);
    // The server may hold the request for asyncTimeout before it answers.
    const HttpResult r = d->send("POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                 d->timeouts.request + d->timeouts.async);
    switch (r.outcome) {
    case HttpResult::Outcome::NotSent: d->noConnection();
    case HttpResult::Outcome::NoAnswer: d->noAnswer();
    case HttpResult::Outcome::Malformed: d->badAnswer(0);
    case HttpResult::Outcome::Answered: break;
    }
    // 204: the server gave up waiting for the device, which may still print.
    if (r.status == 204) {
        // Without a task id there is nothing to poll, so the print's fate is left open as
        // NoAnswer.
        if (taskId.isEmpty())
            d->noAnswer();
        return d->poll(taskId, deadline);
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        d->badAnswer(r.status, printerId);
    const QJsonObject o = doc.object();
    if (const auto a = answerOf(o)) {
        // The task id was given before (a second try): the first task's result counts.
        if (!a->ok && !taskId.isEmpty() && hasCode(a->messages, QLatin1String("E109")))
            return d->poll(taskId, deadline);
        return d->finishedPrint(*a);
    }
    // No device answer in the object: a task id in a 2xx answer means the print was queued and is
    // polled. The client's own id is preferred over the server's.
    const QString serverTask = o.value(QLatin1String("taskId")).toString();
    if (!serverTask.isEmpty() && r.status < 300)
        return d->poll(taskId.isEmpty() ? serverTask : taskId, deadline);
    // Any other answer, including an error status without a device answer, is a bad answer.
    d->badAnswer(r.status, printerId);
}

} // namespace morlenta::fiscal
