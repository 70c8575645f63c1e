/*
 * Builds, checks and stores invoices. Invoice holds the lines and recomputes the base, VAT and
 * total after each successful change to lines or VAT mode; it then resets the cash and bank split
 * from the new total. Free functions parse typed prices, format ten-digit invoice numbers and
 * check the header. saveInvoice writes the header and lines and consumes the chosen payNoFact rows
 * in one transaction. It refuses when the posting currency changed or an amount was already
 * invoiced elsewhere. updateInvoice and markPrinted later rewrite the header or the printed flag
 * by number.
 */
#include "invoicing/invoice.h"

#include "common/amount_words.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace morlenta::invoicing {

namespace {

// Refusals about a single typed field use the warning caption. Refusals about the invoice as a
// whole use the message caption.
QString attention()
{
    return Prompt::warningCaption();
}

// The price pair of the line and discount dialogs: the one with VAT decides.
std::optional<double> positive(const QString &text)
{
    // Only a value that parsePrice reads and that is strictly above zero passes, so "0,00" gives
    // no value.
    const auto v = parsePrice(text.trimmed());
    if (!v || !(*v > 0))
        return std::nullopt;
    return v;
}

} // namespace

QString startNumberText()
{
    // As the shop has always seen it (with a Latin "o").
    return QStringLiteral("Въведете стартoв номер на фактура!");
}

QString tooManyLinesText()
{
    return QStringLiteral("Можете да въвеждате най-много 15 позиции във фактурата!");
}

// Pads to ten digits with leading zeros, so 42 gives 0000000042. A number longer than ten digits
// is written in full.
QString invoiceNumberText(qint64 number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

// Accepts one to ten digits after trimming and pads them to ten, so " 42 " becomes 0000000042.
// Anything else, including an empty field, returns an empty string.
QString invoiceNumberText(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch())
        return {};
    return t.rightJustified(10, QLatin1Char('0'));
}

bool hasInvoices(data::Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from FactData")).toLongLong() > 0;
}

QString nextInvoiceNumber(data::Database &db)
{
    // The maximum stored FactNo is read as a number and incremented. With no invoices the result
    // is 0000000001.
    const QVariant max = db.scalar(QStringLiteral("select max(FactNo) from FactData"));
    return invoiceNumberText(max.isNull() ? 1 : max.toString().toLongLong() + 1);
}

bool invoiceNumberExists(data::Database &db, const QString &number)
{
    return db.scalar(QStringLiteral("select count(*) from FactData where FactNo = ?"), {number})
               .toLongLong() > 0;
}

// Returns the first failure in this order: any required field blank after trimming, no payment way
// marked, bank marked without an account, then a number already used. The number check is skipped
// when fixedBuyer is set.
HeaderCheck checkHeader(data::Database &db, const InvoiceHeader &h, bool fixedBuyer)
{
    const QString required[] = {h.name,     h.dn,     h.bstat, h.adres,    h.mol,
                                h.receiver, h.number, h.place, h.otgClient};
    for (const QString &t : required)
        if (t.trimmed().isEmpty())
            return {HeaderField::Incomplete, Prompt::errorCaption(),
                    QStringLiteral("Непълно въведени данни!")};
    if (!h.cash && !h.bank)
        return {HeaderField::Payment, Prompt::errorCaption(), QStringLiteral("Изберете начин на плащане!")};
    // An invoice paid by bank transfer names the account it is paid into.
    if (h.bank && h.account.trimmed().isEmpty())
        return {HeaderField::Account, Prompt::errorCaption(),
                QStringLiteral("Изберете банкова сметка за плащането!")};
    if (!fixedBuyer && invoiceNumberExists(db, h.number))
        return {HeaderField::Number, Prompt::errorCaption(),
                QStringLiteral("Вече съществува фактура с такъв номер!")};
    return {};
}

std::optional<double> parsePrice(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+([.,][0-9]*)?$|^[.,][0-9]+$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Money lineMoney(double price, double amnt)
{
    // The price as printed times the quantity, rounded once: what a reader
    // of the paper works out from the figures on it.
    return UnitPrice::fromAmount(price).times(amnt);
}

double lineValue(double price, double amnt)
{
    return lineMoney(price, amnt).amount();
}

// Each line value is rounded to stotinki before summing. Without VAT the whole sum is the total,
// and base and VAT are zero. With VAT, the VAT is a percentage of the rounded base, so base plus
// VAT equals the total exactly.
InvoiceSums invoiceSums(const QList<double> &lineValues, bool vat)
{
    // In whole stotinki, so that the figures add up exactly.
    Money sum;
    for (const double v : lineValues)
        sum += Money::fromAmount(v);
    if (!vat)
        return {0, 0, sum.amount()};
    const Money tax = sum.percent(kVatPercent);
    return {sum.amount(), tax.amount(), (sum + tax).amount()};
}

double unitPrice(double price)
{
    return UnitPrice::fromAmount(price).amount();
}

QString unitPriceText(double price)
{
    return UnitPrice::fromAmount(price).text();
}

bool Invoice::hasDiscount() const
{
    return std::any_of(lines_.begin(), lines_.end(), [](const InvoiceLine &l) { return l.discount; });
}

// kMaxInvoiceLines counts every line, the discount included, so a full invoice refuses a new line
// and a discount alike.
std::optional<Refusal> Invoice::canAddLine() const
{
    if (lines_.size() >= kMaxInvoiceLines)
        return Refusal{Prompt::messageCaption(), tooManyLinesText()};
    return std::nullopt;
}

// Refusals come in this order: no room, an empty invoice, then an existing discount. As a result
// addDiscount adds at most one discount line.
std::optional<Refusal> Invoice::canAddDiscount() const
{
    if (auto r = canAddLine())
        return r;
    if (lines_.isEmpty())
        return Refusal{Prompt::messageCaption(),
                       QStringLiteral("Не може да въвеждате отстъпка в празна фактура!")};
    if (hasDiscount())
        return Refusal{Prompt::messageCaption(), QStringLiteral("Във фактурата вече има отстъпка!")};
    return std::nullopt;
}

// Refusals come in this order: no room, blank description, blank unit, quantity, price, then the
// total limit. Nothing changes on refusal. The quantity must be a whole number of one to nine
// digits above zero, so "0" and "1.5" are refused.
std::optional<Refusal> Invoice::addLine(const LineEntry &e)
{
    if (auto r = canAddLine())
        return r;
    const QString description = e.description.trimmed();
    const QString unit = e.unit.trimmed();
    if (description.isEmpty())
        return Refusal{attention(), QStringLiteral("Въведете описание на стоката / услугата!")};
    if (unit.isEmpty())
        return Refusal{attention(), QStringLiteral("Въведете мярка!")};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString q = e.quantity.trimmed();
    if (!digits.match(q).hasMatch() || q.toLongLong() <= 0)
        return Refusal{attention(), QStringLiteral("Въведете положително число за количество!")};
    const auto price = unitPriceOf(e);
    if (!price)
        return Refusal{attention(), QStringLiteral("Въведете положително число!")};
    InvoiceLine line;
    line.stoka = description;
    line.merka = unit;
    line.amnt = q.toDouble();
    line.price = *price;
    // The limit is tested on the totals the invoice would have with the new line, rounded as they
    // are saved. A line that would push the total past kMaxInvoiceTotal is refused before it is
    // inserted.
    QList<double> values = lineValues();
    values << line.suma();
    if (std::fabs(invoiceSums(values, vat_).total) > kMaxInvoiceTotal)
        return Refusal{attention(),
                       QStringLiteral("Стойността на фактурата не може да надхвърля 999 999 999 999.99!")};
    // The discount stays last.
    int at = lines_.size();
    // When a discount line exists, at becomes its index and insert pushes the discount down one
    // place. Without one, at stays at the size and the line is appended.
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].discount)
            at = i;
    lines_.insert(at, line);
    rebuildTotals();
    return std::nullopt;
}

std::optional<Refusal> Invoice::addDiscount(const LineEntry &e)
{
    if (auto r = canAddDiscount())
        return r;
    // The amount typed with VAT must be below the current total. With a total of 100.00, a
    // discount of 100.00 is refused and 99.99 passes. The stored price still comes from
    // unitPriceOf below.
    const auto amount = positive(e.priceWithVat);
    if (!amount)
        return Refusal{attention(), QStringLiteral("Въведете положително число!")};
    if (!(*amount < sumDDS_))
        return Refusal{
            attention(),
            QStringLiteral("Не може да въведете отстъпка по-голяма или равна на стойността на фактурата!")};
    const QString description = e.description.trimmed();
    if (description.isEmpty())
        return Refusal{attention(), QStringLiteral("Въведете основание за направената отстъпка!")};
    const auto price = unitPriceOf(e);
    if (!price)
        return Refusal{attention(), QStringLiteral("Въведете положително число!")};
    InvoiceLine line;
    line.stoka = description;
    line.amnt = 1;
    // The discount is stored as quantity one at the negated unit price, so its line value lowers
    // the sums.
    line.price = -*price;
    line.discount = true;
    lines_.append(line);
    rebuildTotals();
    return std::nullopt;
}

// Adds the line as given, without addLine's checks or its placement before the discount. Totals
// are still rebuilt.
void Invoice::appendLine(const InvoiceLine &line)
{
    lines_.append(line);
    rebuildTotals();
}

void Invoice::removeLine(int index)
{
    // An index out of range is ignored, and the totals stay as they were.
    if (index < 0 || index >= lines_.size())
        return;
    lines_.removeAt(index);
    rebuildTotals();
}

void Invoice::clear()
{
    lines_.clear();
    rebuildTotals();
}

QList<double> Invoice::lineValues() const
{
    QList<double> values;
    for (const InvoiceLine &l : lines_)
        values << l.suma();
    return values;
}

std::optional<double> Invoice::unitPriceOf(const LineEntry &e) const
{
    UnitPrice price;
    // Under VAT, a filled price without VAT takes precedence. Otherwise the price with VAT is
    // required, and under VAT it is divided by kVatFactor to give the net unit price.
    if (vat_ && !e.priceWithoutVat.trimmed().isEmpty()) {
        // A price typed without VAT is the unit price as typed (to four decimals).
        const auto typed = positive(e.priceWithoutVat);
        if (!typed)
            return std::nullopt;
        price = UnitPrice::fromAmount(*typed);
    } else {
        const auto withVat = positive(e.priceWithVat);
        if (!withVat)
            return std::nullopt;
        price = UnitPrice::fromAmount(*withVat);
        if (vat_)
            price = price.dividedBy(kVatFactor);
    }
    // A result with no positive ten-thousandths is refused, even though positive() accepted the
    // typed value.
    if (price.tenThousandths() <= 0)
        return std::nullopt;
    return price.amount();
}

void Invoice::rebuildTotals()
{
    // followTotal then resets the cash and bank split from the new total. Any part set through
    // setCashPart or setBankPart is discarded.
    const InvoiceSums s = invoiceSums(lineValues(), vat_);
    sumNoDDS_ = s.base;
    stDDS_ = s.vat;
    sumDDS_ = s.total;
    followTotal();
}

void Invoice::setVat(bool vat)
{
    // Calling with the current mode does nothing. Otherwise each stored unit price is converted:
    // turning VAT on divides it by kVatFactor, and turning it off multiplies it back. Each line's
    // printed value is reset.
    if (vat == vat_)
        return;
    vat_ = vat;
    for (InvoiceLine &l : lines_) {
        const UnitPrice p = UnitPrice::fromAmount(l.price);
        l.price = (vat ? p.dividedBy(kVatFactor) : p.times4(kVatFactor)).amount();
        l.printed.reset();
    }
    rebuildTotals();
}

void Invoice::setTotals(double sumNoDDS, double sumDDS, double stDDS)
{
    // Sets the three sums directly, without rebuilding them from the lines and without touching
    // the cash and bank parts.
    sumNoDDS_ = sumNoDDS;
    sumDDS_ = sumDDS;
    stDDS_ = stDDS;
}

// The split is of the total as printed, in whole stotinki.
void Invoice::followTotal()
{
    // With cash marked, cash takes the whole total and bank gets the remainder, which rounds to
    // zero. Otherwise cash is zero and bank is the total rounded to stotinki.
    cash_ = payCash_ ? sumDDS_ : 0;
    bank_ = Money::rounded(sumDDS_ - cash_);
}

void Invoice::setPayment(bool cash, bool bank)
{
    payCash_ = cash;
    payBank_ = bank;
    followTotal();
}

void Invoice::setCashPart(double amount)
{
    // The part is clamped between zero and the total (zero when the total is negative) and
    // rounded, and the other part gets the remainder. With a total of 120.00, setCashPart(150)
    // gives 120.00 cash and 0.00 bank, and setCashPart(30.004) gives 30.00 and 90.00.
    cash_ = Money::rounded(std::clamp(amount, 0.0, std::max(0.0, sumDDS_)));
    bank_ = Money::rounded(sumDDS_ - cash_);
}

void Invoice::setBankPart(double amount)
{
    bank_ = Money::rounded(std::clamp(amount, 0.0, std::max(0.0, sumDDS_)));
    cash_ = Money::rounded(sumDDS_ - bank_);
}

void Invoice::setParts(double cash, double bank)
{
    // Both parts are taken as given, with no clamping or rounding and no check that they add up to
    // the total.
    cash_ = cash;
    bank_ = bank;
}

double Invoice::printedTotal() const
{
    // checkSave and saveInvoice both use this rounded figure.
    return Money::rounded(sumDDS_);
}

QString Invoice::paymentText(double amount, Currency currency)
{
    // The amount is rounded once through Money, and the same rounded value is used for both the
    // figures and the words.
    const Money shown = Money::fromAmount(amount);
    return amountText(shown) + QStringLiteral(" - ") + amountInWords(shown.amount(), currency);
}

std::optional<Refusal> Invoice::checkPrint(bool cash, bool bank) const
{
    // A refusal comes only when both ways are marked and either part rounds to zero. A single
    // payment way is never refused here.
    if (cash && bank && (Money::rounded(cash_) == 0 || Money::rounded(bank_) == 0))
        return Refusal{
            Prompt::messageCaption(),
            QStringLiteral("Отбелязали сте, че фактурата е платена едновременно и по сметка, и в брой,\n"
                           " а едната от сумите е 0")};
    return std::nullopt;
}

std::optional<Refusal> Invoice::checkSave() const
{
    // A total that rounds to zero or below is refused, as is one above kMaxInvoiceTotal.
    if (!(printedTotal() > 0))
        return Refusal{Prompt::messageCaption(),
                       QStringLiteral("Не може стойността на фактурата да е отрицателно число или нула!")};
    if (printedTotal() > kMaxInvoiceTotal)
        return Refusal{Prompt::messageCaption(),
                       QStringLiteral("Стойността на фактурата не може да надхвърля 999 999 999 999.99!")};
    return std::nullopt;
}

namespace {

// The header as printed, the columns of FactData besides the number, the
// date and the sums.
data::Row headerColumns(const InvoiceHeader &h)
{
    // Bank columns are filled only when bank payment is marked, and are stored empty otherwise.
    // DataNa falls back to the invoice date when dateNa is invalid. ClientKind is 1 for a person
    // and 0 otherwise.
    const bool bank = h.bank;
    return {{QStringLiteral("ClientName"), h.name.trimmed()},
            {QStringLiteral("ClientAdres"), h.adres.trimmed()},
            {QStringLiteral("ClientMOL"), h.mol.trimmed()},
            {QStringLiteral("ClientNDR"), h.dn.trimmed()},
            {QStringLiteral("ClientBul"), h.bstat.trimmed()},
            {QStringLiteral("ClientKind"), h.kind == BuyerKind::Person ? 1 : 0},
            {QStringLiteral("ClientOtg"), h.otgClient.trimmed()},
            {QStringLiteral("Poluchil"), h.receiver.trimmed()},
            {QStringLiteral("PoluchilLK"), h.lk.trimmed()},
            {QStringLiteral("Place"), h.place.trimmed()},
            {QStringLiteral("DataNa"), h.dateNa.isValid() ? QVariant(h.dateNa) : QVariant(h.date)},
            {QStringLiteral("Systavil"), h.systavil.trimmed()},
            {QStringLiteral("OtgIzdal"), h.otgIzdal.trimmed()},
            {QStringLiteral("Banka"), bank ? h.bankName : QString()},
            {QStringLiteral("BankKod"), bank ? h.bankCode : QString()},
            {QStringLiteral("Smetka"), bank ? h.account : QString()},
            {QStringLiteral("ddsSmetka"), bank ? h.vatAccount : QString()}};
}

} // namespace

QString noFactSaleNumbers(data::Database &db, const QList<qint64> &noFactIds)
{
    QStringList numbers;
    // Collects the distinct non-empty Unp values in the order of the ids, joined with a comma and
    // a space.
    for (const qint64 id : noFactIds) {
        const QString unp =
            db.scalar(QStringLiteral("select Unp from payNoFact where id = ?"), {id}).toString().trimmed();
        if (!unp.isEmpty() && !numbers.contains(unp))
            numbers << unp;
    }
    return numbers.join(QStringLiteral(", "));
}

QString saveInvoice(const Session &session, const InvoiceHeader &h, const Invoice &invoice,
                    const QList<qint64> &noFactIds)
{
    // The whole store runs inside the inTransaction callback, and every refusal thrown there is a
    // DbError. The currency check comes first, so nothing is numbered or written in the wrong
    // currency.
    requireRight(session, Right::IssueInvoice);
    data::Database &db = *session.db;
    QString stored;
    data::inTransaction(db, [&] {
        // The figures were typed in the currency the window showed; a
        // changeover made meanwhile on another computer refuses them whole.
        const Currency currency = finance::postingCurrency(db, h.date);
        if (currency != h.currency)
            throw data::DbError(
                QStringLiteral("Магазинът премина към евро междувременно. Фактурата не е записана: "
                               "издайте я отново в %1.")
                    .arg(currencyLabel(currency)));
        // Taken under the numbering's lock: two computers never check the same number at once.
        const qint64 next = db.nextNumber(QStringLiteral("FactData"), QStringLiteral("FactNo"));
        stored = h.number;
        if (stored.isEmpty() || invoiceNumberExists(db, stored))
            stored = invoiceNumberText(next);
        data::Row row{{QStringLiteral("FactNo"), stored}};
        row << headerColumns(h);
        // EndSum is the rounded total and sumBank the rounded bank part, while SumNoDDS and DDS
        // are stored as the invoice holds them. Printed stays false until markPrinted.
        row << std::pair{QStringLiteral("data"), QVariant(h.date)}
            << std::pair{QStringLiteral("VatReg"), QVariant(invoice.vat())}
            << std::pair{QStringLiteral("SumNoDDS"), QVariant(invoice.sumNoDDS())}
            << std::pair{QStringLiteral("DDS"), QVariant(invoice.stDDS())}
            << std::pair{QStringLiteral("EndSum"), QVariant(invoice.printedTotal())}
            << std::pair{QStringLiteral("sumBank"), QVariant(Money::rounded(invoice.bankPart()))}
            << std::pair{QStringLiteral("Printed"), QVariant(false)}
            << std::pair{QStringLiteral("idVal"), QVariant(static_cast<int>(currency))};
        // Read under the transaction, before the amounts are removed: what the invoice carries.
        if (const QString unp = noFactSaleNumbers(db, noFactIds); !unp.isEmpty())
            row << std::pair{QStringLiteral("Unp"), QVariant(unp)};
        db.insert(QStringLiteral("FactData"), row);
        // Each line stores its unit price through unitPrice, the same rounding that lineMoney uses
        // for its value.
        for (const InvoiceLine &l : invoice.lines())
            db.insert(QStringLiteral("FactOpis"), {{QStringLiteral("FactNo"), stored},
                                                   {QStringLiteral("Stooka"), l.stoka},
                                                   {QStringLiteral("Amnt"), l.amnt},
                                                   {QStringLiteral("EUPrice"), unitPrice(l.price)},
                                                   {QStringLiteral("Merka"), l.merka},
                                                   {QStringLiteral("Suma"), l.suma()}});
        // Each amount is invoiced once: a second computer invoicing the same
        // amounts waits here and is refused whole.
        for (const qint64 id : noFactIds)
            requireChanged(db.execute(QStringLiteral("delete from payNoFact where id = ?"), {id}),
                           QStringLiteral("Сумите за фактуриране вече са фактурирани от друг компютър!"));
    });
    // The number actually stored, which later updateInvoice and markPrinted calls must be given.
    return stored;
}

void updateInvoice(const Session &session, const InvoiceHeader &h, const Invoice &invoice)
{
    requireAnyRight(session, {Right::IssueInvoice, Right::InvoiceRegister});
    data::Database &db = *session.db;
    // Rewrites the header columns and sumBank of the invoice found by h.number. The date, lines
    // and other sums stay as saved. Values are bound in placeholder order with the number last,
    // and the count of updated rows is not checked.
    QStringList sets;
    QVariantList values;
    for (const auto &[column, value] : headerColumns(h)) {
        sets << column + QStringLiteral(" = ?");
        values << value;
    }
    sets << QStringLiteral("sumBank = ?");
    values << Money::rounded(invoice.bankPart()) << h.number;
    db.execute(QStringLiteral("update FactData set ") + sets.join(QStringLiteral(", ")) +
                   QStringLiteral(" where FactNo = ?"),
               values);
}

void markPrinted(const Session &session, const QString &number)
{
    requireAnyRight(session, {Right::IssueInvoice, Right::InvoiceRegister});
    // The count of changed rows is not checked, so an unknown number passes silently.
    session.db->execute(QStringLiteral("update FactData set Printed = ? where FactNo = ?"), {true, number});
}

} // namespace morlenta::invoicing
