#include "invoicing/invoice_register.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"

namespace morlenta::invoicing {

namespace {

const QString kInvoiceColumns = QStringLiteral(
    "select id, FactNo, ClientName, ClientAdres, ClientMOL, ClientNDR, ClientBul, data, EndSum, sumBank, Deleted "
    "from FactData");

StoredInvoice fromRow(const QVariantList &r)
{
    StoredInvoice s;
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
    return s;
}

void loadLines(data::Database &db, StoredInvoice &s)
{
    for (const QVariantList &r : db.rows(QStringLiteral("select Stooka, Amnt, EUPrice, Merka from FactOpis "
                                                        "where FactNo = ? order by id"),
                                         {s.factNo}))
        s.lines.append({r[0].toString(), r[3].toString(), r[1].toDouble(), r[2].toDouble()});
}

} // namespace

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
    QList<StoredInvoice> list;
    for (const QVariantList &r : db.rows(sql, params))
        list.append(fromRow(r));
    for (StoredInvoice &s : list)
        loadLines(db, s);
    return list;
}

std::optional<StoredInvoice> loadInvoice(data::Database &db, qint64 id)
{
    const QVariantList r = db.firstRow(kInvoiceColumns + QStringLiteral(" where id = ?"), {id});
    if (r.isEmpty())
        return std::nullopt;
    StoredInvoice s = fromRow(r);
    loadLines(db, s);
    return s;
}

QDate clampFrom(const QDate &from, const QDate &to)
{
    return from.isValid() && to.isValid() && from > to ? to : from;
}

QDate clampTo(const QDate &to, const QDate &from, const QDate &today)
{
    QDate t = to.isValid() && to > today ? today : to;
    if (t.isValid() && from.isValid() && from > t)
        t = from;
    return t;
}

bool canCancel(const StoredInvoice &invoice, const QDate &today)
{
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
    return db.execute(QStringLiteral("update FactData set Deleted = ? where id = ? and Deleted is null"),
                      {cancelledText(today), id}) == 1;
}

Invoice reprintInvoice(const StoredInvoice &stored, bool vat)
{
    Invoice inv(vat);
    for (const StoredLine &l : stored.lines) {
        InvoiceLine line;
        line.stoka = l.stooka;
        line.amnt = l.amnt;
        line.price = l.euPrice;
        line.merka = l.merka;
        line.discount = l.euPrice < 0;
        inv.appendLine(line);
    }
    const double noDds = vat ? stored.endSum / 1.2 : 0;
    inv.setTotals(noDds, stored.endSum, vat ? stored.endSum - noDds : 0);
    inv.setParts(stored.sumBroy(), stored.sumBank);
    return inv;
}

InvoiceHeader storedHeader(const StoredInvoice &s)
{
    InvoiceHeader h;
    h.number = s.factNo;
    h.date = s.data;
    h.name = s.clientName;
    h.adres = s.clientAdres;
    h.mol = s.clientMol;
    h.dn = s.clientNdr;
    h.bstat = s.clientBul;
    h.cash = s.sumBroy() > 0.004 || !(s.sumBank > 0.004);
    h.bank = s.sumBank > 0.004;
    return h;
}

} // namespace morlenta::invoicing
