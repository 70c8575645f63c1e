// The demo shop's days beyond its orders: the month's end and the till handed
// over, the firms' payments and invoices, the counter and package sales, short
// services and warranty settlements, the bills and income, the staff's money
// and the subscription contracts, each through the program's own logic.

#include "maintenance/demo_flow.h"

namespace morlenta::maintenance::demo::flow {

// The month's close runs in a fixed order: client firms pay and are invoiced, staff items and last
// month's salaries are booked, suppliers are paid from what the till holds, and the till is handed
// over last. Each salary is covered first, so suppliers get only what is left after wages. A
// handover run earlier would let later payouts push the till below its reserve.
void OrderFlow::monthEnd(const Moment &at)
{
    // The manager works with every right: paying suppliers, handing out parts.
    session_.clerkId = manager();
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    firmsPay(at);
    invoiceFirms(at);
    // Wages come first: last month's salaries, with this month's bonuses and deductions noted.
    staffItems(at);
    salaries(at);
    // A local copy of the till, lowered by each supplier's payment below, so the next supplier is
    // offered only what remains without querying the cash rows again.
    double till = this->till();
    // The suppliers are paid what the shop owes them, as far as the takings reach.
    for (const finance::AccountHolder &s : finance::loadAccountHolders(db_, finance::Party::Supplier)) {
        const double owed =
            db_.scalar(QStringLiteral("select sum(Suma) from payments where idDost = ? and idVal = ?"),
                       {s.id, int(own(at.day))})
                .toDouble();
        // A reserve of 400, taken through inOwn for the day, stays in the till, and the payment is
        // rounded down to tens. For example, with 1234 owed and 900 in the till, min(1234, 500)
        // gives 500. With 57 owed, the payment is 50. When the till is under the reserve plus 10,
        // the result is below 10 and the supplier is skipped.
        const double pay = std::floor(std::min(owed, till - inOwn(400, at.day)) / 10) * 10;
        if (pay < 10)
            continue;
        const auto r = finance::PartyAccount(session_, finance::Party::Supplier)
                           .book(s,
                                 {moneyText(pay), finance::AccountDirection::Lower, own(at.day),
                                  u8("Плащане по фактури")},
                                 at.at());
        // Any result other than Booked stops the whole build with DbError.
        if (r != finance::PartyAccount::Result::Booked)
            throw DbError(QStringLiteral("Демонстрационната база данни: доставчикът не е платен"));
        till -= pay;
    }
    // Now and then a piece goes back to its supplier, off the account.
    if (at.day.month() % 3 == 0) {
        for (size_t p = 0; p < stock_.size(); ++p) {
            // The starting index moves with month and year, so a different part is tried first
            // each time. For March 2024 the offset is 21 + 2024 = 2045, taken modulo the part
            // count. As p runs over every index, each part is tried once.
            const size_t part = (p + size_t(at.day.month() * 7 + at.day.year())) % stock_.size();
            // At least two pieces must be in stock, so one stays on the shelf. Parts kept by
            // serial number are never returned here.
            if (stock_[part] < 2 || c_.parts[part].serial)
                continue;
            if (const auto refusal = stock::returnToSupplier(
                    session_, {c_.parts[part].id, c_.parts[part].supplier, 1, {}, false, manager(), at.at()}))
                throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
            // stock_ mirrors the shop's stock by catalogue index and must follow every change, or
            // the sales would miss that a delivery is due.
            --stock_[part];
            break;
        }
    }
    // At the year's start each technician at work takes a piece to keep at hand.
    if (at.day.month() == 1) {
        for (const Clerk &c : c_.clerks) {
            // Those who have left since are no longer technicians to hand parts to.
            if (!c.technician || at.day < c.from || c.to < o_.today)
                continue;
            for (size_t p = 0; p < stock_.size(); ++p) {
                // Offsetting by the clerk's id spreads technicians over different parts. Clerk 2
                // in 2024 starts at 22 + 2024 = 2046, modulo the part count.
                const size_t part = (p + size_t(c.id * 11 + at.day.year())) % stock_.size();
                // Three pieces are required here, one more than for a return, so handing out never
                // empties a part.
                if (stock_[part] < 3 || c_.parts[part].serial)
                    continue;
                const auto r =
                    stock::ClerkHoldings(session_).handOut(c.id, c_.parts[part].id, QStringLiteral("1"));
                if (r.result != stock::ClerkHoldings::Result::Done)
                    throw DbError(
                        QStringLiteral("Демонстрационната база данни: частта не е дадена на техник"));
                --stock_[part];
                break;
            }
        }
    }
    // The handover comes after all of the month's payouts, so it takes only what they left.
    handOver(at);
}

void OrderFlow::handOver(const Moment &at)
{
    // The manager takes the month's takings out of the till and leaves some change.
    const double till = this->till();
    // Everything above a reserve of 300 (through inOwn), rounded down to tens, is taken. For
    // example, a till of 1287 gives 987, floored to 980, so 307 stays. A result under 10 makes
    // this a no-op.
    const double taken = std::floor((till - inOwn(300, at.day)) / 10) * 10;
    if (taken < 10)
        return;
    session_.clerkId = manager();
    finance::CashDesk desk(session_);
    const finance::CashDesk::Result result =
        desk.record({moneyText(taken), true, own(at.day), u8("Предаване на оборота на управителя")}, at.at());
    if (result != finance::CashDesk::Result::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: касата не е предадена"));
    // tillLeft_ and lastCashRow_ form the checkpoint till() starts from.
    tillLeft_ = till - taken;
    // The handover's own cash row is at or below this id, so till() does not subtract it a second
    // time on top of tillLeft_.
    lastCashRow_ = db_.scalar(QStringLiteral("select max(id) from kasa")).toLongLong();
}

void OrderFlow::firmsPay(const Moment &at)
{
    // Only sums dated before this month count. Work done this month is paid at the next month's
    // close.
    const QDate monthStart(at.day.year(), at.day.month(), 1);
    finance::PartyAccount account(session_, finance::Party::Client);
    for (const finance::AccountHolder &f : finance::loadAccountHolders(db_, finance::Party::Client)) {
        // Rounding removes floating remainders of summed amounts. A zero or negative balance then
        // fails the 0.01 test below.
        const double owed = Money::rounded(
            db_.scalar(QStringLiteral(
                           "select sum(Suma) from payClient where idName = ? and idVal = ? and data < ?"),
                       {f.id, int(own(at.day)), monthStart})
                .toDouble());
        // About one firm in five skips a month, and its balance carries over to the next close.
        if (owed < 0.01 || !money_.chance(0.8))
            continue;
        if (account.book(
                f, {moneyText(owed), finance::AccountDirection::Lower, own(at.day), u8("Плащане по фактури")},
                at.at()) != finance::PartyAccount::Result::Booked)
            throw DbError(QStringLiteral("Демонстрационната база данни: фирмата не плати"));
    }
}

// Each firm's uninvoiced rows up to the day are gathered and split into invoices of at most
// kMaxInvoiceLines lines. With a limit of 10 and 23 rows, three invoices of 10, 10 and 3 lines
// result.
void OrderFlow::invoiceFirms(const Moment &at)
{
    const shell::OwnFirm own = shell::loadOwnFirm(db_);
    const QList<invoicing::BankAccount> banks = invoicing::loadBanks(db_);
    for (const invoicing::Firm &f : invoicing::allFirms(db_)) {
        QList<invoicing::NoFactRow> rows;
        for (const invoicing::NoFactRow &r : invoicing::loadNoFact(db_, f.id))
            if (r.data <= at.day)
                rows << r;
        // A few firms collect their invoices later.
        if (rows.isEmpty() || !invoices_.chance(0.85))
            continue;
        // Each pass takes the first chunk off rows, and the loop ends once rows is empty.
        while (!rows.isEmpty()) {
            const QList<invoicing::NoFactRow> chunk = rows.mid(0, invoicing::kMaxInvoiceLines);
            rows = rows.mid(chunk.size());
            invoicing::InvoiceHeader h;
            h.date = h.dateNa = at.day;
            h.currency = OrderFlow::own(at.day);
            h.vat = true;
            // The place is the part of the own firm's address before the first comma, or the whole
            // address when it has none.
            h.place = own.address.section(QLatin1Char(','), 0, 0);
            h.systavil = clerk(manager()).name;
            h.otgIzdal = own.mol;
            h.clientId = int(f.id);
            h.name = f.name;
            h.dn = f.dn;
            h.bstat = f.bstat;
            h.adres = f.address;
            h.mol = f.mol;
            // When the firm has no contact person, its mol receives the invoice.
            h.receiver = h.otgClient = f.contact.isEmpty() ? f.mol : f.contact;
            // Bank payment is chosen only when a bank account exists, and the first account is
            // always the one printed.
            const bool bank = !banks.isEmpty() && invoices_.chance(0.5);
            h.cash = !bank;
            h.bank = bank;
            if (bank) {
                h.bankName = banks.first().name;
                h.bankCode = banks.first().kod;
                h.account = banks.first().smetka;
                h.vatAccount = banks.first().ddsSmetka;
            }
            invoicing::Invoice invoice(true);
            QList<qint64> ids;
            for (const invoicing::NoFactRow &r : chunk) {
                invoicing::InvoiceLine line;
                line.stoka = r.opis;
                line.merka = u8("бр.");
                // The row sums are divided by kVatFactor, since h.vat is set and the lines carry
                // the price before VAT.
                line.price = r.suma / kVatFactor;
                invoice.appendLine(line);
                ids << r.id;
            }
            invoice.setPayment(h.cash, h.bank);
            // A true result from checkSave means the invoice would be refused, so the build stops
            // before a number is used up.
            if (invoice.checkSave())
                throw DbError(QStringLiteral("Демонстрационната база данни: фактурата не е издадена"));
            // The number is drawn just before saving, so no other invoice can take it in between.
            h.number = invoicing::nextInvoiceNumber(db_);
            // The row ids tie the uninvoiced rows to this invoice, so loadNoFact no longer returns
            // them next month.
            const QString no = invoicing::saveInvoice(session_, h, invoice, ids);
            // About one invoice in twenty is cancelled two days later and issued again under a new
            // number.
            if (!invoices_.chance(0.05))
                continue;
            // The cancellation needs the invoice's id, found by the number saveInvoice returned.
            const qint64 id =
                db_.scalar(QStringLiteral("select id from FactData where FactNo = ?"), {no}).toLongLong();
            if (!invoicing::cancelInvoice(session_, id, at.day.addDays(2)))
                throw DbError(QStringLiteral("Демонстрационната база данни: фактурата не е анулирана"));
            h.number = invoicing::nextInvoiceNumber(db_);
            // The replacement is saved with a fresh number and without the row ids.
            invoicing::saveInvoice(session_, h, invoice);
        }
    }
}

// The till is the balance left at the last handover plus every cash row recorded since, in the
// currency that euro_ selects. For example, tillLeft_ 307 with rows of +120 and -45 gives 382.
double OrderFlow::till() const
{
    return tillLeft_ + db_.scalar(QStringLiteral("select sum(Suma) from kasa where id > ? and idVal = ?"),
                                  {lastCashRow_, int(euro_ ? CurEur : CurLeva)})
                           .toDouble();
}

void OrderFlow::cover(double amount, const Moment &at)
{
    // Before a payout, the till must hold the amount plus a margin of 50 (through inOwn).
    const double missing = amount + inOwn(50, at.day) - till();
    if (missing <= 0)
        return;
    session_.clerkId = manager();
    const finance::CashDesk::Result result = finance::CashDesk(session_).record(
        {moneyText(std::ceil(missing / 10) * 10), false, own(at.day), u8("Внасяне от управителя")}, at.at());
    if (result != finance::CashDesk::Result::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: управителят не внесе пари"));
}

// Every fixed and random event of the month is queued with seq_ rising for each push. Days falling
// before the shop's first day, or on or after today, are dropped.
void OrderFlow::scheduleMonth(const QDate &month)
{
    // Past working days only: Sunday's entry waits for Monday.
    auto at = [&](int day, int minute, Step step, qint64 entry) {
        // Days beyond the month's end are clamped, so day 31 in a 30-day month becomes the 30th.
        QDate d(month.year(), month.month(), std::min(day, month.daysInMonth()));
        if (d.dayOfWeek() == Qt::Sunday)
            d = d.addDays(d.day() < month.daysInMonth() ? 1 : -1);
        if (d >= c_.first && d < o_.today)
            events_.push({{d, minute}, seq_++, step, entry});
    };
    // The fifth argument picks which bill is booked, 0 to 4. The fifth bill falls on a random day.
    at(3, 11 * 60, Step::Bill, 0);
    at(8, 12 * 60, Step::Bill, 1);
    at(12, 15 * 60, Step::Bill, 2);
    at(20, 16 * 60, Step::Bill, 3);
    at(money_.between(1, 26), 17 * 60, Step::Bill, 4);
    at(15, 13 * 60, Step::Advances, 0);
    // Walk-in customers buy a few articles over the counter; more in a busier shop.
    const int sales = sales_.between(2, 3 + int(ordersPerMonth_ / 12));
    for (int i = 0; i < sales; ++i)
        at(sales_.between(1, 28), 9 * 60 + sales_.below(9 * 60), Step::CounterSale, 0);
    // Package sales start from zero, so many months have none until the shop reaches 40 orders a
    // month.
    for (int i = sales_.between(0, 1 + int(ordersPerMonth_ / 40)); i > 0; --i)
        at(sales_.between(1, 28), 10 * 60 + sales_.below(7 * 60), Step::PackageSale, 0);
    if (sales_.chance(0.4))
        at(sales_.between(1, 28), 16 * 60 + sales_.below(90), Step::SaleReturn, 0);
    for (int i = sales_.between(1, 2 + int(ordersPerMonth_ / 30)); i > 0; --i)
        at(sales_.between(1, 28), 9 * 60 + sales_.below(8 * 60), Step::ShortServices, 0);
    at(20, 15 * 60, Step::Warranties, 0);
    // Now and then a firm signs a subscription.
    if (contracts_.chance(0.1))
        at(contracts_.between(1, 27), 11 * 60 + contracts_.below(300), Step::ContractSign, 3);
    // One chance per kIncome entry. The array has three values, so kIncome cannot grow beyond
    // three without a matching value here.
    const double chances[] = {0.35, 0.15, 0.25};
    for (size_t i = 0; i < std::size(kIncome); ++i)
        if (money_.chance(chances[i]))
            at(money_.between(1, 27), 14 * 60 + money_.below(180), Step::Income, qint64(i));
}

void OrderFlow::counterSale(const Moment &at)
{
    // As the clerk sells in the sale window: the article chosen from the list,
    // the panel's list price and quantity recorded as they stand.
    const int k = sales_.skewed(int(c_.parts.size()));
    const Part &part = c_.parts[size_t(k)];
    const int count = part.serial ? 1 : sales_.between(1, 3);
    if (stock_[size_t(k)] < count)
        deliver(part.supplier, {{k, count + sales_.between(2, 8)}}, at);
    const std::optional<sales::SaleArticle> article = sales::loadSaleArticle(db_, part.id);
    if (!article || !(article->salePrice > 0))
        return; // not priced for sale: the clerk cannot sell it
    // std::max keeps the recording clerk's id at least 1.
    session_.clerkId = std::max(1, clerkAt(at.day, false, &sales_));
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    sales::CounterSaleEntry entry;
    entry.partId = part.id;
    entry.price = moneyText(article->salePrice);
    entry.amount = QString::number(count);
    entry.currency = article->opVal;
    if (part.serial) // the first piece in the chooser
        entry.serial = stock::SerialStock(db_).serialsOf(part.id).value(0);
    const sales::CounterSaleOutcome sold = sales::CounterSale(session_).record(entry, at.day, at.time());
    if (sold.result != sales::CounterSaleOutcome::Recorded)
        throw DbError(QStringLiteral("Демонстрационната база данни: продажбата не е записана"));
    // The local stock is lowered only after the sale is recorded.
    stock_[size_t(k)] -= count;
}

void OrderFlow::packageSale(const Moment &at)
{
    // As the clerk works in the package window: the firm chosen, each article's
    // line at the list price less the firm's reduction and the article's
    // discount, then the package closed.
    const Client &firm = c_.firms[size_t(sales_.below(int(c_.firms.size())))];
    const std::optional<qint64> idClient = sales::clientFirmId(db_, firm.name);
    // A catalogue firm that is not in the firms table gets no package this time.
    if (!idClient)
        return;
    const double reduction =
        db_.scalar(QStringLiteral("select Reduction from firms where ID = ?"), {*idClient}).toDouble();
    session_.clerkId = std::max(1, clerkAt(at.day, false, &sales_));
    // The same workstation name ties every reserved line to the package that closePackage ends.
    const QString pc = QStringLiteral("DEMO-PC");
    const int lines = sales_.between(1, 3);
    for (int i = 0; i < lines; ++i) {
        const int k = sales_.skewed(int(c_.parts.size()));
        const Part &part = c_.parts[size_t(k)];
        // Parts kept by serial number never go into packages, so fewer lines than drawn may be
        // reserved.
        if (part.serial)
            continue;
        const int count = sales_.between(1, 4);
        if (stock_[size_t(k)] < count)
            deliver(part.supplier, {{k, count + sales_.between(2, 8)}}, at);
        const std::optional<sales::SaleArticle> article = sales::loadSaleArticle(db_, part.id);
        if (!article || !(article->salePrice > 0))
            continue;
        const double discount = sales::articleSaleDiscount(db_, part.id);
        sales::PackageLine line;
        line.idPart = part.id;
        line.amount = count;
        line.currency = article->opVal;
        // The line price is built from the list price, the firm's reduction and the article's
        // discount by packagePrice.
        line.price = sales::packagePrice(article->salePrice, reduction, discount);
        const sales::ReserveResult r = sales::reserveLine(session_, pc, *idClient, line);
        // A part already in the package is skipped, and stock_ is left unchanged, since nothing
        // new was reserved.
        if (r.refusal == sales::LineRefusal::AlreadyInPackage)
            continue;
        if (!r.reserved())
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + r.message);
        stock_[size_t(k)] -= count;
    }
    sales::SaleDay day;
    day.day = at.day;
    day.multiCurrency = finance::multiCurrency(&prefs_);
    sales::closePackage(session_, pc, *idClient, firm.name, sales_.chance(0.4), day, session_.clerkId,
                        at.at());
}

void OrderFlow::saleReturn(const Moment &at)
{
    // One piece of the latest counter sale of the last three weeks, paid back out of the till.
    const QVariantList sold = db_.firstRow(
        QStringLiteral(
            "select s.id, s.idPart, s.idClient, s.Price, s.idVal from sprSales s where s.Data >= ? "
            "and s.Data <= ? and s.amnt > 0 and s.RazpNo is null order by s.Data desc, s.id desc"),
        {at.day.addDays(-21), at.day});
    if (sold.isEmpty())
        return;
    const qint64 idPart = sold.value(1).toLongLong();
    const auto part =
        std::find_if(c_.parts.begin(), c_.parts.end(), [&](const Part &p) { return p.id == idPart; });
    // Sales of parts outside the catalogue are not returned, because stock_ could not be updated
    // for them.
    if (part == c_.parts.end())
        return;
    // A sale with no currency recorded is taken as leva.
    const int soldIn = sold.value(4).isNull() ? int(CurLeva) : sold.value(4).toInt();
    // Only leva and euro sales are covered, with the price converted into the day's own currency.
    if (soldIn == CurLeva ||
        soldIn == CurEur) // a leva sale taken back after the changeover is refunded in euro
        cover(finance::convertFixed(sold.value(3).toDouble(), Currency(soldIn), own(at.day)), at);
    session_.clerkId = manager();
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    sales::SaleReturnEntry entry;
    entry.saleId = sold.value(0).toLongLong();
    entry.count = 1;
    entry.refundTo = sales::RefundTo::Till;
    if (sales::returnSale(session_, entry, at.at()).result != sales::ReturnResult::Returned)
        throw DbError(QStringLiteral("Демонстрационната база данни: продажбата не е върната"));
    // The part's index in the catalogue is its distance from the start of the list.
    ++stock_[size_t(part - c_.parts.begin())];
}

void OrderFlow::shortServices(const Moment &at)
{
    // As the clerk works in the batch window: jobs picked from the price list,
    // each by a technician of the shop who works there still.
    std::vector<stock::Technician> technicians;
    for (const stock::Technician &t : stock::loadTechnicians(db_)) {
        const auto c =
            std::find_if(c_.clerks.begin(), c_.clerks.end(), [&](const Clerk &k) { return k.id == t.id; });
        // A technician counts only when listed among the catalogue clerks and already hired by
        // this day.
        if (c != c_.clerks.end() && c->from <= at.day)
            technicians.push_back(t);
    }
    const QList<services::ShortService> list = services::loadShortServices(db_);
    if (technicians.empty() || list.isEmpty())
        return;
    QList<services::BatchJob> jobs;
    // One to three jobs are recorded. A technician or a service may appear more than once.
    for (int i = sales_.between(1, 3); i > 0; --i) {
        const stock::Technician &t = technicians[size_t(sales_.below(int(technicians.size())))];
        const services::ShortService &s = list[sales_.below(int(list.size()))];
        jobs.append({t.id, t.name, s.service, s.pr1, s.pr2});
    }
    if (services::recordBatch(session_, std::max(1, clerkAt(at.day, false, &sales_)), jobs, at.at()).result !=
        services::BatchResult::Recorded)
        throw DbError(QStringLiteral("Демонстрационната база данни: услугите не са записани"));
}

void OrderFlow::settleWarranties(const Moment &at)
{
    std::vector<qint64> open;
    {
        QSqlQuery q =
            db_.exec(QStringLiteral("select w.id from otchet_warranties w join porychka p on p.idPor = "
                                    "w.idPor where w.ready = ? and p.readyDate <= ? order by w.id"),
                     {false, at.day.addDays(-30)});
        while (q.next())
            open.push_back(q.value(0).toLongLong());
    }
    session_.clerkId = manager();
    for (qint64 id : open) {
        const std::optional<services::WarrantyClaim> claim = services::loadClaim(db_, id);
        if (!claim)
            continue;
        // Most claims are accepted as they are; now and then the giver pays less labour.
        services::Accepted accepted{claim->parts, claim->labour, claim->transport};
        // A quarter of the claims have their labour cut to 80%, so 50 becomes 40.
        if (sales_.chance(0.25))
            accepted.labour = Money::rounded(claim->labour * 0.8);
        if (services::settleClaim(session_, session_.clerkId, id, accepted, at.at()).result !=
            services::SettleResult::Settled)
            throw DbError(QStringLiteral("Демонстрационната база данни: гаранцията не е отчетена"));
    }
}

double OrderFlow::amountOf(const Booked &b)
{
    // The usual amount grows with volume, is rounded to tens and is held between least and full.
    // For example, 80 orders with full 500 give round(10) * 10 = 100.
    const double usual = std::clamp(std::round(ordersPerMonth_ * b.full / 4000) * 10, b.least, b.full);
    // The factor lies within 1 ± spread. With spread 0.1 and unit 0.75, the 100 above becomes 105.
    return Money::rounded(usual * (1 + b.spread * (2 * money_.unit() - 1)));
}

void OrderFlow::book(finance::BookingKind kind, const Booked &b, const Moment &at)
{
    // As the clerk works in the income or the expenses window: the category
    // typed the first time, then chosen from the list.
    const QString name = u8(b.category);
    // Categories are created on first use and then found in categories_ by name, so each is saved
    // once.
    auto found = categories_.find(name);
    if (found == categories_.end()) {
        qint64 id = 0;
        // saveCategory fills id, and the iterator kept from the insert is then used for booking.
        if (finance::saveCategory(session_, kind, id, name) != finance::CategorySave::Saved)
            throw DbError(QStringLiteral("Демонстрационната база данни: категорията не е записана"));
        found = categories_.insert(name, id);
    }
    const double amount = inOwn(amountOf(b), at.day);
    // Only expenses leave the till, so only they need cover first.
    if (kind == finance::BookingKind::Expense)
        cover(amount, at);
    session_.clerkId = manager();
    if (finance::book(session_, kind, *found, moneyText(amount), u8(b.notes), at.at()) !=
        finance::BookingResult::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + name +
                      QStringLiteral(" не е записан"));
}

void OrderFlow::advances(const Moment &at)
{
    // Mid-month some technicians ask for part of their pay in advance.
    session_.clerkId = manager();
    for (const Clerk &c : c_.clerks) {
        // Technicians hired and not yet gone on that day are eligible, and about three in ten ask.
        if (!c.technician || at.day < c.from || c.to < at.day || !money_.chance(0.3))
            continue;
        // The advance is 20% to 40% of the month's pay, rounded to tens. For example, pay 1200
        // with unit 0.5 gives 360.
        const double amount = std::round(inOwn(c.pay, at.day) * (0.2 + 0.2 * money_.unit()) / 10) * 10;
        if (amount < 10)
            continue;
        // The advance is paid from the till, so the till is covered first.
        cover(amount, at);
        if (const auto refusal = staff::addItem(session_, c.id, staff::ItemKind::Advance,
                                                QString::number(amount), {}, at.at()))
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
    }
}

void OrderFlow::staffItems(const Moment &at)
{
    // A Christmas bonus for the technicians at work; now and then a deduction for a part spoiled.
    for (const Clerk &c : c_.clerks) {
        if (!c.technician || at.day < c.from || c.to < at.day)
            continue;
        std::optional<QString> refusal;
        // December bonus: 30% of pay rounded to tens, at least 10. A pay of 1200 gives 360.
        if (at.day.month() == 12)
            refusal = staff::addItem(
                session_, c.id, staff::ItemKind::Bonus,
                QString::number(std::max(10.0, std::round(inOwn(c.pay, at.day) * 0.3 / 10) * 10)),
                u8("Коледен бонус"), at.at());
        // A deduction is drawn only when the bonus was not refused. It is 10% of pay, at least 5.
        if (!refusal && money_.chance(0.03))
            refusal = staff::addItem(session_, c.id, staff::ItemKind::Deduction,
                                     QString::number(std::max(5.0, std::round(inOwn(c.pay, at.day) * 0.1))),
                                     u8("Удръжка за повредена част"), at.at());
        if (refusal)
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
    }
}

void OrderFlow::salaries(const Moment &at)
{
    // Last month's salary of everyone who worked in it, by the end of this month.
    const QDate month = QDate(at.day.year(), at.day.month(), 1).addMonths(-1);
    const QDate monthLast = month.addMonths(1).addDays(-1);
    // Months before the staff module's first use are never paid.
    if (staff::YearMonth{month.year(), month.month()} < staff::firstUseMonth(session_))
        return;
    for (const Clerk &c : c_.clerks) {
        // Anyone whose employment overlaps the month at all is paid for it.
        if (c.from > monthLast || c.to < month)
            continue;
        const double net = staff::salaryFigures(db_, c.id, month.month(), month.year()).net();
        // The net salary is paid from the till, so it is covered before paySalary.
        cover(net, at);
        session_.clerkId = manager();
        if (const auto refusal = staff::paySalary(session_, c.id, month.month(), month.year(), at.at()))
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
    }
}

void OrderFlow::signContract(const Moment &at, int variant)
{
    const QList<QVariantList> firms = db_.rows(QStringLiteral("select ID from firms order by ID"));
    if (firms.isEmpty())
        return;
    contracts::ContractTerms t;
    // The next contract number is one above the highest, or 1 when there are none.
    const int number =
        db_.scalar(QStringLiteral("select coalesce(max(DogNo), 0) from contracts")).toInt() + 1;
    t.number = QString::number(number);
    t.clientId = firms[contracts_.below(int(firms.size()))][0].toInt();
    t.begin = at.day;
    // The fee is 30 to 150 in steps of 5, taken through inOwn.
    t.fee = moneyText(inOwn(contracts_.between(6, 30) * 5.0, at.day));
    static const char *const kDevices[] = {"Касови апарати – 2 бр.", "Компютри и принтери в офиса",
                                           "Фискален принтер и POS терминал", "Климатици – 4 бр.",
                                           "Мрежово оборудване и сървър"};
    t.devices = u8(kDevices[contracts_.below(int(std::size(kDevices)))]);
    contracts::Schedule &s = t.schedule;
    s.payDay = contracts_.chance(0.2) ? 31 : contracts_.between(1, 28);
    s.kind = contracts::VisitKind::Monthly;
    s.day1 = contracts_.between(1, 15);
    QDate cancelOn;
    // Variant 0 runs six months. Variant 1 has weekly visits on days 1 and 4 and is cancelled
    // after four months. Variant 2 has two visits a month until the end of next year. Otherwise
    // the contract runs 3 to 14 months, and a quarter are cancelled early.
    switch (variant) {
    case 0: t.end = at.day.addMonths(6); break;
    case 1:
        s.kind = contracts::VisitKind::Weekly;
        s.weekdays = {1, 4};
        t.end = at.day.addMonths(12);
        cancelOn = at.day.addMonths(4);
        break;
    case 2:
        // day1 is at most 15, so day2 is at most 29.
        s.day2 = s.day1 + 14;
        t.end = QDate(o_.today.year() + 1, 12, 31);
        break;
    default: {
        const int months = contracts_.between(3, 14);
        t.end = at.day.addMonths(months);
        if (contracts_.chance(0.25))
            cancelOn = at.day.addMonths(contracts_.between(1, months - 1)).addDays(contracts_.between(0, 20));
        break;
    }
    }
    session_.clerkId = manager();
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    if (!contracts::createContract(session_, t, at.day).saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: договорът не е записан"));

    // Sundays move to Monday. Days on or after today are dropped, and so are visits after a
    // cancellation day.
    auto later = [&](QDate day, int minute, Step step, qint64 entry) {
        if (day.dayOfWeek() == Qt::Sunday)
            day = day.addDays(1);
        if (day < o_.today && (!cancelOn.isValid() || step != Step::ContractVisit || day <= cancelOn))
            events_.push({{day, minute}, seq_++, step, entry});
    };
    // The visits that createContract stored are read back, and each gets its own event.
    for (const QVariantList &v :
         db_.rows(QStringLiteral("select id, DateVisit from homevisit where idContract = ?"), {number}))
        later(v[1].toDate(), 9 * 60 + contracts_.below(8 * 60), Step::ContractVisit, v[0].toLongLong());
    for (const QVariantList &p :
         db_.rows(QStringLiteral("select data from paycontracts where DogNo = ?"), {number}))
        later(p[0].toDate().addDays(contracts_.between(0, 5)), 9 * 60 + contracts_.below(8 * 60),
              Step::ContractPay, number);
    // A cancellation day falling on or after the end is not queued.
    if (cancelOn.isValid() && cancelOn < t.end)
        later(cancelOn, 18 * 60, Step::ContractCancel, number);
}

void OrderFlow::contractVisit(qint64 visitId, const Moment &at)
{
    // Gone with a cancellation, or made already.
    const QVariantList v =
        db_.firstRow(QStringLiteral("select visited from homevisit where id = ?"), {visitId});
    if (v.isEmpty() || v[0].toBool())
        return;
    // A technician at work that day who is still with the shop (the visit dialog lists the active ones).
    std::vector<int> candidates;
    for (const Clerk &c : c_.clerks)
        if (c.technician && c.from <= at.day && at.day <= c.to && o_.today <= c.to)
            candidates.push_back(c.id);
    // With no one eligible, clerk 1 records the visit.
    const int who = candidates.empty() ? 1 : candidates[size_t(contracts_.below(int(candidates.size())))];
    static const char *const kNotes[] = {"Профилактика", "Почистване и проверка",
                                         "Смяна на ролка и настройка", "Обновяване на софтуера",
                                         "Без забележки"};
    session_.clerkId = who;
    contracts::recordVisit(session_, visitId, who, u8(kNotes[contracts_.below(int(std::size(kNotes)))]),
                           at.day);
}

void OrderFlow::contractPay(int number, const Moment &at)
{
    // Only what is due by now; an instalment deleted by a cancellation is not paid.
    const QVariant due = db_.scalar(
        QStringLiteral("select min(data) from paycontracts where DogNo = ? and payed = ?"), {number, false});
    // A null result means no unpaid instalment is left. A later due date means this one waits.
    if (due.isNull() || due.toDate() > at.day)
        return;
    session_.clerkId = std::max(1, clerkAt(at.day, false, &contracts_));
    contracts::payNextInstalment(session_, number, at.at());
}

} // namespace morlenta::maintenance::demo::flow
