#pragma once

// An invoice being issued: its header, its lines with the running totals,
// the split between cash and bank, the checks of every input and the one
// transaction that stores it (FactData and FactOpis) under a number no
// other computer has.

#include "common/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::invoicing {

inline constexpr int kMaxInvoiceLines = 15;
// The largest total whose amount in words is written correctly.
inline constexpr double kMaxInvoiceTotal = 999999999999.99;

// The one rule of an invoice's figures, used by the issue, the printout,
// the register and the reprint, so that the paper adds up: each line's value
// is the printed unit price (four decimals) times the quantity, rounded once
// to the stotinka, halves away from zero; the base is their sum, the VAT is
// 20 % of the base rounded the same way, the total is base + VAT. Without VAT
// the total is the sum of the line values and the base and the VAT are 0.
// Worked in whole stotinki (Money); the doubles are what the columns store.
inline constexpr double kVatPercent = 20;
Money lineMoney(double price, double amnt);
double lineValue(double price, double amnt);
struct InvoiceSums {
    double base = 0, vat = 0, total = 0;
};
InvoiceSums invoiceSums(const QList<double> &lineValues, bool vat);
// A unit price as the invoice keeps it: four decimals where it has them,
// halves away from zero (a price typed with VAT, divided by 1.2).
double unitPrice(double price);
// A unit price as printed: two decimals, more (up to four) where it has them.
QString unitPriceText(double price);

struct InvoiceLine {
    QString stoka;
    double amnt = 1;
    double price = 0; // without VAT for a VAT-registered seller
    QString merka;
    bool discount = false;
    // The value a stored invoice printed, kept for its reprint; a new line's
    // value is worked out by the rule.
    std::optional<Money> printed;
    double suma() const { return printed ? printed->amount() : lineValue(price, amnt); }
};

enum class BuyerKind { Firm, Person };

struct InvoiceHeader {
    QString number; // ten digits
    QDate date, dateNa;
    bool vat = false; // the seller is registered for VAT
    QString place, systavil, otgIzdal;
    BuyerKind kind = BuyerKind::Firm;
    int clientId = 0; // 0: typed freely
    QString name, dn, bstat, adres, mol;
    QString receiver, lk, otgClient;
    bool cash = true, bank = false;
    QString bankName, bankCode, account, vatAccount;
    // Leva before the changeover day, the euro from it on; a stored invoice
    // keeps the currency it was issued in.
    Currency currency = CurLeva;
    // The sale numbers of the paid amounts invoiced (FactData.Unp), as printed.
    QString unp;
};

// "0000000012"; empty when the text is not a number of digits (at most ten).
QString invoiceNumberText(const QString &typed);
QString invoiceNumberText(qint64 number);
bool hasInvoices(data::Database &db);
// The highest stored number + 1, padded; "0000000001" without invoices.
QString nextInvoiceNumber(data::Database &db);
bool invoiceNumberExists(data::Database &db, const QString &number);

enum class HeaderField { None, Incomplete, Payment, Account, Number };
struct HeaderCheck {
    HeaderField field = HeaderField::None;
    QString caption, message;
    bool ok() const { return field == HeaderField::None; }
};
// The data window's checks on acceptance, in their order. `fixedBuyer`: the
// buyer and the number come from the caller (a reprint or amounts awaiting an invoice).
HeaderCheck checkHeader(data::Database &db, const InvoiceHeader &header, bool fixedBuyer);

// A unit price as typed: digits with one decimal point or comma; nothing for
// anything else (signs, exponents, letters).
std::optional<double> parsePrice(const QString &text);

// What the line dialog and the discount dialog hand over. `priceWithoutVat`
// is given when the clerk typed the price without VAT: it is kept as typed.
struct LineEntry {
    QString description, unit, quantity, priceWithVat, priceWithoutVat;
};

// A refusal: caption and text of the message.
struct Refusal {
    QString caption, text;
};

class Invoice {
public:
    explicit Invoice(bool vat = false) : vat_(vat) {}

    bool vat() const { return vat_; }
    const QList<InvoiceLine> &lines() const { return lines_; }
    bool hasDiscount() const;
    double sumNoDDS() const { return sumNoDDS_; }
    double sumDDS() const { return sumDDS_; } // the total
    double stDDS() const { return stDDS_; }
    double cashPart() const { return cash_; }
    double bankPart() const { return bank_; }

    // Refused at the fifteenth line.
    std::optional<Refusal> canAddLine() const;
    std::optional<Refusal> canAddDiscount() const;
    // The line dialog's checks, then the line (before the discount when there is one).
    std::optional<Refusal> addLine(const LineEntry &entry);
    // The discount dialog's checks, then the discount line at the end.
    std::optional<Refusal> addDiscount(const LineEntry &entry);
    // A line as it is (amounts awaiting an invoice, a stored invoice).
    void appendLine(const InvoiceLine &line);
    void removeLine(int index);
    void clear();

    // Another VAT status converts every price once and rebuilds the totals.
    void setVat(bool vat);
    // A reprint shows the stored totals as they were printed.
    void setTotals(double sumNoDDS, double sumDDS, double stDDS);

    // The payment methods ticked: the ticked part takes the total.
    void setPayment(bool cash, bool bank);
    // Leaving one part of a split sets the other to the rest of the total.
    void setCashPart(double amount);
    void setBankPart(double amount);
    void setParts(double cash, double bank);

    // The printed total (rounded to the stotinka) and the payment texts:
    // the amount in figures and the very same amount in words.
    double printedTotal() const;
    static QString paymentText(double amount, Currency currency);

    // The checks before saving or printing; nothing when it may go on.
    std::optional<Refusal> checkPrint(bool cash, bool bank) const;
    std::optional<Refusal> checkSave() const;

private:
    QList<double> lineValues() const;
    // The unit price of the dialog's entry; nothing when a price is not positive.
    std::optional<double> unitPriceOf(const LineEntry &entry) const;
    void rebuildTotals();
    void followTotal();
    bool vat_;
    QList<InvoiceLine> lines_;
    double sumNoDDS_ = 0, sumDDS_ = 0, stDDS_ = 0;
    double cash_ = 0, bank_ = 0;
    bool payCash_ = true, payBank_ = false;
};

// Stores a new invoice with its lines in one transaction and removes the
// amounts awaiting an invoice it was issued from: everything the paper
// carries, so that a reprint is the invoice that was issued. The number shown
// is kept unless another computer took it meanwhile; then the next free one
// is used. The invoice is stored in the currency a posting of its date takes
// (a date before the changeover is refused once the shop has changed over);
// `header.currency` must be that currency. Returns the number stored. Needs
// the right to issue invoices.
QString saveInvoice(const Session &session, const InvoiceHeader &header, const Invoice &invoice,
                    const QList<qint64> &noFactIds = {});
// The distinct sale numbers of amounts awaiting an invoice, in the order of
// `noFactIds`, joined by ", "; empty when none was printed on a fiscal device.
QString noFactSaleNumbers(data::Database &db, const QList<qint64> &noFactIds);
// A stored invoice printed again: the header texts an older invoice lacked
// and were typed for the reprint. Needs the right to issue invoices or to
// the invoice register.
void updateInvoice(const Session &session, const InvoiceHeader &header, const Invoice &invoice);
// The invoice went to the printer: a later print is its duplicate.
void markPrinted(const Session &session, const QString &number);

// Messages shared by the windows.
QString startNumberText(); // "Въведете стартoв номер на фактура!"
QString tooManyLinesText(); // "Можете да въвеждате най-много 15 позиции във фактурата!"

} // namespace morlenta::invoicing
