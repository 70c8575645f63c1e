/*
 * Prints sales, reversals and cash movements on this computer's fiscal device through the Net.FP
 * client, together with the database writes they stand for. Each print goes through printWith: a
 * pending row is committed first, then one transaction runs the caller's post, the print, the
 * receipt record and the pending row's deletion before the commit. If the print succeeds and the
 * write fails, undoPrinted reverses it on the device; if the device does not answer, the row stays
 * and settlePending resolves it later from the server or the clerk. Callers must hold no open
 * transaction, and a sale also needs euro as today's posting currency.
 */
#include "fiscal/fiscal_sale.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"
#include "staff/clerks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace morlenta::fiscal {

namespace {

// These numbers are stored in the Kind column of fiscal_pending and fiscal_receipts, so changing
// them would misread rows already written.
enum Kind { KindSale = 1, KindReversal = 2, KindDeposit = 3, KindWithdrawal = 4 };

double cents(double v)
{
    return Money::rounded(v);
}

// As the device works it out: the price to the cent times the quantity, rounded once.
Money lineValue(const ReceiptLine &l)
{
    return Money::product(l.quantity, cents(l.unitPrice));
}

using Operator = staff::FiscalOperator;

// Throws a DbError when the clerk has no device operator; every caller asks for it before the
// pending row is written, so nothing is printed or stored.
Operator operatorOf(data::Database &db, int clerkId)
{
    if (const std::optional<Operator> op = staff::fiscalOperator(db, clerkId))
        return *op;
    throw data::DbError(QStringLiteral("Нямате оператор на фискалното устройство: въведете номера и "
                                       "паролата му в прозореца на служителите."));
}

// The operator number goes to the device as text.
void addOperator(QJsonObject &body, const Operator &op)
{
    body.insert(QStringLiteral("operator"), QString::number(op.number));
    body.insert(QStringLiteral("operatorPassword"), op.password);
}

DeviceSettings deviceFor(const Session &session)
{
    // A session without settings counts the same as one with no device chosen.
    const std::optional<DeviceSettings> d = session.settings ? deviceOf(*session.settings) : std::nullopt;
    if (!d)
        throw data::DbError(QStringLiteral("Не е избрано фискално устройство."));
    return *d;
}

ClientTimeouts timeoutsOf(const DeviceSettings &d)
{
    ClientTimeouts t;
    t.request = d.requestTimeout;
    t.printing = d.printTimeout;
    return t;
}

// The device's serial as the sale number carries it: eight characters.
QString serialOf(const DeviceSettings &d)
{
    // Falls back to the printer id when no serial is stored, trimmed and upper-cased, then cut to
    // eight characters: " ab123456789" becomes "AB123456".
    const QString s = (d.serial.isEmpty() ? d.printerId : d.serial).trimmed().toUpper();
    return s.left(8);
}

void requireEuro(data::Database &db)
{
    // Checks the posting currency for today's date; any other currency stops the sale before the
    // device is touched.
    if (finance::postingCurrency(db, QDate::currentDate()) != CurEur)
        throw data::DbError(QStringLiteral("Фискалното устройство издава касови бонове в евро. Преминете към "
                                           "евро (Система → „Преминаване към евро“), преди да приемате "
                                           "плащания с него."));
}

// The receipt's lines as the device takes them: texts cut to what it prints,
// prices to the cent, lines of no value left out, and a discount or surcharge
// that brings the total to what is paid.
QJsonArray itemsOf(const SaleReceipt &r, const DeviceSettings &d)
{
    // The receipt's own discount is the starting point; lines of no value add to it below.
    QJsonArray items;
    Money discount = Money::fromAmount(r.discount);
    Money sum;
    for (const ReceiptLine &l : r.lines) {
        const Money value = lineValue(l);
        // A line of zero or negative value is not sent; its value is moved into the discount, so a
        // line of -2.00 adds 2.00 to it.
        if (value <= Money()) {
            discount -= value;
            continue;
        }
        sum += value;
        QString text = l.text.simplified();
        if (text.isEmpty())
            text = QStringLiteral("Услуга");
        // An itemTextMax of 0 means the length is not known and the text is sent uncut.
        if (d.itemTextMax > 0 && text.size() > d.itemTextMax)
            text = text.left(d.itemTextMax);
        QJsonObject item;
        item.insert(QStringLiteral("text"), text);
        item.insert(QStringLiteral("quantity"), l.quantity);
        item.insert(QStringLiteral("unitPrice"), cents(l.unitPrice));
        item.insert(QStringLiteral("taxGroup"),
                    l.kind == TaxKind::Goods ? d.taxGroupGoods : d.taxGroupServices);
        items.append(item);
    }
    if (discount > Money() && discount < sum) {
        QJsonObject item;
        item.insert(QStringLiteral("type"), QStringLiteral("discount-amount"));
        item.insert(QStringLiteral("amount"), discount.amount());
        items.append(item);
    } else if (discount < Money()) {
        QJsonObject item;
        item.insert(QStringLiteral("type"), QStringLiteral("surcharge-amount"));
        item.insert(QStringLiteral("amount"), (-discount).amount());
        items.append(item);
    }
    return items;
}

// The whole amount is paid in cash, rounded to the cent.
QJsonArray cashPayment(double amount)
{
    QJsonObject p;
    p.insert(QStringLiteral("amount"), cents(amount));
    p.insert(QStringLiteral("paymentType"), QStringLiteral("cash"));
    return QJsonArray{p};
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject parsed(const QString &text)
{
    // Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Serial, operator number padded to four digits and sequence padded to seven: serial "AB123456",
// operator 1 and sequence 42 give "AB123456-0001-0000042".
QString unpOf(const QString &serial, int op, qint64 seq)
{
    return QStringLiteral("%1-%2-%3")
        .arg(serial)
        .arg(op, 4, 10, QLatin1Char('0'))
        .arg(seq, 7, 10, QLatin1Char('0'));
}

// A task id that differs from every other print of this device.
QString oneOffTaskId(const QString &prefix)
{
    // The current time in milliseconds, in base 36, is appended to the prefix, so repeated prints
    // of one device get different ids.
    return taskIdFor(prefix + QLatin1Char('/') + QString::number(QDateTime::currentMSecsSinceEpoch(), 36));
}

// One fiscal_pending row. number, printed and fmSerial are set only when read back from a row on
// which printWith stored the device's answer after an undo that could not be written.
struct Pending {
    qint64 id = 0;
    int kind = 0;
    QString unp;
    QString taskId;
    QString serial;
    QString printerId;
    QJsonObject body;
    QString what;
    double amount = 0;
    int userId = 0;
    QDateTime made;
    QString number;
    QDateTime printed;
    QString fmSerial;
};

// A print of this clerk on this computer's device, asked for now.
Pending pendingOf(int kind, const Session &session, const DeviceSettings &device, const QString &what,
                  double amount)
{
    // unp, taskId and body stay empty here; each caller fills them before printWith writes the
    // row.
    Pending p;
    p.kind = kind;
    p.serial = serialOf(device);
    p.printerId = device.printerId;
    p.what = what;
    p.amount = amount;
    p.userId = session.clerkId;
    p.made = QDateTime::currentDateTime();
    return p;
}

// Committed before the print: the only trace of it should the program die.
void writePending(data::Database &db, Pending &p, const Session &session)
{
    // Committed on its own: requireOutside has made sure no outer transaction is open, so the row
    // outlives a rollback of the payment. p.id takes the new row's id, which the later deletions
    // use.
    data::Transaction tx(db);
    p.id = db.insert(QStringLiteral("fiscal_pending"), {{QStringLiteral("Kind"), p.kind},
                                                        {QStringLiteral("Unp"), p.unp},
                                                        {QStringLiteral("TaskId"), p.taskId},
                                                        {QStringLiteral("Serial"), p.serial},
                                                        {QStringLiteral("PrinterId"), p.printerId},
                                                        {QStringLiteral("Body"), compact(p.body)},
                                                        {QStringLiteral("What"), p.what.left(120)},
                                                        {QStringLiteral("Amount"), p.amount},
                                                        {QStringLiteral("PcId"), session.pcId},
                                                        {QStringLiteral("idUser"), session.clerkId},
                                                        {QStringLiteral("Made"), p.made}});
    tx.commit();
}

void dropPending(data::Database &db, qint64 id)
{
    data::Transaction tx(db);
    db.execute(QStringLiteral("delete from fiscal_pending where id = ?"), {id});
    tx.commit();
}

void recordReceipt(data::Database &db, int kind, const Pending &p, const DeviceAnswer &a, double amount,
                   bool settled)
{
    // The print time falls back to now when the answer carries none. Settled is true for receipts
    // balanced on the device by undoPrinted and false for those that stand for a written payment.
    db.insert(QStringLiteral("fiscal_receipts"),
              {{QStringLiteral("Kind"), kind},
               {QStringLiteral("Unp"), p.unp},
               {QStringLiteral("Number"), a.receiptNumber},
               {QStringLiteral("Printed"),
                a.receiptDateTime.isValid() ? a.receiptDateTime : QDateTime::currentDateTime()},
               {QStringLiteral("FmSerial"), a.fiscalMemorySerialNumber},
               {QStringLiteral("Amount"), amount},
               {QStringLiteral("Serial"), p.serial},
               {QStringLiteral("What"), p.what.left(120)},
               {QStringLiteral("idUser"), p.userId},
               {QStringLiteral("Made"), QDateTime::currentDateTime()},
               {QStringLiteral("Settled"), settled}});
}

// Any kind other than the three named prints as a sale receipt.
PrintAction actionOf(int kind)
{
    switch (kind) {
    case KindReversal: return PrintAction::ReversalReceipt;
    case KindDeposit: return PrintAction::Deposit;
    case KindWithdrawal: return PrintAction::Withdraw;
    default: return PrintAction::Receipt;
    }
}

// Undoes on the device what was printed for a payment that was never written:
// a sale by its reversal, a deposit by a withdrawal and back. A reversal cannot
// be undone; it is kept for the return written again (refundSale uses it).
void undoPrinted(data::Database &db, const DeviceSettings &device, const Session &session, const Pending &p,
                 const DeviceAnswer &printed)
{
    // Its own transaction: the receipt rows and the pending row's deletion commit together, so if
    // the undo print or a write throws, the pending row stays.
    NetFpClient client(device.server, timeoutsOf(device));
    data::Transaction tx(db);
    // The sale is reversed by naming the printed receipt's number, time and fiscal memory serial;
    // the task id is built from the UNP with "/U" instead of the time-based ids of oneOffTaskId.
    if (p.kind == KindSale) {
        QJsonObject body = p.body;
        body.insert(QStringLiteral("receiptNumber"), printed.receiptNumber);
        body.insert(QStringLiteral("receiptDateTime"), printed.receiptDateTime.toString(Qt::ISODate));
        body.insert(QStringLiteral("fiscalMemorySerialNumber"), printed.fiscalMemorySerialNumber);
        body.insert(QStringLiteral("reason"), QStringLiteral("operator-error"));
        const DeviceAnswer reversal = client.print(p.printerId, PrintAction::ReversalReceipt, body,
                                                   taskIdFor(p.unp + QStringLiteral("/U")));
        // The sale and its reversal are both recorded settled, so neither counts as a written
        // payment.
        recordReceipt(db, KindSale, p, printed, p.amount, true);
        recordReceipt(db, KindReversal, p, reversal, p.amount, true);
    } else if (p.kind == KindDeposit || p.kind == KindWithdrawal) {
        QJsonObject body;
        body.insert(QStringLiteral("amount"), p.amount);
        addOperator(body, operatorOf(db, session.clerkId));
        // A deposit is undone by a withdrawal of the same amount, and a withdrawal by a deposit.
        const int back = p.kind == KindDeposit ? KindWithdrawal : KindDeposit;
        const DeviceAnswer undone =
            client.print(p.printerId, actionOf(back), body, taskIdFor(p.taskId + QStringLiteral("/U")));
        recordReceipt(db, p.kind, p, printed, p.amount, true);
        recordReceipt(db, back, p, undone, p.amount, true);
    } else {
        // A printed reversal is not undone: it is recorded settled, and refundSale finds it by UNP
        // and amount for the return written next.
        recordReceipt(db, KindReversal, p, printed, p.amount, true);
    }
    db.execute(QStringLiteral("delete from fiscal_pending where id = ?"), {p.id});
    tx.commit();
}

QString undoneText(const Pending &p, const DeviceAnswer &printed)
{
    const QString amount = amountText(p.amount).trimmed() + QStringLiteral(" EUR");
    switch (p.kind) {
    case KindSale:
        return QStringLiteral("Плащането „%1“ за %2 не е записано, а касовият бон №%3 (УНП %4) е отпечатан.\n"
                              "Бонът е сторниран. Приемете плащането отново.")
            .arg(p.what, amount, printed.receiptNumber, p.unp);
    case KindReversal:
        return QStringLiteral("Сторно бонът „%1“ за %2 (УНП %3) е отпечатан, а връщането не е записано.\n"
                              "Запишете връщането отново: сторно бонът няма да бъде отпечатан втори път.")
            .arg(p.what, amount, p.unp);
    case KindDeposit:
        return QStringLiteral("Внасянето „%1“ за %2 не е записано в касата, а е отпечатано на фискалното "
                              "устройство.\nСумата е изведена от устройството. Запишете внасянето отново.")
            .arg(p.what, amount);
    default:
        return QStringLiteral("Изплащането „%1“ за %2 не е записано в касата, а е отпечатано на фискалното "
                              "устройство.\nСумата е внесена обратно в устройството. Запишете изплащането "
                              "отново.")
            .arg(p.what, amount);
    }
}

QString printingText(int kind)
{
    switch (kind) {
    case KindReversal: return QStringLiteral("Печат на сторно бон ...");
    case KindDeposit: return QStringLiteral("Служебно въведена сума във фискалното устройство ...");
    case KindWithdrawal: return QStringLiteral("Служебно изведена сума от фискалното устройство ...");
    default: return QStringLiteral("Печат на касов бон ...");
    }
}

// Runs `post` and prints `p` before the commit. The pending record is written
// first and goes with the commit; a device that refuses, or a failure before
// the print, removes it; an unanswered print keeps it for settlePending.
DeviceAnswer printWith(const Session &session, const DeviceSettings &device, Pending &p,
                       const std::function<void()> &post,
                       const std::function<void(const DeviceAnswer &)> &record)
{
    data::Database &db = *session.db;
    // Shown before any transaction: showing it paints, and painting runs the
    // window's events, which must not run inside the payment.
    std::optional<WaitMessage> wait;
    // The wait message lives until printWith returns or throws, so it stays up through the print.
    if (session.prompt)
        wait.emplace(*session.prompt, printingText(p.kind));
    writePending(db, p, session);
    std::optional<DeviceAnswer> printed;
    // Repeats only on a unique violation before anything is printed, for at most three attempts.
    for (int attempt = 1;; ++attempt) {
        try {
            // Any throw rolls back everything in this transaction, post's writes and the receipt
            // record among them; the pending row, already committed, is dealt with by the catches.
            data::Transaction tx(db);
            post();
            NetFpClient client(device.server, timeoutsOf(device));
            // printed is set only once the device has answered, which is how the catches tell a
            // failure before the print from one after it.
            printed = client.print(p.printerId, actionOf(p.kind), p.body, p.taskId);
            record(*printed);
            db.execute(QStringLiteral("delete from fiscal_pending where id = ?"), {p.id});
            tx.commit();
            return *printed;
        } catch (const FiscalError &e) {
            // A refusal or any other error kind removes the pending row; NoAnswer keeps it, since
            // the receipt may or may not exist, for settlePending to resolve.
            if (e.kind() != FiscalError::Kind::NoAnswer)
                dropPending(db, p.id);
            throw;
        } catch (const data::DbError &e) {
            if (!printed) {
                // A number another computer took meanwhile: the payment again, nothing printed yet.
                if (e.isUniqueViolation() && attempt < 3)
                    continue;
                dropPending(db, p.id);
                throw;
            }
            // Printed, and the payment could not be written: the device is put back.
            try {
                undoPrinted(db, device, session, p, *printed);
                // The wait message is closed first so the warning is shown on its own.
                wait.reset();
                if (session.prompt)
                    session.prompt->show(Prompt::messageCaption(), undoneText(p, *printed),
                                         PromptIcon::Warning);
            } catch (const data::DbError &) {
                // When even the undo cannot be written, the device's answer is stored on the
                // pending row; fateOf reads Number first, so settlePending takes the print as done
                // without asking the server.
                data::Transaction keep(db);
                db.execute(QStringLiteral("update fiscal_pending set Number = ?, Printed = ?, FmSerial = ? "
                                          "where id = ?"),
                           {printed->receiptNumber, printed->receiptDateTime,
                            printed->fiscalMemorySerialNumber, p.id});
                keep.commit();
            }
            // The payment's DbError is rethrown whether or not the undo worked.
            throw;
        } catch (...) {
            // A failure of any other type after the print keeps the pending row.
            if (!printed)
                dropPending(db, p.id);
            throw;
        }
    }
}

void postAlone(data::Database &db, const std::function<void()> &post)
{
    // Without a print, post runs in a transaction of its own.
    data::inTransaction(db, [&] { post(); });
}

void requireOutside(data::Database &db)
{
    // The pending record must be committed before the print: a caller's open
    // transaction would take it along on a rollback.
    if (db.transactionDepth() > 0)
        throw data::DbError(
            QStringLiteral("Касовият бон не може да се отпечата в средата на друга операция."));
}

} // namespace

double SaleReceipt::total() const
{
    Money sum, off = Money::fromAmount(discount);
    for (const ReceiptLine &l : lines) {
        const Money v = lineValue(l);
        if (v > Money())
            sum += v;
        else
            off -= v;
    }
    return (sum - off).amount();
}

void SaleReceipt::payTo(double paid)
{
    // The discount is cleared first so total() gives the undiscounted figure; the difference to
    // what is paid becomes the discount. A total of 12.40 paid 12.00 gives 0.40, and paid 13.00
    // gives −0.60, which itemsOf sends as a surcharge.
    discount = 0;
    discount = (Money::fromAmount(total()) - Money::fromAmount(paid)).amount();
}

bool fiscalised(const Session &session)
{
    return session.settings && deviceOf(*session.settings).has_value();
}

std::optional<Receipt> paySale(const Session &session, const SaleReceipt &receipt,
                               const std::function<void(const QString &unp)> &post)
{
    data::Database &db = *session.db;
    const double total = receipt.total();
    // Without a device, or with nothing to pay, post runs with an empty UNP and no receipt is
    // returned.
    if (!fiscalised(session) || total <= 0) {
        postAlone(db, [&] { post(QString()); });
        return std::nullopt;
    }
    requireOutside(db);
    const DeviceSettings device = deviceFor(session);
    requireEuro(db);
    const Operator op = operatorOf(db, session.clerkId);
    Pending p = pendingOf(KindSale, session, device, receipt.what, total);
    const QString &serial = p.serial;
    // The device's next sale number, taken and kept whatever becomes of the sale:
    // a number once printed is never given again.
    qint64 seq = 0;
    // The update finds the device's counter; when no row matches, the insert starts it at 1 for
    // the device's first sale. Its own committed transaction keeps the number taken even if the
    // print fails.
    data::inTransaction(db, [&] {
        if (db.execute(QStringLiteral("update fiscal_counter set Seq = Seq + 1 where Serial = ?"),
                       {serial}) == 0)
            db.insert(QStringLiteral("fiscal_counter"),
                      {{QStringLiteral("Serial"), serial}, {QStringLiteral("Seq"), 1}});
        seq = db.scalar(QStringLiteral("select Seq from fiscal_counter where Serial = ?"), {serial})
                  .toLongLong();
    });
    // The UNP holds seven digits of sequence, so 9999999 is the last number.
    if (seq > 9999999)
        throw data::DbError(QStringLiteral("Номерата на продажбите на фискалното устройство са изчерпани."));
    p.unp = unpOf(serial, op.number, seq);
    p.taskId = taskIdFor(p.unp);
    p.body.insert(QStringLiteral("uniqueSaleNumber"), p.unp);
    addOperator(p.body, op);
    p.body.insert(QStringLiteral("items"), itemsOf(receipt, device));
    p.body.insert(QStringLiteral("payments"), cashPayment(total));

    Receipt result;
    // post gets the UNP so the payment can carry it; the receipt is recorded unsettled as a sale,
    // which is how refundSale and settlePending find it by UNP.
    printWith(
        session, device, p, [&] { post(p.unp); },
        [&](const DeviceAnswer &a) {
            recordReceipt(db, KindSale, p, a, total, false);
            result = {p.unp, a.receiptNumber, a.receiptDateTime, a.fiscalMemorySerialNumber, total};
        });
    return result;
}

std::optional<Receipt> refundSale(const Session &session, const QString &unp, const SaleReceipt &returned,
                                  const std::function<void()> &post)
{
    data::Database &db = *session.db;
    const double total = returned.total();
    // The original sale's number, time and fiscal memory serial, looked up by UNP; an empty UNP
    // skips the query.
    const QVariantList original =
        unp.isEmpty() ? QVariantList{}
                      : db.firstRow(QStringLiteral("select Number, Printed, FmSerial from fiscal_receipts "
                                                   "where Kind = ? and Unp = ?"),
                                    {KindSale, unp});
    // A return of a sale with no fiscal receipt on record, or of nothing, is only posted.
    if (!fiscalised(session) || total <= 0 || original.isEmpty()) {
        postAlone(db, post);
        return std::nullopt;
    }
    requireOutside(db);
    const DeviceSettings device = deviceFor(session);
    // A reversal printed for a return that was never written stands for this one.
    const QVariant kept =
        db.scalar(QStringLiteral("select id from fiscal_receipts where Kind = ? and Unp = ? "
                                 "and Settled = ? and Amount = ? order by id"),
                  {KindReversal, unp, true, total});
    // The update needs Settled still true and exactly one row changed, so two computers cannot
    // both use one kept reversal; the other one gets the error, and its post's writes roll back.
    if (!kept.isNull()) {
        postAlone(db, [&] {
            if (db.execute(
                    QStringLiteral("update fiscal_receipts set Settled = ? where id = ? and Settled = ?"),
                    {false, kept, true}) != 1)
                throw data::DbError(QStringLiteral("Сторно бонът вече е използван от друг компютър."));
            post();
        });
        return std::nullopt;
    }
    const Operator op = operatorOf(db, session.clerkId);

    Pending p = pendingOf(KindReversal, session, device, returned.what, total);
    p.unp = unp;
    // A time-based task id, so a second return of the same sale gets a task of its own.
    p.taskId = oneOffTaskId(unp);
    p.body.insert(QStringLiteral("uniqueSaleNumber"), unp);
    addOperator(p.body, op);
    p.body.insert(QStringLiteral("receiptNumber"), original[0].toString());
    p.body.insert(QStringLiteral("receiptDateTime"), original[1].toDateTime().toString(Qt::ISODate));
    p.body.insert(QStringLiteral("fiscalMemorySerialNumber"), original[2].toString());
    p.body.insert(QStringLiteral("reason"), QStringLiteral("refund"));
    p.body.insert(QStringLiteral("items"), itemsOf(returned, device));
    p.body.insert(QStringLiteral("payments"), cashPayment(total));

    Receipt result;
    printWith(session, device, p, post, [&](const DeviceAnswer &a) {
        recordReceipt(db, KindReversal, p, a, total, false);
        result = {unp, a.receiptNumber, a.receiptDateTime, a.fiscalMemorySerialNumber, total};
    });
    return result;
}

void moveCash(const Session &session, double amount, const QString &what, const std::function<void()> &post)
{
    data::Database &db = *session.db;
    // The sign chooses the kind and the device gets the absolute value to the cent: −15.5 becomes
    // a withdrawal of 15.50 and 20 a deposit of 20.00.
    const double sum = cents(std::fabs(amount));
    if (!fiscalised(session) || sum <= 0) {
        postAlone(db, post);
        return;
    }
    requireOutside(db);
    const DeviceSettings device = deviceFor(session);
    const Operator op = operatorOf(db, session.clerkId);
    Pending p = pendingOf(amount > 0 ? KindDeposit : KindWithdrawal, session, device, what, sum);
    p.taskId = oneOffTaskId(p.serial + (amount > 0 ? QStringLiteral("D") : QStringLiteral("W")));
    p.body.insert(QStringLiteral("amount"), sum);
    addOperator(p.body, op);
    printWith(session, device, p, post,
              [&](const DeviceAnswer &a) { recordReceipt(db, p.kind, p, a, sum, false); });
}

// Needs the CashDesk right and a chosen device; the X report writes nothing to the database.
void xReport(const Session &session)
{
    requireRight(session, Right::CashDesk);
    const DeviceSettings device = deviceFor(session);
    QJsonObject body;
    addOperator(body, operatorOf(*session.db, session.clerkId));
    NetFpClient client(device.server, timeoutsOf(device));
    client.print(device.printerId, PrintAction::XReport, body,
                 oneOffTaskId(serialOf(device) + QStringLiteral("X")));
}

void zReport(const Session &session)
{
    requireRight(session, Right::CashDesk);
    data::Database &db = *session.db;
    const DeviceSettings device = deviceFor(session);
    QJsonObject body;
    addOperator(body, operatorOf(db, session.clerkId));
    NetFpClient client(device.server, timeoutsOf(device));
    client.print(device.printerId, PrintAction::ZReport, body,
                 oneOffTaskId(serialOf(device) + QStringLiteral("Z")));
    // The Z report is recorded only after the device has printed it; zReportDue reads these rows
    // by serial.
    data::Transaction tx(db);
    db.insert(QStringLiteral("fiscal_zreports"), {{QStringLiteral("Serial"), serialOf(device)},
                                                  {QStringLiteral("Made"), QDateTime::currentDateTime()},
                                                  {QStringLiteral("idUser"), session.clerkId}});
    tx.commit();
}

// The date of the latest receipt of this device made before today and after its last Z report: a
// receipt yesterday with no Z report since gives yesterday's date; none gives nothing.
std::optional<QDate> zReportDue(const Session &session, const QDate &today)
{
    if (!fiscalised(session))
        return std::nullopt;
    data::Database &db = *session.db;
    const QString serial = serialOf(deviceFor(session));
    const QVariant lastZ =
        db.scalar(QStringLiteral("select max(Made) from fiscal_zreports where Serial = ?"), {serial});
    // Midnight at the start of today is the upper bound, so today's receipts never make a report
    // due.
    QVariantList params{serial, QDateTime(today, QTime(0, 0))};
    QString sql = QStringLiteral("select max(Made) from fiscal_receipts where Serial = ? and Made < ?");
    if (!lastZ.isNull()) {
        sql += QStringLiteral(" and Made > ?");
        params << lastZ.toDateTime();
    }
    const QVariant last = db.scalar(sql, params);
    if (last.isNull())
        return std::nullopt;
    return last.toDateTime().date();
}

namespace {

// The column order follows the select in settlePending.
Pending pendingFromRow(const QVariantList &r)
{
    Pending p;
    p.id = r[0].toLongLong();
    p.kind = r[1].toInt();
    p.unp = r[2].toString();
    p.taskId = r[3].toString();
    p.serial = r[4].toString();
    p.printerId = r[5].toString();
    p.body = parsed(r[6].toString());
    p.what = r[7].toString();
    p.amount = r[8].toDouble();
    p.userId = r[9].toInt();
    p.made = r[10].toDateTime();
    p.number = r[11].toString();
    p.printed = r[12].toDateTime();
    p.fmSerial = r[13].toString();
    return p;
}

// What became of a pending print: printed (its answer), not printed, or not
// known yet (nothing: asked again at the next start).
struct Fate {
    bool known = false;
    std::optional<DeviceAnswer> printed;
};

DeviceAnswer printedAs(const QString &number, const QDateTime &when, const QString &fmSerial)
{
    DeviceAnswer a;
    a.ok = true;
    a.receiptNumber = number;
    a.receiptDateTime = when;
    a.fiscalMemorySerialNumber = fmSerial;
    return a;
}

// A stored answer is taken first, then the server's task status, and only when the server no
// longer knows the task is the clerk asked.
Fate fateOf(const Pending &p, NetFpClient &client, const AskReceiptNumber &askNumber)
{
    if (!p.number.isEmpty())
        return {true, printedAs(p.number, p.printed, p.fmSerial)};
    TaskInfo info;
    try {
        info = client.taskInfo(p.taskId);
    } catch (const FiscalError &) {
        return {}; // the server is away
    }
    switch (info.status) {
    case TaskStatus::Enqueued:
    // Still queued or running: not known yet.
    case TaskStatus::Running: return {};
    case TaskStatus::Finished:
        // A finished task without a successful result counts as not printed.
        if (!info.result || !info.result->ok)
            return {true, std::nullopt};
        return {true, *info.result};
    case TaskStatus::Unknown: break;
    }
    // The server no longer knows the task: the paper does.
    const QString question =
        QStringLiteral("Не е известно дали е отпечатан %1 за „%2“ (%3 EUR, УНП %4, %5).\n"
                       "Въведете номера на бона от лентата на фискалното устройство или оставете "
                       "празно, ако не е отпечатан.")
            .arg(p.kind == KindReversal ? QStringLiteral("сторно бонът") : QStringLiteral("бонът"), p.what,
                 amountText(p.amount).trimmed(), p.unp, p.made.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // With no way to ask, or when the clerk gives no answer, the fate stays unknown; an empty
    // entry means not printed.
    const std::optional<QString> number = askNumber ? askNumber(question) : std::nullopt;
    if (!number)
        return {};
    if (number->trimmed().isEmpty())
        return {true, std::nullopt};
    try {
        // A typed number takes the pending row's time and the printer's current fiscal memory
        // serial; if the printer cannot be reached, the fate stays unknown.
        return {true,
                printedAs(number->trimmed(), p.made, client.printer(p.printerId).fiscalMemorySerialNumber)};
    } catch (const FiscalError &) {
        return {};
    }
}

} // namespace

int settlePending(const Session &session, const AskReceiptNumber &askNumber)
{
    if (!fiscalised(session))
        return 0;
    data::Database &db = *session.db;
    // Only this computer's pending rows, oldest first.
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("select id, Kind, Unp, TaskId, Serial, PrinterId, Body, What, Amount, idUser, Made, "
                       "Number, Printed, FmSerial from fiscal_pending where PcId = ? order by id"),
        {session.pcId});
    if (rows.isEmpty())
        return 0;
    const DeviceSettings device = deviceFor(session);
    NetFpClient client(device.server, timeoutsOf(device));
    int settled = 0;
    for (const QVariantList &r : rows) {
        const Pending p = pendingFromRow(r);
        // The sale written after all (its commit took the pending record along, so
        // this is an older file's or a hand-made record): nothing to do.
        const bool written =
            p.kind == KindSale &&
            !db.scalar(QStringLiteral("select id from fiscal_receipts where Kind = ? and Unp = ?"),
                       {KindSale, p.unp})
                 .isNull();
        const Fate fate = written ? Fate{true, std::nullopt} : fateOf(p, client, askNumber);
        if (!fate.known)
            continue; // settled at the next start
        // Not printed: the pending row is only removed.
        if (!fate.printed) {
            dropPending(db, p.id);
            ++settled;
            continue;
        }
        try {
            // Printed, but the payment was never written, so the print is undone on the device; a
            // DbError is shown and the row is kept for another try.
            undoPrinted(db, device, session, p, *fate.printed);
        } catch (const data::DbError &e) {
            if (session.prompt)
                session.prompt->show(Prompt::messageCaption(), e.message(), PromptIcon::Error);
            continue;
        }
        ++settled;
        if (session.prompt)
            session.prompt->show(Prompt::messageCaption(), undoneText(p, *fate.printed), PromptIcon::Warning);
    }
    // Counts the rows removed or undone; rows whose fate is still unknown are not counted.
    return settled;
}

} // namespace morlenta::fiscal
