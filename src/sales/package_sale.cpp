/*
 * Manages a package sale kept in tmpSales under a workstation's pcID. reserveLine checks the price
 * and takes stock, or a serial piece, at the moment a line is added; releaseLine and
 * releasePackage give stock back. closePackage turns the lines into posted sales under a claimed
 * receipt number, with cash or a client debt per currency and a payNoFact row. Because stock
 * already left at reserve time, sold lines are posted with stockTaken set. Pricing helpers take
 * the list price less the client's reduction and the article's discount, and convert between
 * currencies with the SaleDay rates.
 */
#include "sales/package_sale.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "fiscal/fiscal_sale.h"
#include "sales/discounts.h"
#include "sales/sale_posting.h"
#include "stock/serial_stock.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace morlenta::sales {

// The reduction and the discount add rather than compound: list 100, reduction 5, discount 10
// gives 100 − 100·15/100 = 85.00.
double packagePrice(double listPrice, double reduction, double discount)
{
    return Money::rounded(listPrice - listPrice * (reduction + discount) / 100);
}

std::vector<PackageLine> packageLines(data::Database &db, const QString &pcId)
{
    // Lines come in id order, which is entry order; sameLines relies on that order being stable.
    std::vector<PackageLine> lines;
    QSqlQuery q =
        db.exec(QStringLiteral("select id, idPart, Price, idVal, amnt, notes, idClient from tmpSales "
                               "where pcID = ? order by id"),
                {pcId});
    while (q.next())
        lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toDouble(),
                         q.value(3).toInt(), q.value(4).toInt(), q.value(5).toString(),
                         q.value(6).toLongLong()});
    return lines;
}

std::optional<qint64> unfinishedPackageClient(data::Database &db, const QString &pcId)
{
    // Ordered by id, so the value is the first line's client; a null value means no client.
    const QVariant client =
        db.scalar(QStringLiteral("select idClient from tmpSales where pcID = ? order by id"), {pcId});
    if (client.isNull())
        return std::nullopt;
    return client.toLongLong();
}

bool hasPlainLine(data::Database &db, const QString &pcId, qint64 idPart)
{
    // A plain line is one with no serial (notes null or empty); lines with a serial may repeat a
    // part.
    return db.scalar(QStringLiteral("select count(*) from tmpSales where pcID = ? and idPart = ? and "
                                    "coalesce(notes, '') = ''"),
                     {pcId, idPart})
               .toInt() > 0;
}

double articleSaleDiscount(data::Database &db, qint64 idPart)
{
    // A missing part or a brand and type pair with no discount row both give 0.
    const QVariantList kind =
        db.firstRow(QStringLiteral("select idMarka, TypeID from parts where id = ?"), {idPart});
    if (kind.isEmpty())
        return 0;
    return saleDiscount(db, kind.value(0).toLongLong(), kind.value(1).toLongLong()).value_or(0);
}

bool packageNeedsRates(data::Database &db, const QString &pcId, const SaleDay &day)
{
    const std::vector<PackageLine> lines = packageLines(db, pcId);
    // True when a line's own currency, or its article's ipVal currency, resolves to something
    // other than the day's own; an article that does not load is judged by the line's currency
    // alone.
    return std::any_of(lines.begin(), lines.end(), [&](const PackageLine &l) {
        const auto article = loadSaleArticle(db, l.idPart);
        return day.currency(l.currency) != day.own || (article && day.currency(article->ipVal) != day.own);
    });
}

QString alreadyInPackageText()
{
    return QStringLiteral("Тази част вече е въведена в описа на продажбата!");
}

namespace {

// What a clerk who may not change prices sells the line at: the list price
// less the client's reduction and the article's discount, in the line's currency.
std::optional<double> listedPrice(data::Database &db, qint64 idClient, const PackageLine &line,
                                  const SaleDay &day)
{
    // Without an article there is no listed price, and reserveLine then skips the price check.
    const std::optional<SaleArticle> article = loadSaleArticle(db, line.idPart);
    if (!article)
        return std::nullopt;
    const double reduction =
        db.scalar(QStringLiteral("select reduction from firms where id = ?"), {idClient}).toDouble();
    const double inList = packagePrice(article->salePrice, reduction, articleSaleDiscount(db, line.idPart));
    const int from = day.currency(article->opVal);
    const int to = day.currency(line.currency);
    // Converted through the rates: 10.00 with rate(from) 2 and rate(to) 4 gives 5.00.
    return from == to ? inList : Money::rounded(inList * day.rate(from) / day.rate(to));
}

} // namespace

ReserveResult reserveLine(const Session &session, const QString &pcId, qint64 idClient, PackageLine &line)
{
    // The same reservation with a default SaleDay.
    return reserveLine(session, pcId, idClient, line, SaleDay{});
}

ReserveResult reserveLine(const Session &session, const QString &pcId, qint64 idClient, PackageLine &line,
                          const SaleDay &day)
{
    requireRight(session, Right::Sales);
    data::Database &db = *session.db;
    // A clerk without ChangePrices must type the listed price to within half a cent after
    // rounding; listed 85.00 and typed 84.99 differ by 0.01 and throw RightRefused.
    if (!session.hasRight(Right::ChangePrices)) {
        const std::optional<double> listed = listedPrice(db, idClient, line, day);
        if (listed && std::abs(Money::rounded(line.price) - *listed) >= 0.005)
            throw RightRefused(Right::ChangePrices);
    }
    line.serial = line.serial.trimmed();
    if (!line.serial.isEmpty())
        line.amount = 1; // a serial is one piece
    // Both checks run before a transaction is opened, so such refusals touch nothing.
    if (line.amount <= 0)
        return {LineRefusal::Amount, 0, QStringLiteral("Въведете положително количество!")};
    if (!(line.price > 0))
        return {LineRefusal::Price, 0, QStringLiteral("Въведете положителна цена!")};
    data::Transaction tx(db);
    // A refusal has written nothing: its transaction ends cleanly, so that a
    // larger action it joined may go on.
    auto refuse = [&](LineRefusal why, int stock, const QString &text) {
        tx.commit();
        return ReserveResult{why, stock, text};
    };
    // Only one plain line per part may be in a package; more pieces mean changing that line's
    // amount.
    if (line.serial.isEmpty() && hasPlainLine(db, pcId, line.idPart))
        return refuse(LineRefusal::AlreadyInPackage, 0, alreadyInPackageText());
    if (!line.serial.isEmpty()) {
        // The serial and its piece leave together, or neither.
        if (!stock::SerialStock(db).takePiece(line.idPart, line.serial))
            return refuse(LineRefusal::SerialGone, 0,
                          QStringLiteral("Артикулът не е намерен в наличността!"));
    } else if (!db.decrementIfEnough(QStringLiteral("parts"), QStringLiteral("amnt"), QStringLiteral("id"),
                                     line.idPart, line.amount)) {
        // The stored amount is reported so the clerk sees what is left, floored at 0.
        const int stock = std::max(
            0, db.scalar(QStringLiteral("select amnt from parts where id = ?"), {line.idPart}).toInt());
        return refuse(LineRefusal::AboveStock, stock,
                      QStringLiteral("Въвели сте по-голямо количество от наличността!"));
    }
    // The serial is stored in notes; line.id becomes the new tmpSales id that releaseLine and
    // closePackage use.
    line.idClient = idClient;
    line.id = db.insert(QStringLiteral("tmpSales"), {{QStringLiteral("pcID"), pcId},
                                                     {QStringLiteral("idPart"), line.idPart},
                                                     {QStringLiteral("Price"), line.price},
                                                     {QStringLiteral("idVal"), line.currency},
                                                     {QStringLiteral("amnt"), line.amount},
                                                     {QStringLiteral("notes"), line.serial},
                                                     {QStringLiteral("idClient"), idClient}});
    tx.commit();
    return {};
}

bool releaseLine(const Session &session, const QString &pcId, qint64 lineId)
{
    requireRight(session, Right::Sales);
    data::Database &db = *session.db;
    data::Transaction tx(db);
    // The pcID condition keeps a workstation from releasing another workstation's line.
    QSqlQuery q = db.exec(
        QStringLiteral("select idPart, amnt, notes from tmpSales where id = ? and pcID = ?"), {lineId, pcId});
    if (!q.next())
        return false;
    const qint64 idPart = q.value(0).toLongLong();
    const int amount = q.value(1).toInt();
    const QString serial = q.value(2).toString();
    // The read query is finished before the delete runs on the same connection.
    q.finish();
    // Deleting first: a line another window of this computer gave back already is not given back twice.
    if (db.execute(QStringLiteral("delete from tmpSales where id = ?"), {lineId}) != 1)
        return false;
    // A serial line returns its piece; a plain line adds its amount back to parts.amnt.
    if (!serial.isEmpty())
        stock::SerialStock(db).returnPiece(idPart, serial);
    else
        db.execute(QStringLiteral("update parts set amnt = amnt + ? where id = ?"), {amount, idPart});
    tx.commit();
    return true;
}

int releasePackage(const Session &session, const QString &pcId)
{
    requireRight(session, Right::Sales);
    data::Database &db = *session.db;
    int released = 0;
    // One outer transaction covers the whole package; the result counts only the lines actually
    // given back.
    data::Transaction tx(db);
    for (const PackageLine &l : packageLines(db, pcId))
        released += releaseLine(session, pcId, l.id) ? 1 : 0;
    tx.commit();
    return released;
}

QString packageLinesSql()
{
    // Column order matters: receiptLines reads columns 1 to 9 by index, and column 0 is the line
    // id.
    return QStringLiteral(
        "select t.id, ty.Type, p.Part, p.Opis, m.Marka, p.barcode, t.notes, t.amnt, t.Price, t.idVal, "
        "t.amnt * t.Price as suma from tmpSales t join parts p on p.id = t.idPart "
        "left join typeparts ty on ty.id = p.TypeID left join partMarka m on m.id = p.idMarka "
        "where t.pcID = ? order by t.id");
}

std::vector<ReceiptLine> receiptLines(data::Database &db, const QString &pcId)
{
    std::vector<ReceiptLine> lines;
    QSqlQuery q = db.exec(packageLinesSql(), {pcId});
    while (q.next())
        lines.push_back({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                         q.value(7).toInt(), q.value(8).toDouble(),
                         q.value(9).isNull() ? 1 : q.value(9).toInt()});
    return lines;
}

QString receiptSaleNumber(data::Database &db, qint64 receiptNo)
{
    // The largest non-empty UNP booked under this receipt number; an empty string when there is
    // none.
    return db
        .scalar(QStringLiteral("select max(Unp) from sprSales where RazpNo = ? and Unp <> ''"), {receiptNo})
        .toString();
}

qint64 nextReceiptNumber(data::Database &db)
{
    // Previews the next number above both sprSales and razpiski without reserving it;
    // claimReceiptNumber is what takes a number.
    const qint64 fromLog =
        db.scalar(QStringLiteral("select coalesce(max(RazpNo), 0) from sprSales")).toLongLong();
    const qint64 given =
        db.scalar(QStringLiteral("select coalesce(max(RazpNo), 0) from razpiski")).toLongLong();
    return std::max(fromLog, given) + 1;
}

qint64 claimReceiptNumber(data::Database &db, qint64 idClient, const QDate &day)
{
    // Older files numbered their receipts in the sales log only.
    const qint64 fromLog =
        db.scalar(QStringLiteral("select coalesce(max(RazpNo), 0) from sprSales")).toLongLong() + 1;
    // The larger candidate wins, and the inserted razpiski row claims it: a log maximum of 40
    // against 38 from razpiski gives 41.
    const qint64 number =
        std::max(db.nextNumber(QStringLiteral("razpiski"), QStringLiteral("RazpNo")), fromLog);
    db.insert(QStringLiteral("razpiski"), {{QStringLiteral("RazpNo"), number},
                                           {QStringLiteral("Data"), day},
                                           {QStringLiteral("idClient"), idClient}});
    return number;
}

QString packageClosedText()
{
    return QStringLiteral("Тази продажба вече е приключена от друг компютър!");
}

namespace {

bool sameLines(const std::vector<PackageLine> &a, const std::vector<PackageLine> &b)
{
    // Only id, amount, price and currency are compared, the price exactly; a change of serial or
    // client is not seen.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].amount != b[i].amount || a[i].price != b[i].price ||
            a[i].currency != b[i].currency)
            return false;
    return true;
}

} // namespace

fiscal::SaleReceipt packageReceipt(data::Database &db, const std::vector<PackageLine> &lines,
                                   const QString &clientName, const SaleDay &day)
{
    fiscal::SaleReceipt r;
    // No lines give an empty receipt, which is what a close without immediate payment passes on.
    if (lines.empty())
        return r;
    r.what = QStringLiteral("Продажба към ") + clientName;
    double paid = 0;
    for (const PackageLine &l : lines) {
        // A foreign price at the day's rate: the receipt is in the own currency.
        const int currency = day.currency(l.currency);
        // The own currency counts at rate 1 whatever the table holds.
        const double rate = currency == day.own ? 1.0 : day.rate(currency);
        const QString part =
            db.scalar(QStringLiteral("select Part from parts where id = ?"), {l.idPart}).toString();
        // Each unit price is converted and rounded; paid adds the rounded line sum times the rate,
        // so 3 pieces at 10.00 with rate 2 add 60.00, and the total is rounded once at the end.
        r.lines.append({part, double(l.amount), Money::rounded(l.price * rate), fiscal::TaxKind::Goods});
        paid += Money::rounded(l.price * l.amount) * rate;
    }
    r.payTo(Money::rounded(paid));
    return r;
}

std::optional<PackageClose> closePackage(const Session &session, const QString &pcId, qint64 idClient,
                                         const QString &clientName, bool payNow, const SaleDay &saleDay,
                                         int clerkId, const QDateTime &now)
{
    requireRight(session, Right::Sales);
    data::Database &db = *session.db;
    // Paid at once, the package is the client's receipt: its lines as they are now,
    // checked again inside the transaction before the device prints.
    const std::vector<PackageLine> shown = payNow ? packageLines(db, pcId) : std::vector<PackageLine>{};
    const fiscal::SaleReceipt receipt = packageReceipt(db, shown, clientName, saleDay);
    std::optional<PackageClose> closed;
    // closed stays empty unless the callback reaches its end, so an early return or a throw yields
    // no PackageClose.
    fiscal::paySale(session, receipt, [&](const QString &unp) {
        closed.reset();
        // Every row in the own currency of the day; closed leva books refuse before any write.
        SaleDay day = saleDay;
        // The own currency is taken from the ledger for the posting day, overriding whatever the
        // caller passed.
        day.own = finance::postingCurrency(db, day.day);
        const std::vector<PackageLine> lines = packageLines(db, pcId);
        // The receipt stands for the lines it lists: any other package is refused before it prints.
        if (!unp.isEmpty() && !sameLines(lines, shown))
            throw StateChanged(packageClosedText());
        if (lines.empty())
            return; // nothing written: a larger action it joined goes on
        // Another currency needs the day's rates: the caller asks for them first.
        if (packageNeedsRates(db, pcId, day) && !(day.rates.usd > 0 && day.rates.eur > 0))
            throw data::DbError(QStringLiteral("Няма въведени валутни курсове за днес!"));
        PackageClose c;
        // One receipt number per close, claimed inside the same writes as the lines it numbers.
        c.receiptNo = claimReceiptNumber(db, idClient, day.day);
        for (const PackageLine &l : lines) {
            // Each line leaves the package once: a second close of the same package
            // (the same workstation's package from another computer) waits here and
            // is refused whole.
            requireChanged(db.execute(QStringLiteral("delete from tmpSales where id = ?"), {l.id}),
                           packageClosedText());
            SoldLine sold;
            sold.partId = l.idPart;
            sold.amount = l.amount;
            sold.price = l.price;
            sold.currency = l.currency;
            sold.serial = l.serial;
            sold.clientId = idClient;
            sold.receiptNo = c.receiptNo;
            sold.stockTaken = true; // taken when the line was added
            sold.unp = unp;
            postSoldLine(db, sold, day);
            // Totals are kept per resolved currency, 1 to 3, in the line's own prices.
            c.totals[day.currency(l.currency) - 1] += l.price * l.amount;
        }
        // The time of day is kept to whole seconds for the payClient row.
        const QTime time(now.time().hour(), now.time().minute(), now.time().second());
        for (int currency = 1; currency <= 3; ++currency) {
            const double total = Money::rounded(c.totals[currency - 1]);
            c.totals[currency - 1] = total;
            if (!(total > 0))
                continue;
            // Paid now, each currency total goes to the clerk's cash; otherwise it becomes a
            // payClient row owed by the client.
            if (payNow)
                finance::postCash(
                    db, clerkId,
                    {Money::fromAmount(total), currency, QStringLiteral("Продажба към ") + clientName}, now);
            else
                db.insert(QStringLiteral("payClient"),
                          {{QStringLiteral("data"), day.day},
                           {QStringLiteral("chas"), time},
                           {QStringLiteral("Suma"), total},
                           {QStringLiteral("idVal"), currency},
                           {QStringLiteral("Notes"), QStringLiteral("От продажба рез. части ")},
                           {QStringLiteral("idName"), idClient}});
        }
        // Each positive currency total is converted by its rate: 100 at rate 1 and 50 at rate 2
        // give 200.00.
        double own = 0;
        for (int currency = 1; currency <= 3; ++currency)
            if (c.totals[currency - 1] > 0)
                own += c.totals[currency - 1] * day.rate(currency);
        c.ownTotal = Money::rounded(own);
        db.insert(QStringLiteral("payNoFact"),
                  {{QStringLiteral("idClient"), idClient},
                   {QStringLiteral("data"), day.day},
                   {QStringLiteral("opis"), QStringLiteral("Резервни части - стокова разп. №%1/%2")
                                                .arg(c.receiptNo)
                                                .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))},
                   {QStringLiteral("suma"), c.ownTotal},
                   {QStringLiteral("Unp"), unp.isEmpty() ? QVariant() : QVariant(unp)}});
        // The result is set only after every write in the callback has run.
        closed = c;
    });
    return closed;
}

} // namespace morlenta::sales
