/*
 * Reads stored invoices (FactData with their FactOpis lines) for the register and turns them back
 * into what the invoice windows print. Every load reads the shared column list through fromRow,
 * then complete: it loads the lines in id order and, only when VatReg, SumNoDDS or DDS is null,
 * derives the figures from those lines. The same records feed the register's totals in one
 * currency, its date clamping, cancellation and the reprint's header and Invoice. Cancelling
 * writes a dated text into Deleted and leaves the row in place.
 */
#include "invoicing/invoice_register.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/own_currency.h"

#include <cmath>

namespace morlenta::invoicing {

namespace {

// fromRow reads these columns by position, so adding or moving one means changing both together.
const QString kInvoiceColumns = QStringLiteral(
    "select id, FactNo, ClientName, ClientAdres, ClientMOL, ClientNDR, ClientBul, data, EndSum, sumBank, "
    "Deleted, "
    "ClientKind, ClientOtg, Poluchil, PoluchilLK, Place, DataNa, Systavil, OtgIzdal, Banka, BankKod, Smetka, "
    "ddsSmetka, VatReg, SumNoDDS, DDS, Printed, idVal, Unp from FactData");

// Whether the figures were stored with the invoice; an older one's are worked out from its lines.
struct Loaded {
    StoredInvoice invoice;
    bool figuresStored = false;
};

// ClientKind 1 reads as a person and anything else as a firm. A null Printed counts as printed.
// Any idVal other than CurEur reads as leva.
Loaded fromRow(const QVariantList &r)
{
    Loaded l;
    StoredInvoice &s = l.invoice;
    s.id = r[0].toLongLong();
    s.factNo = r[1].toString();
    s.clientName = r[2].toString();
    s.clientAdres = r[3].toString();
    s.clientMol = r[4].toString();
    s.clientNdr = r[5].toString();
    s.clientBul = r[6].toString();
    s.data = r[7].toDate();
    s.endSum = r[8].toDouble();
    s.sumBank = r[9].toDouble();
    s.deleted = r[10].toString();
    s.kind = r[11].toInt() == 1 ? BuyerKind::Person : BuyerKind::Firm;
    s.otgClient = r[12].toString();
    s.receiver = r[13].toString();
    s.lk = r[14].toString();
    s.place = r[15].toString();
    s.dateNa = r[16].toDate();
    s.systavil = r[17].toString();
    s.otgIzdal = r[18].toString();
    s.bankName = r[19].toString();
    s.bankCode = r[20].toString();
    s.account = r[21].toString();
    s.vatAccount = r[22].toString();
    // A single null among the three is enough to mark the figures as missing. olderFigures then
    // overwrites vat, base and vatSum.
    l.figuresStored = !r[23].isNull() && !r[24].isNull() && !r[25].isNull();
    s.vat = r[23].toBool();
    s.base = r[24].toDouble();
    s.vatSum = r[25].toDouble();
    s.printed = r[26].isNull() || r[26].toBool();
    s.currency = r[27].toInt() == CurEur ? CurEur : CurLeva;
    s.unp = r[28].toString();
    return l;
}

// An invoice stored before its figures were: its lines tell whether the
// seller charged VAT (the total is their sum or 1.2 times it). Its total is
// the one printed and stays; the base is the sum of its line values and the
// VAT the rest of the total, so that its reprint adds up on paper.
void olderFigures(StoredInvoice &s)
{
    // The VAT guess uses the raw quantity times price. The base uses the values as printed.
    double sum = 0;
    Money values;
    for (const StoredLine &l : s.lines) {
        sum += l.amnt * l.euPrice;
        values += Money::fromAmount(l.value);
    }
    // VAT is chosen when the line sum scaled by kVatFactor lies nearer the stored total than the
    // plain sum does. A tie counts as no VAT because the comparison is strict. A zero or negative
    // sum never counts as VAT.
    s.vat = sum > 0 && std::fabs(sum * kVatFactor - s.endSum) < std::fabs(sum - s.endSum);
    s.base = s.vat ? values.amount() : 0;
    // VAT is the total minus the summed values in whole stotinki, so base + VAT equals endSum
    // exactly even when the lines were rounded differently.
    s.vatSum = s.vat ? (Money::fromAmount(s.endSum) - values).amount() : 0;
}

void loadLines(data::Database &db, StoredInvoice &s)
{
    for (const QVariantList &r :
         db.rows(QStringLiteral("select Stooka, Amnt, EUPrice, Merka, Suma from FactOpis "
                                "where FactNo = ? order by id"),
                 {s.factNo})) {
        StoredLine l{r[0].toString(), r[3].toString(), r[1].toDouble(), r[2].toDouble()};
        // A line with no stored Suma gets its value from the current rule in lineValue.
        l.value = r[4].isNull() ? lineValue(l.euPrice, l.amnt) : r[4].toDouble();
        s.lines.append(l);
    }
}

// The lines must be loaded before olderFigures, which works only from them.
StoredInvoice complete(data::Database &db, Loaded l)
{
    loadLines(db, l.invoice);
    if (!l.figuresStored)
        olderFigures(l.invoice);
    return l.invoice;
}

} // namespace

// Both ends are optional and join with "and". The upper end becomes "before the next day", so a to
// of the 31st runs data < the 1st and keeps times stored on the 31st.
QList<StoredInvoice> loadInvoices(data::Database &db, const QDate &from, const QDate &to)
{
    QStringList where;
    QVariantList params;
    if (from.isValid()) {
        where << QStringLiteral("data >= ?");
        params << from;
    }
    if (to.isValid()) {
        // The whole last day, whatever time an older file stored with it.
        where << QStringLiteral("data < ?");
        params << to.addDays(1);
    }
    QString sql = kInvoiceColumns;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by data, FactNo");
    // Every row is read first. After that, each invoice issues its own FactOpis query, one per
    // invoice.
    QList<Loaded> rows;
    for (const QVariantList &r : db.rows(sql, params))
        rows.append(fromRow(r));
    QList<StoredInvoice> list;
    for (const Loaded &l : rows)
        list.append(complete(db, l));
    return list;
}

std::optional<StoredInvoice> loadInvoice(data::Database &db, qint64 id)
{
    // An empty row means no invoice has that id.
    const QVariantList r = db.firstRow(kInvoiceColumns + QStringLiteral(" where id = ?"), {id});
    if (r.isEmpty())
        return std::nullopt;
    return complete(db, fromRow(r));
}

RegisterTotals registerTotals(data::Database &db, const QList<StoredInvoice> &invoices, const QDate &from,
                              const QDate &to, const QDate &today)
{
    // The period's currency depends on its end. An open end is taken as today.
    const Currency currency = finance::periodCurrency(db, from, to.isValid() ? to : today);
    // In whole stotinki: each figure as printed, one of the other currency
    // converted at the fixed rate and rounded once, then added up exactly.
    Money endSum, base, vat;
    bool converted = false;
    for (const StoredInvoice &s : invoices) {
        if (s.cancelled())
            continue;
        const auto in = [&](double amount) {
            return Money::fromAmount(finance::convertFixed(amount, s.currency, currency));
        };
        // The note appears only when an invoice in the other currency has a non-zero total. A
        // zero-total one converts nothing visible.
        converted = converted || (s.currency != currency && s.endSum != 0);
        endSum += in(s.endSum);
        base += in(s.sumNoDDS());
        vat += in(s.dds());
    }
    // The note names the currency converted from, which is the other one of leva and euro.
    return {currency, endSum.amount(), base.amount(), vat.amount(),
            converted ? finance::fixedRateNote(currency == CurEur ? CurLeva : CurEur, currency) : QString()};
}

QDate clampFrom(const QDate &from, const QDate &to)
{
    // Only a from later than to is pulled back to to. Invalid dates pass through unchanged.
    return from.isValid() && to.isValid() && from > to ? to : from;
}

QDate clampTo(const QDate &to, const QDate &from, const QDate &today)
{
    // A future end becomes today first, then moves up to from if from is later. Example: from the
    // 10th, to the 5th, today the 20th gives the 10th.
    QDate t = to.isValid() && to > today ? today : to;
    if (t.isValid() && from.isValid() && from > t)
        t = from;
    return t;
}

bool canCancel(const StoredInvoice &invoice, const QDate &today)
{
    // Example: an invoice dated exactly 25 days back is not earlier than today.addDays(-25), so it
    // may be cancelled. One dated 26 days back may not. An invalid date is refused.
    return !invoice.cancelled() && invoice.data.isValid() && !(today.addDays(-25) > invoice.data);
}

QString cancelledText(const QDate &day)
{
    return QStringLiteral("Анулирана на ") + dateText(day);
}

bool cancelInvoice(const Session &session, qint64 id, const QDate &today)
{
    requireRight(session, Right::InvoiceRegister);
    data::Database &db = *session.db;
    const auto s = loadInvoice(db, id);
    if (!s || !canCancel(*s, today))
        return false;
    // The "Deleted is null" guard makes a second cancel of the same invoice touch no row. The
    // function then returns false, because the result must be exactly one row.
    return db.execute(QStringLiteral("update FactData set Deleted = ? where id = ? and Deleted is null"),
                      {cancelledText(today), id}) == 1;
}

Invoice reprintInvoice(const StoredInvoice &stored)
{
    Invoice inv(stored.vat);
    for (const StoredLine &l : stored.lines) {
        InvoiceLine line;
        line.stoka = l.stooka;
        line.amnt = l.amnt;
        line.price = l.euPrice;
        line.merka = l.merka;
        // A negative price is how a discount line is recognised.
        line.discount = l.euPrice < 0;
        // Printed again as it was printed, whatever rule made its figures then.
        line.printed = Money::fromAmount(l.value);
        inv.appendLine(line);
    }
    // The stored figures, not ones worked out from the lines, are handed over once every line is
    // in. The cash part is endSum minus sumBank in whole stotinki.
    inv.setTotals(stored.base, stored.endSum, stored.vatSum);
    inv.setParts(stored.sumBroy(), stored.sumBank);
    return inv;
}

InvoiceHeader storedHeader(const StoredInvoice &s)
{
    InvoiceHeader h;
    h.number = s.factNo;
    h.date = s.data;
    // An invoice without DataNa takes its issue date.
    h.dateNa = s.dateNa.isValid() ? s.dateNa : s.data;
    h.vat = s.vat;
    h.place = s.place;
    h.systavil = s.systavil;
    h.otgIzdal = s.otgIzdal;
    h.kind = s.kind;
    h.name = s.clientName;
    h.adres = s.clientAdres;
    h.mol = s.clientMol;
    h.dn = s.clientNdr;
    h.bstat = s.clientBul;
    h.receiver = s.receiver;
    h.lk = s.lk;
    h.otgClient = s.otgClient;
    // Amounts under half a stotinka count as zero. Cash is ticked when there is a cash part or no
    // bank part, so a zero invoice reads as cash. Example: total 100 with 100 by bank ticks only
    // bank; with 40 by bank it ticks both. clientId stays 0, as a freely typed buyer.
    h.cash = s.sumBroy() > 0.004 || !(s.sumBank > 0.004);
    h.bank = s.sumBank > 0.004;
    h.bankName = s.bankName;
    h.bankCode = s.bankCode;
    h.account = s.account;
    h.vatAccount = s.vatAccount;
    h.currency = s.currency;
    h.unp = s.unp;
    return h;
}

} // namespace morlenta::invoicing
