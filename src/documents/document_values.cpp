/*
 * Builds the placeholder lists that fill the shop's printed documents: service card, ready card,
 * protocol, air-conditioner card and serial-number change. It also loads the data they draw on:
 * the shop row and one order with its parts, jobs and home visits. Each builder starts from an
 * empty Placeholders list, appends the shop's keys through addShop where the document uses them,
 * then appends key/value pairs in the order the keys are replaced. Amounts go through a
 * DocumentMoney, which decides the currency label and whether the leva figure is shown too.
 * Database values stay as QVariant in OrderData until a builder turns null into empty text or
 * zero.
 */
#include "documents/document_values.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/own_currency.h"

#include <QSqlQuery>

namespace morlenta::documents {

namespace {

// A null variant gives an empty string, so a missing column prints as nothing.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// A null date gives an empty string; otherwise the date goes through the shared dateText format.
QString dateOf(const QVariant &v)
{
    return v.isNull() ? QString() : dateText(v.toDate());
}

// A null amount counts as 0, so sums such as discountText's can add missing columns without a
// check.
double amount(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Article, brand and model joined by single spaces; a missing part still leaves its spaces, e.g.
// null brand gives "TV  X1".
QString ured(const QVariant &art, const QVariant &marka, const QVariant &model)
{
    return text(art) + QLatin1Char(' ') + text(marka) + QLatin1Char(' ') + text(model);
}

// Blank or whitespace-only fiscal numbers give an empty value, so the card shows no fiscal line;
// otherwise the prefix is added and the number is kept untrimmed.
QString fiscalText(const QString &fiscal)
{
    return fiscal.trimmed().isEmpty() ? QString() : QStringLiteral("Фискална памет ") + fiscal;
}

// On a dot-matrix printer the name is wrapped by doubleWidth; other printers get it plain.
QString serviceName(const ShopData &shop, bool matrix)
{
    return matrix ? doubleWidth(shop.serviceName) : shop.serviceName;
}

// Appends one entry. The third field is set only for the multi-line parts and operations lists of
// the ready card.
void add(Placeholders &list, const char *key, const QString &value, bool whole = false)
{
    list.append({QString::fromLatin1(key), value, whole});
}

// The three shop keys that every card but the protocol starts with.
void addShop(Placeholders &list, const ShopData &shop, bool matrix)
{
    add(list, "%servicename%", serviceName(shop, matrix));
    add(list, "%serviceaddress%", shop.serviceAddress);
    add(list, "%servicephone%", shop.servicePhones);
}

// The first visit not yet marked visited, or null when every visit is done or there are none;
// serviceCardValues uses it to choose the place text.
const VisitRow *openVisit(const OrderData &order)
{
    for (const VisitRow &v : order.visits)
        if (!v.visited)
            return &v;
    return nullptr;
}

// The label a template of the leva days writes after an amount.
QString withLevaLabel(const char *key)
{
    // The key a leva template uses, for example "%price%", a space and the leva label. It goes
    // into the list before the plain key so that the longer text is replaced whole, before the
    // plain key could match inside it.
    return QString::fromLatin1(key) + QLatin1Char(' ') + currencyLabel(CurLeva);
}

// Cuts to `width` characters, then pads with spaces to exactly that width, so the columns after it
// line up.
QString padded(const QString &s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

} // namespace

// Keeps the leading spaces of the fixed-width figure and lets consumerAmountText write the figure
// and its label(s). Example: 100 gives "  100.00" from amountText; its trimmed form has 6
// characters, so the lead is 2 spaces. The amount is rounded with Money::rounded before
// formatting.
QString DocumentMoney::text(double amount) const
{
    // The figure keeps its "%8.2f" width; the one place of the dual display writes the rest.
    const QString figure = amountText(amount);
    // The spaces before the figure: the padded length minus the trimmed length.
    const QString lead = figure.left(figure.size() - figure.trimmed().size());
    return lead + finance::consumerAmountText(Money::rounded(amount), currency, prefs, day);
}

// Dots and the document's currency label. In euro while dual display is on for `day`, a second set
// of dots with the leva label follows in brackets.
QString DocumentMoney::blank(const QString &dots) const
{
    QString t = dots + QLatin1Char(' ') + currencyLabel(currency);
    if (currency == CurEur && finance::dualDisplayOn(prefs, day))
        t += QStringLiteral(" (") + dots + QLatin1Char(' ') + currencyLabel(CurLeva) + QLatin1Char(')');
    return t;
}

// The currency is the own currency of `day`; the same day decides the dual display.
DocumentMoney documentMoney(data::Database &db, const Preferences *prefs, const QDate &day)
{
    return {finance::ownCurrency(db, day), prefs, day};
}

// A paid order with a valid pay date takes the currency of that date. An unpaid order, or a paid
// one without a valid date, takes today's. The dual display is always judged on `today`.
DocumentMoney orderDocumentMoney(data::Database &db, const OrderData &order, const Preferences *prefs,
                                 const QDate &today)
{
    const QDate paid = order.payed.toBool() ? order.payDate.toDate() : QDate();
    return {finance::ownCurrency(db, paid.isValid() ? paid : today), prefs, today};
}

// Wraps the name in the two control characters that doubleWidth's callers send to the matrix
// printer around it.
QString doubleWidth(const QString &name)
{
    return QChar(14) + name + QChar(20);
}

// Reads only the first myinfo row by ID; with no row every field stays empty.
ShopData loadShopData(data::Database &db)
{
    ShopData shop;
    QSqlQuery q =
        db.exec(QStringLiteral("select ServiceName, ServiceAddress, ServicePhones, Name, Adres from myinfo "
                               "order by ID"));
    if (q.next()) {
        shop.serviceName = text(q.value(0));
        shop.serviceAddress = text(q.value(1));
        shop.servicePhones = text(q.value(2));
        shop.firmName = text(q.value(3));
        shop.firmAddress = text(q.value(4));
    }
    return shop;
}

// Loads the order row, then its clerk name, parts, jobs and both kinds of home visit. With no such
// order it returns a default OrderData whose idPor is 0 and whose lists are empty.
OrderData loadOrderData(data::Database &db, int idPor)
{
    OrderData o;
    QSqlQuery q = db.exec(
        QStringLiteral("select idPor, PorDate, Art, Marka, Model, Serial, Fiscal, Defect, Aks, "
                       "clientNames, clientAdres, clientPhones, TypeWarr, WarName, porState, "
                       "TimeVisit, taksa, Transport, sumAll, sumParts, sumTrud, idClerk, payed, payDate "
                       "from porychka where idPor = ?"),
        {idPor});
    if (!q.next())
        return o;
    o.idPor = q.value(0).toInt();
    // These 20 pointers must stay in the order of select columns 1 to 20; the loop below copies
    // column i + 1 into fields[i].
    QVariant *fields[] = {&o.porDate,      &o.art,       &o.marka,   &o.model,       &o.serial,
                          &o.fiscal,       &o.defect,    &o.aks,     &o.clientNames, &o.clientAdres,
                          &o.clientPhones, &o.typeWarr,  &o.warName, &o.porState,    &o.timeVisit,
                          &o.taksa,        &o.transport, &o.sumAll,  &o.sumParts,    &o.sumTrud};
    for (int i = 0; i < 20; ++i)
        *fields[i] = q.value(i + 1);
    // Columns 21 to 23 follow the block copied above; the clerk id is read now because the query
    // is finished before the clerk lookup.
    const QVariant clerkId = q.value(21);
    o.payed = q.value(22);
    o.payDate = q.value(23);
    // Releases this result before the next statements run on the same database.
    q.finish();
    // Without a clerk id the clerk name stays empty.
    if (!clerkId.isNull())
        o.clerk = db.scalar(QStringLiteral("select Name from clerks where id = ?"), {clerkId}).toString();

    // Left joins keep a part row even when its part, type or maker is gone; those texts then come
    // back null and become empty.
    QSqlQuery parts =
        db.exec(QStringLiteral("select pm.Marka, tp.Type, p.Part, pp.amnt, pp.priceLV from PartsInPor pp "
                               "left join parts p on p.id = pp.idPart "
                               "left join typeparts tp on tp.id = p.TypeID "
                               "left join partMarka pm on pm.id = p.idMarka "
                               "where pp.idPor = ? order by pp.id"),
                {idPor});
    while (parts.next())
        o.parts.append({text(parts.value(0)), text(parts.value(1)), text(parts.value(2)),
                        parts.value(3).toInt(), amount(parts.value(4))});
    QSqlQuery ops =
        db.exec(QStringLiteral("select Trud, Pr1 from Jobs_In_Por where idPor = ? order by id"), {idPor});
    while (ops.next())
        o.operations.append({text(ops.value(0)), amount(ops.value(1))});
    // The homevisit columns are matched against the order number as text.
    const QString number = QString::number(idPor);
    // The same query fills visits from field1 and maintenanceVisits from field2; only the column
    // name and the target list change.
    for (auto [column, list] : {std::pair{"field1", &o.visits}, std::pair{"field2", &o.maintenanceVisits}}) {
        QSqlQuery v =
            db.exec(QStringLiteral("select Notes, DateVisit, visited from homevisit where %1 = ? order by id")
                        .arg(QLatin1String(column)),
                    {number});
        while (v.next())
            list->append({text(v.value(0)), v.value(1).toDate(), v.value(2).toBool()});
    }
    return o;
}

// Null or a code other than 0, 1 or 2 gives an empty warranty line; code 2 adds the warrantor's
// name.
QString cardWarrantyText(const QVariant &typeWarr, const QVariant &warName)
{
    if (typeWarr.isNull())
        return {};
    switch (typeWarr.toInt()) {
    case 0: return QStringLiteral("Негаранционен ремонт");
    case 1: return QStringLiteral("Собствена гаранция");
    case 2: return QStringLiteral("Гаранция към ") + text(warName);
    default: return {};
    }
}

// States 1 to 7 have a text; null and any other value give an empty "%type%".
QString readyCardStateText(const QVariant &porState)
{
    if (porState.isNull())
        return {};
    switch (porState.toInt()) {
    case 1: return QStringLiteral("Регистрирана");
    case 2: return QStringLiteral("Чака за части");
    case 3: return QStringLiteral("Поправена");
    case 4: return QStringLiteral("Поправена със замяна");
    case 5: return QStringLiteral("В друг сервиз");
    case 6: return QStringLiteral("Отказан ремонт");
    case 7: return QStringLiteral("Непоправим дефект");
    default: return {};
    }
}

// One CR LF line per part: maker, type and part name padded to 64, the count as "%4d" with the
// pieces label, then the price when `prices` is set. Example: 3 pieces print as "   3" followed by
// the label.
QString partsLines(const QList<PartLine> &parts, bool prices)
{
    QString out;
    for (const PartLine &p : parts) {
        out += padded(p.maker + QLatin1Char(' ') + p.type + QLatin1Char(' ') + p.part, 64);
        out += QString::asprintf("%4d", p.amnt) + QStringLiteral(" бр.");
        if (prices)
            out += amountText(p.priceLV);
        out += QStringLiteral("\r\n");
    }
    return out;
}

// One CR LF line per job: its text padded to 72 columns, then its price when `prices` is set.
QString operationLines(const QList<OperationLine> &operations, bool prices)
{
    QString out;
    for (const OperationLine &o : operations) {
        out += padded(o.trud, 72);
        if (prices)
            out += amountText(o.pr1);
        out += QStringLiteral("\r\n");
    }
    return out;
}

// The difference between the stored total and the sum of fee, parts, labour and transport,
// rounded. Example: total 90, fee 10, parts 50, labour 40, no transport gives d = -10, printed as
// a discount of 10.00. A total above the parts prints as a negative discount.
QString discountText(const OrderData &o, const DocumentMoney &money)
{
    double d = amount(o.sumAll) - amount(o.taksa) - amount(o.sumParts) - amount(o.sumTrud);
    if (!o.transport.isNull())
        d -= amount(o.transport);
    // Rounding first lets a difference of a fraction of a cent count as no discount.
    d = Money::rounded(d);
    if (d == 0)
        return {};
    return QStringLiteral("Отстъпка: ") + money.text(-d);
}

// The intake window's version: the values come straight from its inputs.
Placeholders serviceCardValues(const ServiceCardInput &in, const ShopData &shop, bool matrix)
{
    Placeholders v;
    addShop(v, shop, matrix);
    add(v, "%nomer%", QString::number(in.number));
    add(v, "%ured%", in.article + QLatin1Char(' ') + in.brand + QLatin1Char(' ') + in.model);
    add(v, "%serial%", in.serial);
    add(v, "%fiscal%", fiscalText(in.fiscal));
    add(v, "%defect%", in.defect);
    add(v, "%accesories%", in.accessories);
    add(v, "%clientname%", in.clientName);
    add(v, "%clientaddress%", in.clientAddress);
    add(v, "%clientphone%", in.clientPhones);
    add(v, "%date%", in.dateText);
    add(v, "%warranty%", cardWarrantyText(in.warrantyBasis, in.warrantor));
    QString place = in.placeText;
    // The place choice at index 1 also gets the visit date and part of day.
    if (in.placeIndex == 1)
        place += QStringLiteral(" - ") + dateText(in.visitDate) + QLatin1Char(' ') + in.partOfDay;
    add(v, "%place%", place);
    add(v, "%moreinfo%", in.moreInfo);
    return v;
}

// The same card reprinted from a stored order; "%moreinfo%" is always empty here.
Placeholders serviceCardValues(const OrderData &o, const ShopData &shop, bool matrix)
{
    Placeholders v;
    addShop(v, shop, matrix);
    add(v, "%nomer%", QString::number(o.idPor));
    add(v, "%ured%", ured(o.art, o.marka, o.model));
    add(v, "%serial%", text(o.serial));
    add(v, "%fiscal%", fiscalText(text(o.fiscal)));
    add(v, "%defect%", text(o.defect));
    add(v, "%accesories%", text(o.aks));
    add(v, "%clientname%", text(o.clientNames));
    add(v, "%clientaddress%", text(o.clientAdres));
    add(v, "%clientphone%", text(o.clientPhones));
    add(v, "%date%", dateOf(o.porDate));
    add(v, "%warranty%", cardWarrantyText(o.typeWarr, o.warName));
    add(v, "%place%",
        openVisit(o) ? QStringLiteral("На адреса на клиента - ") + text(o.timeVisit)
                     : QStringLiteral("В сервиза"));
    add(v, "%moreinfo%", QString());
    return v;
}

// `prices` decides whether the fee, transport and each list line carry amounts; the total is
// printed either way.
Placeholders readyCardValues(const OrderData &o, const ShopData &shop, bool prices,
                             const DocumentMoney &money)
{
    Placeholders v;
    // The ready card never uses the matrix form of the service name.
    addShop(v, shop, false);
    add(v, "%nomer%", QString::number(o.idPor));
    add(v, "%ured%", ured(o.art, o.marka, o.model));
    add(v, "%serial%", text(o.serial));
    add(v, "%fiscal%", fiscalText(text(o.fiscal)));
    add(v, "%defect%", text(o.defect));
    add(v, "%clientname%", text(o.clientNames));
    add(v, "%clientaddress%", text(o.clientAdres));
    add(v, "%clientphone%", text(o.clientPhones));
    add(v, "%type%", readyCardStateText(o.porState));
    add(v, "%taksa%", prices ? QStringLiteral("Сервизна такса: ") + money.text(amount(o.taksa)) : QString());
    add(v, "%transport%",
        prices ? QStringLiteral("Транспорт: ") + money.text(amount(o.transport)) : QString());
    // The total with its label(s), used both by the leva-label key and, in euro, by the plain key.
    const QString total = money.text(amount(o.sumAll));
    v.append({withLevaLabel("%price%"), total, false});
    // A lone figure would read as leva: an amount in euro says so.
    add(v, "%price%", money.currency == CurLeva ? amountText(amount(o.sumAll)) : total);
    add(v, "%parts%", partsLines(o.parts, prices), true);
    add(v, "%operations%", operationLines(o.operations, prices), true);
    add(v, "%clerk%", QStringLiteral("Сервизен техник: ") + o.clerk);
    add(v, "%discount%", discountText(o, money));
    return v;
}

// The protocol uses "$" keys and fills the shop's firm name and address as well. Its validity is
// the next day at the same time as `now`.
Placeholders protocolValues(const ProtocolInput &in, const ShopData &shop)
{
    Placeholders v;
    add(v, "$nomer$", QString::number(in.protocolNumber));
    add(v, "$date$", in.dateText);
    add(v, "$set$", in.brand + QLatin1Char(' ') + in.model);
    add(v, "$owner$", in.clientName);
    add(v, "$address_owner$", in.clientAddress);
    add(v, "$serial$", in.serial);
    add(v, "$RAM$", in.fiscal);
    add(v, "$taxadmin$", in.taxAdmin);
    add(v, "$servicename$", shop.serviceName);
    add(v, "$serviceaddress$", shop.serviceAddress);
    add(v, "$servicephones$", shop.servicePhones);
    add(v, "$my_firm$", shop.firmName);
    add(v, "$my_address$", shop.firmAddress);
    add(v, "$datetime$", dateText(in.today) + QStringLiteral(", ") + timeText(in.now));
    add(v, "$validity$", dateText(in.today.addDays(1)) + QStringLiteral(", ") + timeText(in.now));
    return v;
}

// The price keys are added empty in the order setConditionerPrice expects, then filled there with
// blanks to write by hand.
Placeholders conditionerValues(const ConditionerInput &in, const ShopData &shop, bool matrix,
                               const DocumentMoney &money)
{
    Placeholders v;
    addShop(v, shop, matrix);
    add(v, "%clientname%", in.clientName);
    add(v, "%clientaddress%", in.clientAddress);
    add(v, "%clientphone%", in.clientPhones);
    add(v, "%nomer%", QString::number(in.number));
    add(v, "%date%", in.dateText);
    // The visit date and part of day joined with ", ", even when either is empty.
    add(v, "%datevisit%", in.visitDateText + QStringLiteral(", ") + in.partOfDay);
    add(v, "%ured%", in.article + QLatin1Char(' ') + in.brand + QLatin1Char(' ') + in.model);
    add(v, "%serial%", in.serial);
    add(v, "%type%", in.kindOfWork.toLower());
    add(v, "%profilaktika%", in.maintenanceDates.join(QLatin1Char(',')));
    v.append({withLevaLabel("%price%"), QString(), false});
    add(v, "%price%", QString());
    setConditionerPrice(v, money);
    add(v, "%worker%", in.worker);
    add(v, "%moreinfo%", in.moreInfo);
    return v;
}

// The same card from a stored order: the kind of work is the notes of its first home visit,
// lower-cased.
Placeholders conditionerValues(const OrderData &o, const ShopData &shop, bool matrix,
                               const DocumentMoney &money)
{
    Placeholders v;
    addShop(v, shop, matrix);
    add(v, "%clientname%", text(o.clientNames));
    add(v, "%clientaddress%", text(o.clientAdres));
    add(v, "%clientphone%", text(o.clientPhones));
    add(v, "%nomer%", QString::number(o.idPor));
    add(v, "%date%", dateOf(o.porDate));
    add(v, "%datevisit%", text(o.timeVisit));
    add(v, "%ured%", ured(o.art, o.marka, o.model));
    add(v, "%serial%", text(o.serial));
    // No home visits give empty notes, and then no maintenance dates either.
    const QString notes = o.visits.isEmpty() ? QString() : o.visits.first().notes;
    add(v, "%type%", notes.toLower());
    QString dates;
    // Every mounting lists its maintenance days, whatever the device's article.
    if (notes.startsWith(QStringLiteral("Монтаж на ")))
        for (const VisitRow &m : o.maintenanceVisits)
            dates += QStringLiteral("   ") + dateText(m.dateVisit);
    add(v, "%profilaktika%", dates);
    v.append({withLevaLabel("%price%"), QString(), false});
    add(v, "%price%", QString());
    setConditionerPrice(v, money);
    add(v, "%worker%", o.clerk);
    add(v, "%moreinfo%", QString());
    return v;
}

// Sixteen dots with the currency label(s) of `money`. The leva-label key always gets money.blank.
// The plain key gets bare dots in leva, since the template writes the label itself, and the full
// blank otherwise. Keys other than these two are left as they are.
void setConditionerPrice(Placeholders &values, const DocumentMoney &money)
{
    const QString dots(16, QLatin1Char('.'));
    for (Placeholder &p : values)
        if (p.key == withLevaLabel("%price%"))
            p.value = money.blank(dots);
        else if (p.key == QLatin1String("%price%"))
            p.value = money.currency == CurLeva ? dots : money.blank(dots);
}

// The serial-number change sheet: the order's card fields plus the new serial as given.
Placeholders changeSnValues(const OrderData &o, const ShopData &shop, const QString &newSn, bool matrix)
{
    Placeholders v;
    addShop(v, shop, matrix);
    add(v, "%clientname%", text(o.clientNames));
    add(v, "%clientaddress%", text(o.clientAdres));
    add(v, "%clientphone%", text(o.clientPhones));
    add(v, "%nomer%", QString::number(o.idPor));
    add(v, "%date%", dateOf(o.porDate));
    add(v, "%ured%", ured(o.art, o.marka, o.model));
    add(v, "%serial%", text(o.serial));
    add(v, "%warranty%", cardWarrantyText(o.typeWarr, o.warName));
    add(v, "%new_sn%", newSn);
    return v;
}

} // namespace morlenta::documents
