// The demo shop's years of repair orders, made the way its clerks make them.
// Each order's life is drawn at intake (what comes in, what happens to it and
// when); the steps then run day by day, in the order of their moments,
// through the program's own logic: the intake, sending out, waiting for
// parts, the deliveries that bring the stock, the parts issue with its stock
// and movements, the work lines, the completion and the payment with all
// their postings, the shop's bills and other income, the technicians'
// advances, bonuses and salaries, and the till handed over at the end of each
// month. So the demo can never post otherwise than the program does.
// Everything joins the one transaction of the fill.

#include "maintenance/demo_flow.h"

namespace morlenta::maintenance::demo {

namespace flow {

const Model &OrderFlow::pickModel()
{
    const double x = r_.unit() * c_.modelWeights.back();
    const auto it = std::lower_bound(c_.modelWeights.begin(), c_.modelWeights.end(), x);
    return c_
        .models[size_t(std::min<std::ptrdiff_t>(it - c_.modelWeights.begin(), std::ssize(c_.models) - 1))];
}

Client OrderFlow::client()
{
    // Firms bring a share of the devices; some private clients come back.
    if (r_.chance(0.16))
        return c_.firms[size_t(r_.skewed(int(c_.firms.size()), 1.5))];
    if (!regulars_.empty() && r_.chance(0.12))
        return regulars_[size_t(r_.below(int(regulars_.size())))];
    Client c{texts_.person(r_).name, texts_.address(r_), texts_.phones(r_)};
    if (regulars_.size() < 5000)
        regulars_.push_back(c);
    else
        regulars_[size_t(r_.below(5000))] = c;
    return c;
}

int OrderFlow::clerkAt(const QDate &day, bool technician, Random *random)
{
    int candidates[std::size(kClerks)];
    int n = 0;
    for (const Clerk &c : c_.clerks)
        if (c.technician == technician && c.from <= day && day <= c.to)
            candidates[n++] = c.id;
    return n == 0 ? 0 : candidates[(random ? *random : r_).below(n)];
}

const Clerk &OrderFlow::clerk(int id) const
{
    const auto it =
        std::find_if(c_.clerks.begin(), c_.clerks.end(), [&](const Clerk &k) { return k.id == id; });
    if (it == c_.clerks.end())
        throw DbError(QStringLiteral("Демонстрационната база данни: няма служител %1").arg(id));
    return *it;
}

void OrderFlow::schedule(const Moment &at, Step step, OrderPlan &plan)
{
    events_.push({at, seq_++, step, plan.id});
    ++plan.steps;
}

void OrderFlow::drawOrder(qint64 id, const Moment &at)
{
    OrderPlan &p = plans_[id];
    p.id = id;
    const QDate por = at.day;
    const qint64 age = por.daysTo(o_.today);

    const Model &m = pickModel();
    const bool cash = orders::isCashRegister(m.art);
    p.kind = QString::fromLatin1(kOrderRepair);
    if (m.group == 5) {
        const int k = r_.below(100);
        p.kind = QString::fromLatin1(k < 40 ? kOrderMounting : k < 65 ? kOrderMaintenance : kOrderRepair);
    }
    const bool repair = p.kind == QLatin1String(kOrderRepair);
    const bool visit = !repair || (!cash && r_.chance(0.03));
    const Client c = client();

    // Warranty: the shop's own now and then, a warranty giver's for what they cover.
    int warranty = WarrPaid;
    const Contragent *giver = nullptr;
    const int w = r_.below(100);
    if (repair && w < 13)
        warranty = WarrOwn;
    else if (repair && m.warranty && w < 28) {
        warranty = WarrGiver;
        giver = &c_.warrantors[size_t(r_.below(int(c_.warrantors.size())))];
    }
    const int priority = cash ? 0 : (r_.chance(0.85) ? 0 : r_.chance(0.66) ? 1 : 2);
    const QDate end = visit ? por.addDays(r_.between(1, 5)) : por.addDays(cash ? 1 : 2 - priority);

    // Progress of the order: the older, the likelier it is finished and handed over.
    const double openChance = age <= 2 ? 0.85 : age <= 7 ? 0.55 : age <= 21 ? 0.25 : age <= 60 ? 0.06 : 0.002;
    const bool ready = !r_.chance(openChance);
    int state = StateRegistered;
    const bool sentOut = !ready && repair && !visit && r_.chance(0.1);
    if (!ready)
        state = sentOut ? StateExternal : (r_.chance(0.18) ? StateWaitingParts : StateRegistered);
    else {
        const int s = r_.below(100);
        state = s < 70   ? StateRepaired
                : s < 82 ? StateRepairedReplaced
                : s < 92 ? StateRefused
                         : StateIrreparable;
    }
    const bool wasOut = ready && repair && !visit && r_.chance(0.04);
    QDate readyDate, payDate;
    if (ready) {
        const qint64 span = std::min<qint64>(age, wasOut ? 20 : 12);
        readyDate = visit ? std::min(end, o_.today)
                          : por.addDays(r_.between(wasOut ? int(std::min<qint64>(span, 3)) : 0, int(span)));
    }
    const double unpaidChance = age <= 10 ? 0.45 : age <= 40 ? 0.15 : 0.005;
    const bool payed = ready && !r_.chance(unpaidChance);
    if (payed)
        payDate = readyDate.addDays(r_.between(0, int(std::min<qint64>(readyDate.daysTo(o_.today), 10))));

    // A field job is always given its technician, as its window asks for one.
    const int technician = state == StateRegistered && repair && r_.chance(0.2) ? 0 : clerkAt(por, true);
    p.receiver = clerkAt(por, false);
    const bool repaired = state == StateRepaired || state == StateRepairedReplaced;
    p.repairedOutside = wasOut && repaired;
    if (ready) {
        p.stateIndex = orders::stateIndexOf(state);
        // The order's technician, or whoever works here that day when he left meanwhile.
        if (!p.repairedOutside)
            p.technician =
                technician != 0 && clerk(technician).to >= readyDate ? technician : clerkAt(readyDate, true);
    }
    if (payed)
        p.cashier = clerkAt(payDate, false);

    // Work and parts of a repair done here.
    if (repaired && !p.repairedOutside) {
        const std::vector<int> &ops = c_.groupOperations[size_t(m.group)];
        const int jobs = repair ? 1 + (r_.chance(0.3) ? 1 : 0) : 1;
        for (int j = 0; j < jobs; ++j)
            p.jobs[j] = p.kind == QLatin1String(kOrderMounting)      ? ops[size_t(r_.below(2))]
                        : p.kind == QLatin1String(kOrderMaintenance) ? ops[2]
                                                                     : ops[size_t(r_.below(int(ops.size())))];
        const int lines =
            state == StateRepairedReplaced ? 1 + (r_.chance(0.25) ? 1 : 0) : (r_.chance(0.4) ? 1 : 0);
        for (int l = 0; l < lines && !m.parts.empty(); ++l)
            p.parts[l] = m.parts[size_t(r_.below(int(m.parts.size())))];
        if (lines > 0 && r_.chance(0.03))
            p.wrongPart = m.parts[size_t(r_.below(int(m.parts.size())))];
    } else if (state == StateRefused || state == StateIrreparable) {
        p.fee = r_.chance(0.5) ? 10.0 : 15.0; // the diagnostics
    } else if (state == StateRegistered && technician != 0 && !m.parts.empty() && r_.chance(0.3)) {
        p.openPart = m.parts[size_t(r_.below(int(m.parts.size())))];
    }
    p.transport = visit ? (r_.chance(0.5) ? 15.0 : 20.0) : 0.0;
    if (ready && warranty == WarrPaid) {
        const int t = r_.below(100);
        p.typedTotal = t < 8 ? 1 : t < 10 ? 2 : 0;
    }
    p.onAccount = c.firm && r_.chance(0.6);
    if (sentOut || wasOut) {
        p.service = warranty == WarrGiver ? giver : &c_.services[size_t(r_.below(int(c_.services.size())))];
        p.outsidePrice = p.repairedOutside && warranty != WarrGiver ? double(r_.between(20, 80)) : 0.0;
    }

    orders::IntakeInput &in = p.intake;
    in.number = id;
    in.clientName = c.name;
    in.clientAddress = c.address;
    in.clientPhones = c.phones;
    in.article = m.art;
    in.brand = m.brand;
    in.model = m.model;
    in.partOfDay = texts_.timeOfDay(r_);
    in.serial = m.group == 0 && m.art == QLatin1String("GSM") ? texts_.imei(r_)
                                                              : texts_.serial(r_, m.brand.left(2).toUpper());
    if (cash) {
        static const QHash<QString, QString> prefixes = {{QStringLiteral("Datecs"), QStringLiteral("DT")},
                                                         {QStringLiteral("Daisy"), QStringLiteral("DY")},
                                                         {QStringLiteral("Tremol"), QStringLiteral("ZK")},
                                                         {QStringLiteral("Eltrade"), QStringLiteral("ED")}};
        in.fiscalEnabled = true;
        in.fiscal =
            prefixes.value(m.brand, QStringLiteral("FM")) + QString::number(r_.between(100000, 999999));
        in.taxAdmin = texts_.taxOffices[r_.below(int(texts_.taxOffices.size()))];
    }
    in.defect = u8(kDefects[m.group][r_.below(6)]);
    if (p.kind == QLatin1String(kOrderMounting))
        in.defect = u8("Монтаж на климатик");
    else if (p.kind == QLatin1String(kOrderMaintenance))
        in.defect = u8("Профилактика на климатик");
    else if (r_.chance(0.2))
        in.defect += QStringLiteral("; ") + u8(kDefects[m.group][r_.below(6)]).toLower();
    in.accessories = u8(kAccessories[r_.below(int(std::size(kAccessories)))]);
    in.clerkId = technician;
    in.warrantyBasis = warranty;
    in.warrantor = giver ? giver->name : QString();
    in.priority = priority;
    in.returnDate = end;
    in.place = visit ? 1 : 0;

    // The steps, each after the one before.
    Moment last = at;
    schedule(at, Step::Intake, p);
    const QDate next = std::min(por.addDays(1), o_.today);
    // A cash register still in the shop the next morning gets its protocol
    // extended before it runs out; every other one of them, as shops do.
    if (cash && por < o_.today && (!payed || payDate > por) && id % 2 == 0)
        schedule(after(at, por.addDays(1), 8 * 60 + 30), Step::ExtendProtocol, p);
    if (sentOut || wasOut) {
        last = after(last, next, 10 * 60 + r_.below(120));
        schedule(last, Step::Dispatch, p);
    }
    if (state == StateWaitingParts) {
        last = after(last, next, 9 * 60 + r_.below(8 * 60));
        schedule(last, Step::WaitParts, p);
    }
    if (p.openPart >= 0) {
        last = after(last, next, 9 * 60 + r_.below(8 * 60));
        schedule(last, Step::OpenIssue, p);
    }
    if (wasOut) {
        last = after(last, readyDate, 9 * 60 + r_.below(60));
        schedule(last, Step::Return, p);
    }
    if (ready) {
        last = after(last, readyDate, 10 * 60 + r_.below(8 * 60));
        schedule(last, Step::Complete, p);
    }
    if (payed) {
        last = after(last, payDate, 9 * 60 + r_.below(9 * 60));
        schedule(last, Step::Pay, p);
    }
}

bool OrderFlow::run(const DemoProgress &progress)
{
    const QDate first = c_.first;
    const qint64 days = first.daysTo(o_.today);
    const int total = o_.orders;

    // The shop's settings as the program leaves them at its first start.
    prefs_.loadAtStart(first);
    rule_ = orders::payRule(prefs_);

    // The first morning: each supplier delivers the shop's first stock.
    std::map<int, std::vector<std::pair<int, int>>> opening;
    for (size_t k = 0; k < c_.parts.size(); ++k)
        if (c_.parts[k].opening > 0)
            opening[c_.parts[k].supplier].push_back({int(k), c_.parts[k].opening});
    for (const auto &[supplier, parts] : opening)
        deliver(supplier, parts, {first, 8 * 60});

    // The till is handed over after the last working day of every month.
    OrderPlan none;
    for (QDate month(first.year(), first.month(), 1); month <= o_.today; month = month.addMonths(1)) {
        QDate last = month.addMonths(1).addDays(-1);
        if (last.dayOfWeek() == Qt::Sunday)
            last = last.addDays(-1);
        if (last >= first && last < o_.today)
            schedule({last, 19 * 60}, Step::HandOver, none);
        scheduleMonth(month);
    }

    // Contracts in every state: one that has run out, one cancelled, one still running.
    auto sign = [&](QDate day, int variant) {
        if (day.dayOfWeek() == Qt::Sunday)
            day = day.addDays(1);
        if (day >= first && day < o_.today)
            events_.push({{day, 10 * 60 + 30}, seq_++, Step::ContractSign, variant});
    };
    sign(first.addDays(20), 0);
    sign(first.addDays(days / 2), 1);
    sign(o_.today.addDays(-80), 2);

    for (int i = 0; i < total; ++i) {
        if (progress && i % 1000 == 0 && !progress(i, total))
            return false;
        // Orders come in evenly through the working hours; Sunday's wait for Monday morning.
        const double position = double(i) * double(days) / double(std::max(total, 1));
        const double share = position - std::floor(position);
        Moment at{first.addDays(qint64(position)), 9 * 60 + int(share * 9 * 60)};
        if (at.day.dayOfWeek() == Qt::Sunday && at.day < o_.today)
            at = {at.day.addDays(1), 8 * 60 + 30 + int(share * 30)};
        runBefore(at.day);
        changeOverWhenDue(at.day);
        drawOrder(i + 1, at);
    }
    runBefore(o_.today.addDays(1));
    changeOverWhenDue(o_.today);
    return true;
}

void OrderFlow::runBefore(const QDate &day)
{
    while (!events_.empty() && events_.top().at.day < day) {
        const Event e = events_.top();
        events_.pop();
        changeOverWhenDue(e.at.day);
        execute(e);
    }
}

void OrderFlow::changeOverWhenDue(const QDate &day)
{
    if (euro_ || day < kEuroDay || c_.first >= kEuroDay)
        return;
    // The administrator changes over on the first morning, before anything of that day is written.
    const ChangeoverOutcome done = changeOverDemo(db_, kEuroDay, QDateTime(kEuroDay, QTime(7, 30)));
    if (!done.ok)
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + done.message);
    euro_ = true;
    // The till's whole leva balance is now one euro row after the last hand-over.
    tillLeft_ = 0;
}

void OrderFlow::execute(const Event &e)
{
    switch (e.step) {
    case Step::HandOver: return monthEnd(e.at);
    case Step::Bill: return book(finance::BookingKind::Expense, kBills[e.order], e.at);
    case Step::Income: return book(finance::BookingKind::Income, kIncome[e.order], e.at);
    case Step::Advances: return advances(e.at);
    case Step::CounterSale: return counterSale(e.at);
    case Step::PackageSale: return packageSale(e.at);
    case Step::SaleReturn: return saleReturn(e.at);
    case Step::ShortServices: return shortServices(e.at);
    case Step::Warranties: return settleWarranties(e.at);
    case Step::ContractSign: return signContract(e.at, int(e.order));
    case Step::ContractVisit: return contractVisit(e.order, e.at);
    case Step::ContractPay: return contractPay(int(e.order), e.at);
    case Step::ContractCancel:
        session_.clerkId = manager();
        if (!contracts::cancelContract(session_, int(e.order), e.at.day))
            throw DbError(QStringLiteral("Демонстрационната база данни: договорът не е анулиран"));
        return;
    default: break;
    }
    const auto it = plans_.find(e.order);
    OrderPlan &p = it->second;
    switch (e.step) {
    case Step::Intake: takeIn(p, e.at); break;
    case Step::Dispatch: sendOut(p, e.at); break;
    case Step::WaitParts:
        orders::markWaitingForParts(session_, p.id, clerk(p.receiver).name, e.at.day);
        break;
    case Step::OpenIssue: issueOpen(p, e.at); break;
    case Step::Return: comeBack(p, e.at); break;
    case Step::ExtendProtocol: extendProtocol(p); break;
    case Step::Complete: complete(p, e.at); break;
    case Step::Pay: pay(p, e.at); break;
    case Step::HandOver:
    case Step::Bill:
    case Step::Income:
    case Step::Advances:
    case Step::CounterSale:
    case Step::PackageSale:
    case Step::SaleReturn:
    case Step::ShortServices:
    case Step::Warranties: break;
    case Step::ContractSign:
    case Step::ContractVisit:
    case Step::ContractPay:
    case Step::ContractCancel: break;
    }
    if (--p.steps == 0)
        plans_.erase(it);
}

void OrderFlow::takeIn(OrderPlan &p, const Moment &at)
{
    if (p.kind != QLatin1String(kOrderRepair))
        return takeInField(p, at);
    orders::IntakeInput in = p.intake;
    if (const auto problem = orders::checkIntake(in))
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + problem->message);
    const orders::IntakeResult saved = intake_.save(session_, in, 1, at.day, at.time());
    if (saved.number != p.id)
        throw DbError(QStringLiteral("Демонстрационната база данни: поръчка %1 получи номер %2")
                          .arg(p.id)
                          .arg(saved.number));
}

void OrderFlow::takeInField(OrderPlan &p, const Moment &at)
{
    orders::IntakeInput &o = p.intake;
    clima::ClimaInput in;
    in.number = p.id;
    in.clerkId = o.clerkId;
    in.jobDay = o.returnDate;
    in.partOfDay = o.partOfDay;
    if (p.kind == QLatin1String(kOrderMaintenance)) {
        // The earliest maintenance visit not yet taken that is due by a few weeks from now.
        const QVariant due = db_.scalar(
            QStringLiteral(
                "select id from homevisit where idContract = 0 and (field1 is null or field1 = '') and "
                "(visited = ? or visited is null) and field2 is not null and DateVisit <= ? "
                "order by DateVisit, id"),
            {false, at.day.addDays(21)});
        const std::optional<clima::Visit> visit =
            due.isNull() ? std::optional<clima::Visit>{} : clima::loadVisit(db_, due.toLongLong());
        const auto paper = visit ? clima::workPaper(db_, *visit) : clima::WorkPaper{};
        if (paper.action == clima::WorkPaper::MaintenanceOrder) {
            in.kind = clima::ClimaKind::Maintenance;
            in.visitId = visit->id;
            in.jobDay = visit->date;
            o.clientName = visit->clientName;
            o.clientAddress = visit->clientAddress;
            o.clientPhones = paper.device.phones;
            o.article = paper.device.article;
            o.brand = paper.device.brand;
            o.model = paper.device.model;
            o.serial = paper.device.serial;
        } else
            p.kind = QString::fromLatin1(kOrderMounting); // nothing due: a new mounting instead
    }
    if (p.kind == QLatin1String(kOrderMounting)) {
        // The mounting articles as the window offers them; every 6 or 12 months, two or three visits.
        const QStringList arts = clima::mountingArticles(db_);
        if (!arts.isEmpty())
            o.article = arts[int(p.id % arts.size())];
        in.maintenance =
            clima::maintenanceDays(in.jobDay, p.id % 3 == 0 ? 6 : 12).mid(0, p.id % 2 == 0 ? 3 : 2);
    }
    in.clientName = o.clientName;
    in.clientAddress = o.clientAddress;
    in.clientPhones = o.clientPhones;
    in.article = o.article;
    in.brand = o.brand;
    in.model = o.model;
    in.serial = o.serial;
    if (const auto problem = clima::checkClima(in))
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + problem->message);
    const clima::ClimaSaved saved = clima::saveClima(session_, in, at.day);
    if (saved.number != p.id)
        throw DbError(QStringLiteral("Демонстрационната база данни: поръчка %1 получи номер %2 %3")
                          .arg(p.id)
                          .arg(saved.number)
                          .arg(saved.refusal));
}

void OrderFlow::sendOut(const OrderPlan &p, const Moment &at)
{
    // As the register sends a device out.
    if (const auto refusal = orders::dispatchRefusal(db_, p.id))
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
    orders::releaseIdleTechnician(session_, p.id);
    orders::DispatchTarget target = orders::dispatchTarget(db_, p.intake.warrantyBasis, p.intake.warrantor);
    if (target.editable) {
        target.name = p.service->name;
        target.address = p.service->address;
    }
    if (const auto refusal = orders::recordDispatch(session_, p.id, target, at.day))
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
}

void OrderFlow::comeBack(const OrderPlan &p, const Moment &at)
{
    // As the register of outside services records the return and pays the
    // service at once: the order is registered for repair again.
    const qint64 row =
        db_.scalar(QStringLiteral("select id from externals where idPor = ? and back = ?"), {p.id, false})
            .toLongLong();
    const field::ReturnResult back =
        field::recordReturn(session_, row,
                            {p.repairedOutside, at.day,
                             p.repairedOutside ? inOwn(p.outsidePrice, at.day) : 0.0, int(own(at.day))});
    if (back != field::ReturnResult::Recorded)
        throw DbError(
            QStringLiteral("Демонстрационната база данни: връщането от външен сервиз не е записано"));
    if (!p.repairedOutside)
        return;
    const double price = inOwn(p.outsidePrice, at.day);
    cover(price, at);
    session_.clerkId = p.receiver;
    if (field::payExternal(session_, row, price, int(own(at.day)), at.at()) != field::PayResult::Paid)
        throw DbError(QStringLiteral("Демонстрационната база данни: външният сервиз не е платен"));
}

void OrderFlow::extendProtocol(const OrderPlan &p)
{
    const qint64 open =
        db_.scalar(QStringLiteral("select id from protokol_ka where idPor = ? and closed = ?"), {p.id, false})
            .toLongLong();
    if (field::extendProtocol(session_, open).result != field::Extension::Extended)
        throw DbError(QStringLiteral("Демонстрационната база данни: протоколът не е продължен"));
}

int OrderFlow::manager() const
{
    const auto it = std::find_if(c_.clerks.begin(), c_.clerks.end(),
                                 [](const Clerk &k) { return !k.technician && k.level == 1; });
    return it != c_.clerks.end() ? it->id : 1;
}

void OrderFlow::deliver(int supplier, const std::vector<std::pair<int, int>> &parts, const Moment &at)
{
    // As the delivery window assembles the lines and closes them.
    QList<stock::DeliveryLine> lines;
    for (const auto &[part, count] : parts) {
        stock::DeliveryLine line =
            stock::newDeliveryLine(db_, c_.parts[size_t(part)].id, supplier, false).line;
        if (!(line.inPrice > 0)) // the first delivery from this supplier: the price is typed
            line.inPrice = inOwn(c_.parts[size_t(part)].inPrice, at.day);
        line.count = count;
        // A fiscal memory comes with its serial number, one per piece.
        if (c_.parts[size_t(part)].serial)
            for (int i = 0; i < count; ++i)
                line.serials << QStringLiteral("ФП%1").arg(++serialNo_, 8, 10, QLatin1Char('0'));
        if (const stock::LineCheck check = stock::checkLine(line, true, {}); !check.ok())
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + check.message);
        lines.append(line);
    }
    const stock::CloseResult closed =
        stock::closeDelivery(session_, {supplier, at.day, false, manager(), at.at()}, lines, {});
    if (!closed.ok())
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + closed.message);
    for (const auto &[part, count] : parts)
        stock_[size_t(part)] += count;
}

void OrderFlow::issue(const OrderPlan &p, int part, const Moment &at)
{
    // The part ran out: its supplier brings some that morning.
    if (stock_[size_t(part)] < 1)
        deliver(c_.parts[size_t(part)].supplier, {{part, restock_.between(3, 12)}}, at);
    orders::PartPick pick;
    pick.idPart = c_.parts[size_t(part)].id;
    pick.amount = 1;
    if (c_.parts[size_t(part)].serial) // the first piece that came in, as the picker proposes
        pick.serial = stock::SerialStock(db_).serialsOf(pick.idPart).value(0);
    const orders::IssueResult issued = orders::issuePart(session_, p.id, p.intake.serial, pick, at.at());
    if (!issued.ok)
        throw DbError(QStringLiteral("Демонстрационната база данни: частта не е изписана ") + issued.refusal);
    --stock_[size_t(part)];
}

void OrderFlow::issueOpen(const OrderPlan &p, const Moment &at)
{
    // The order window for parts: the issue, then the order priced again by
    // its warranty basis and its money written.
    session_.clerkId = p.intake.clerkId;
    issue(p, p.openPart, at);
    const Basis basis = Basis(p.intake.warrantyBasis);
    const orders::LineSums sums = orders::repriceLines(session_, p.id, basis, rule_, 0, {});
    orders::OrderAmounts a;
    a.partsMode = true;
    a.warranty = basis != Basis::Paid;
    a.parts = sums.parts;
    a.trudClient = sums.trudClient;
    a.trudClerk = sums.trudClerk;
    a.recompute();
    orders::writeOrderMoney(session_, p.id, a, basis, p.intake.warrantor);
}

void OrderFlow::complete(OrderPlan &p, const Moment &at)
{
    // The order window for completion, as the technician works in it.
    const Basis basis = Basis(p.intake.warrantyBasis);
    const int percent = p.technician != 0 ? clerk(p.technician).percent : 0;
    session_.clerkId = p.technician != 0 ? p.technician : p.receiver;
    if (p.wrongPart >= 0) {
        issue(p, p.wrongPart, at);
        for (const orders::PartLine &line : orders::partLines(db_, p.id))
            if (line.idPart == c_.parts[size_t(p.wrongPart)].id) {
                const orders::TakeBackResult back =
                    orders::takeBackPart(session_, p.id, line.id, p.intake.serial, at.at());
                if (!back.done)
                    throw DbError(QStringLiteral("Демонстрационната база данни: частта не е върната"));
                stock_[size_t(p.wrongPart)] += line.amnt;
            }
    }
    bool issued = p.wrongPart >= 0;
    for (int part : p.parts)
        if (part >= 0) {
            issue(p, part, at);
            issued = true;
        }
    if (issued) // the window prices the order again after every issue
        orders::repriceLines(session_, p.id, basis, rule_, percent, {});
    for (int job : p.jobs) {
        if (job < 0)
            continue;
        const Operation &op = c_.operations[size_t(job)];
        orders::addWorkLine(session_, p.id,
                            {op.id,
                             op.code,
                             op.name,
                             {inOwn(op.client, at.day), inOwn(op.warranty, at.day), inOwn(op.worker, at.day),
                              inOwn(op.fromGarant, at.day)}},
                            basis, rule_, percent);
    }

    const orders::LineSums sums = orders::lineSums(db_, p.id);
    const orders::FirmDiscounts firm = orders::firmDiscounts(db_, p.intake.clientName);
    orders::OrderAmounts a;
    a.discParts = firm.parts;
    a.discJobs = firm.jobs;
    a.parts = sums.parts;
    a.trudClient = sums.trudClient;
    a.trudClerk = sums.trudClerk;
    a.warranty = basis != Basis::Paid;
    if (const auto outside = orders::externalRepair(db_, p.id))
        a.outer = outside->idVal <= CurLeva ? inOwn(outside->price, at.day) : outside->price;
    a.taksa = a.warranty ? 0 : p.fee > 0 ? inOwn(p.fee, at.day) : prefs_.num(QLatin1String(Pref::Taksa));
    a.trans = inOwn(p.transport, at.day);
    a.recompute();
    if (p.typedTotal != 0 && a.suma > 20) {
        a.suma = p.typedTotal == 1 ? std::floor(a.suma / 5) * 5 : std::ceil(a.suma / 5) * 5;
        a.discountFromTotal();
    }
    orders::CompletionInput in;
    in.idPor = p.id;
    in.clerkId = p.technician;
    in.amounts = a;
    in.stateIndex = p.stateIndex;
    in.clientName = p.intake.clientName;
    in.today = at.day;
    in.now = at.time();
    orders::completeOrder(session_, in);
    p.amounts = a;
    p.completed = at.day;
    p.firm = firm.firmId;
}

void OrderFlow::pay(const OrderPlan &p, const Moment &at)
{
    // The order window for payment: the total stored at completion.
    const bool paid = p.intake.warrantyBasis == WarrPaid;
    orders::OrderAmounts a = p.amounts;
    if (own(at.day) != own(p.completed)) {
        // Completed in leva, paid in euro: the window shows the order as the changeover converted it.
        const auto stored = orders::loadOrderRecord(db_, p.id);
        a.parts = stored->sumParts;
        a.trudClient = stored->sumTrud;
        a.trudClerk = orders::lineSums(db_, p.id).trudClerk;
        a.taksa = stored->taksa;
        a.trans = stored->transport;
        a.outer = levaToEuro(a.outer);
        a.suma = stored->sumAll;
    }
    if (!a.warranty) {
        a.suma = Money::rounded(a.suma);
        a.discountFromTotal();
    }
    const bool firmChoice = p.firm > 0 && paid; // the way of payment is offered
    orders::PaymentInput in;
    in.idPor = p.id;
    in.clerkId = p.technician;
    in.amounts = a;
    in.warranty = !paid;
    in.onAccount = firmChoice && p.onAccount;
    in.firmId = firmChoice ? p.firm : 0;
    in.clientName = p.intake.clientName;
    in.multiCurrency = finance::multiCurrency(&prefs_);
    in.userId = p.cashier != 0 ? p.cashier : 1;
    in.today = at.day;
    in.now = at.time();
    orders::payOrder(session_, in);
}

} // namespace flow

bool writeOrders(data::Database &db, const DemoOptions &options, Random &random, const Texts &texts,
                 const Catalogue &catalogue, const DemoProgress &progress)
{
    flow::OrderFlow flow(db, options, random, texts, catalogue);
    return flow.run(progress);
}

} // namespace morlenta::maintenance::demo
