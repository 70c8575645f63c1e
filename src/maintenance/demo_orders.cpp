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

#include "clima/clima_orders.h"
#include "clima/field_visits.h"
#include "common/labels.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "contracts/subscriptions.h"
#include "data/database.h"
#include "field/externals.h"
#include "field/protocols.h"
#include "finance/bookings.h"
#include "finance/cash_desk.h"
#include "finance/rates.h"
#include "finance/party_account.h"
#include "invoicing/banks.h"
#include "invoicing/firms.h"
#include "invoicing/invoice.h"
#include "invoicing/invoice_register.h"
#include "maintenance/demo_catalogue.h"
#include "maintenance/demo_shop.h"
#include "shell/own_firm.h"
#include "orders/external_dispatch.h"
#include "orders/order_intake.h"
#include "orders/order_money.h"
#include "orders/order_parts.h"
#include "orders/order_register.h"
#include "orders/order_settlement.h"
#include "orders/order_work.h"
#include "sales/client_firms.h"
#include "sales/counter_sale.h"
#include "sales/discounts.h"
#include "sales/package_sale.h"
#include "sales/sale_posting.h"
#include "sales/sale_return.h"
#include "services/short_services.h"
#include "services/warranty_settlement.h"
#include "staff/salaries.h"
#include "stock/clerk_holdings.h"
#include "stock/delivery.h"
#include "stock/serial_stock.h"
#include "stock/supplier_return.h"

#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <unordered_map>

namespace morlenta::maintenance::demo {

using data::Database;
using data::DbError;
using orders::Basis;

namespace {

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// The clerks' answers: "yes" to every question (a fee other than the usual
// one, a total of 0, the hand-over). A message means the demo asked for
// something the program refuses: the fill stops with it.
class DemoPrompt final : public Prompt {
public:
    void show(const QString &, const QString &text, PromptIcon) override
    {
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + text);
    }
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons buttons) override
    {
        switch (buttons) {
        case PromptButtons::YesNo: return PromptAnswer::Yes;
        case PromptButtons::Ok:
        case PromptButtons::OkCancel: return PromptAnswer::Ok;
        case PromptButtons::RetryCancel: break;
        }
        return PromptAnswer::Cancel;
    }
    void waitMessage(const QString &) override {}
};

// A moment of the shop's days: the day and the minute after midnight.
struct Moment {
    QDate day;
    int minute = 0;
    QTime time() const { return QTime(minute / 60, minute % 60); }
    QDateTime at() const { return QDateTime(day, time()); }
    bool operator<(const Moment &o) const { return day != o.day ? day < o.day : minute < o.minute; }
};

// The next step of an order: at `minute` of `day`, but always after the step before.
Moment after(const Moment &before, const QDate &day, int minute)
{
    const Moment m{std::max(day, before.day), minute};
    if (before < m)
        return m;
    return {before.day, std::min(before.minute + 5 + minute % 20, 23 * 60 + 59)};
}

enum class Step { Intake, Dispatch, WaitParts, OpenIssue, Return, Complete, Pay, HandOver, Bill, Income, Advances, CounterSale, PackageSale, SaleReturn, ShortServices, Warranties, ContractSign, ContractVisit, ContractPay, ContractCancel, ExtendProtocol };

// The shop's bills and other income of a month: the category as the clerk
// typed it, the amount of a busy shop, the least amount, how much it varies
// (a share either way) and the note.
struct Booked {
    const char *category;
    double full, least, spread;
    const char *notes;
};
constexpr Booked kBills[] = {
    {"Наем", 2400, 100, 0, "Наем на помещението"},
    {"Счетоводни услуги", 500, 50, 0, "Счетоводно обслужване"},
    {"Електричество и вода", 600, 30, 0.3, "Сметки за ток и вода"},
    {"Телефон и интернет", 150, 20, 0.1, "Мобилни телефони и интернет"},
    {"Консумативи", 400, 10, 0.6, "Спирт, флюс, калай, лепила"},
};
constexpr Booked kIncome[] = {
    {"Продажба на скрап", 300, 10, 0.5, "Изкупуване на платки и метали"},
    {"Наем на оборудване", 400, 20, 0.5, "Наем на измервателна апаратура"},
    {"Консултации", 200, 10, 0.5, "Консултация на клиент"},
};

struct Event {
    Moment at;
    quint64 seq; // steps of one moment in the order they were drawn
    Step step;
    qint64 order; // of an order's step; a bill's or an income's entry otherwise
};

struct Later {
    bool operator()(const Event &a, const Event &b) const
    {
        if (a.at < b.at)
            return false;
        if (b.at < a.at)
            return true;
        return a.seq > b.seq;
    }
};

// One order's life as drawn at intake.
struct OrderPlan {
    qint64 id = 0;
    orders::IntakeInput intake;
    QString kind; // "REP", or an air-conditioner job's "PRO" / "MON"
    int receiver = 0;
    const Contragent *service = nullptr; // sent to an outside service
    bool repairedOutside = false;
    double outsidePrice = 0;
    int openPart = -1; // a part issued while the order is still open
    int stateIndex = 0;
    int technician = 0; // who completes it; 0 for the outside service
    int jobs[2] = {-1, -1};
    int parts[2] = {-1, -1};
    int wrongPart = -1; // issued by mistake and taken back
    double fee = 0;     // typed at completion; 0: the shop's usual fee
    double transport = 0;
    int typedTotal = 0; // 1: the total rounded down to 5 leva, 2: rounded up
    bool onAccount = false;
    int cashier = 0;              // at the counter on the day of payment
    int firm = 0;                 // the client firm as the order window found it
    orders::OrderAmounts amounts; // as the completion left them
    int steps = 0;                // steps still to run
};

class OrderFlow {
public:
    OrderFlow(Database &db, const DemoOptions &o, Random &r, const Texts &texts, const Catalogue &c)
        : db_(db), o_(o), r_(r), restock_(o.seed ^ 0x5EED5EEDull), money_(o.seed ^ 0xB111B111ull),
          sales_(o.seed ^ 0x5A1E5A1Eull), invoices_(o.seed ^ 0xFAC7FAC7ull), contracts_(o.seed ^ 0xC0A7C0A7ull), texts_(texts), c_(c), prefs_(db), intake_(db),
          ordersPerMonth_(double(o.orders) / (std::max(o.years, 1) * 12.0))
    {
        session_.db = &db;
        session_.prompt = &prompt_;
        session_.prefs = &prefs_;
        // The demo's staff do their own jobs: every posting below is one they may make.
        session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
        stock_.assign(c.parts.size(), 0); // the catalogue holds no stock: it is delivered
    }
    bool run(const DemoProgress &progress);

private:
    const Model &pickModel();
    Client client();
    // Drawn from `random`, the orders' stream when none is given.
    int clerkAt(const QDate &day, bool technician, Random *random = nullptr);
    const Clerk &clerk(int id) const;
    void schedule(const Moment &at, Step step, OrderPlan &plan);
    void drawOrder(qint64 id, const Moment &at);
    void runBefore(const QDate &day);
    void execute(const Event &e);

    void takeIn(OrderPlan &p, const Moment &at);
    // An air-conditioner job, as its own window takes it: a mounting with its
    // maintenance visits, or a maintenance order for a visit that is due.
    void takeInField(OrderPlan &p, const Moment &at);
    void sendOut(const OrderPlan &p, const Moment &at);
    void comeBack(const OrderPlan &p, const Moment &at);
    void extendProtocol(const OrderPlan &p);
    void issueOpen(const OrderPlan &p, const Moment &at);
    void complete(OrderPlan &p, const Moment &at);
    void pay(const OrderPlan &p, const Moment &at);
    void handOver(const Moment &at);
    void monthEnd(const Moment &at);
    // Most client firms settle what they owed at the month's start, into the till.
    void firmsPay(const Moment &at);
    // At the month's end the firms get their invoices for the amounts so far;
    // now and then a mistaken invoice is cancelled and issued again.
    void invoiceFirms(const Moment &at);
    void scheduleMonth(const QDate &month);
    // What the shop pays or earns for `b` this time: it grows with the orders of a month.
    double amountOf(const Booked &b);
    void book(finance::BookingKind kind, const Booked &b, const Moment &at);
    void advances(const Moment &at);
    void staffItems(const Moment &at);
    void salaries(const Moment &at);
    void counterSale(const Moment &at);
    // A client firm buys a few articles against a goods receipt, now or on its account.
    void packageSale(const Moment &at);
    // A customer brings a piece of a recent sale back; the clerk takes it back in the sales report.
    void saleReturn(const Moment &at);
    // A few small jobs done while the client waits, paid at once.
    void shortServices(const Moment &at);
    // The warranty givers report what they accept of the claims a month old or more.
    void settleWarranties(const Moment &at);
    // The leva in the till now.
    double till() const;
    // The manager puts money in when the till cannot pay `amount`.
    void cover(double amount, const Moment &at);
    void issue(const OrderPlan &p, int part, const Moment &at);
    // One supplier's delivery of (part, count) pairs, owed on its account.
    void deliver(int supplier, const std::vector<std::pair<int, int>> &parts, const Moment &at);
    int manager() const;
    // Subscription contracts, as the contracts window makes them: `variant` 0 runs out,
    // 1 is cancelled half-way, 2 is still running, 3 is drawn.
    void signContract(const Moment &at, int variant);
    void contractVisit(qint64 visitId, const Moment &at);
    void contractPay(int number, const Moment &at);

    Database &db_;
    const DemoOptions &o_;
    Random &r_;
    Random restock_; // a stream of its own, so that deliveries do not move the orders' draws
    Random money_;   // the same for bills, income and the staff's money
    Random sales_;   // and for the counter sales
    Random invoices_; // and for the invoices
    Random contracts_; // and for the subscription contracts
    const Texts &texts_;
    const Catalogue &c_;
    DemoPrompt prompt_;
    Preferences prefs_;
    Session session_;
    orders::PayRule rule_;
    orders::OrderIntake intake_;
    std::priority_queue<Event, std::vector<Event>, Later> events_;
    quint64 seq_ = 0;
    std::unordered_map<qint64, OrderPlan> plans_;
    std::vector<int> stock_; // each part's stock as the issues left it
    std::vector<Client> regulars_;
    double tillLeft_ = 0; // the till after the last hand-over
    qint64 lastCashRow_ = 0;
    int serialNo_ = 0; // of the fiscal memories delivered
    double ordersPerMonth_;
    QHash<QString, qint64> categories_; // created as the clerk first books under them
};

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
        drawOrder(i + 1, at);
    }
    runBefore(o_.today.addDays(1));
    return true;
}

void OrderFlow::runBefore(const QDate &day)
{
    while (!events_.empty() && events_.top().at.day < day) {
        const Event e = events_.top();
        events_.pop();
        execute(e);
    }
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
    case Step::WaitParts: orders::markWaitingForParts(session_, p.id, clerk(p.receiver).name, e.at.day); break;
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
            QStringLiteral("select id from homevisit where idContract = 0 and (field1 is null or field1 = '') and "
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
        in.maintenance = clima::maintenanceDays(in.jobDay, p.id % 3 == 0 ? 6 : 12).mid(0, p.id % 2 == 0 ? 3 : 2);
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
        db_.scalar(QStringLiteral("select id from externals where idPor = ? and back = ?"), {p.id, false}).toLongLong();
    const field::ReturnResult back = field::recordReturn(
        session_, row, {p.repairedOutside, at.day, p.repairedOutside ? p.outsidePrice : 0.0, int(CurLeva)});
    if (back != field::ReturnResult::Recorded)
        throw DbError(QStringLiteral("Демонстрационната база данни: връщането от външен сервиз не е записано"));
    if (!p.repairedOutside)
        return;
    cover(p.outsidePrice, at);
    session_.clerkId = p.receiver;
    if (field::payExternal(session_, row, p.outsidePrice, int(CurLeva), at.at()) != field::PayResult::Paid)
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
            line.inPrice = c_.parts[size_t(part)].inPrice;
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
        throw DbError(QStringLiteral("Демонстрационната база данни: частта не е изписана"));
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
                            {op.id, op.code, op.name, {op.client, op.warranty, op.worker, op.fromGarant}},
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
        a.outer = outside->price;
    a.taksa = a.warranty ? 0 : p.fee > 0 ? p.fee : prefs_.num(QLatin1String(Pref::Taksa));
    a.trans = p.transport;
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
    p.firm = firm.firmId;
}

void OrderFlow::pay(const OrderPlan &p, const Moment &at)
{
    // The order window for payment: the total stored at completion.
    const bool paid = p.intake.warrantyBasis == WarrPaid;
    orders::OrderAmounts a = p.amounts;
    if (!a.warranty) {
        a.suma = roundCents(a.suma);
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
    double till = this->till();
    // The suppliers are paid what the shop owes them, as far as the takings reach.
    for (const finance::AccountHolder &s : finance::loadAccountHolders(db_, finance::Party::Supplier)) {
        const double owed =
            db_.scalar(QStringLiteral("select sum(Suma) from payments where idDost = ? and idVal = ?"),
                       {s.id, 1})
                .toDouble();
        const double pay = std::floor(std::min(owed, till - 400) / 10) * 10;
        if (pay < 10)
            continue;
        const auto r = finance::PartyAccount(session_, finance::Party::Supplier).book(s,
                                                               {QString::number(pay, 'f', 2),
                                                                finance::AccountDirection::Lower,
                                                                CurLeva, u8("Плащане по фактури")},
                                                               at.at());
        if (r != finance::PartyAccount::Result::Booked)
            throw DbError(QStringLiteral("Демонстрационната база данни: доставчикът не е платен"));
        till -= pay;
    }
    // Now and then a piece goes back to its supplier, off the account.
    if (at.day.month() % 3 == 0) {
        for (size_t p = 0; p < stock_.size(); ++p) {
            const size_t part = (p + size_t(at.day.month() * 7 + at.day.year())) % stock_.size();
            if (stock_[part] < 2 || c_.parts[part].serial)
                continue;
            if (const auto refusal = stock::returnToSupplier(
                    session_, {c_.parts[part].id, c_.parts[part].supplier, 1, {}, false, manager(), at.at()}))
                throw DbError(QStringLiteral("Демонстрационната база данни: ") + *refusal);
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
                const size_t part = (p + size_t(c.id * 11 + at.day.year())) % stock_.size();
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
    handOver(at);
}

void OrderFlow::handOver(const Moment &at)
{
    // The manager takes the month's takings out of the till and leaves some change.
    const double till = this->till();
    const double taken = std::floor((till - 300) / 10) * 10;
    if (taken < 10)
        return;
    session_.clerkId = manager();
    finance::CashDesk desk(session_);
    const finance::CashDesk::Result result = desk.record(
        {QString::number(taken, 'f', 2), true, CurLeva, u8("Предаване на оборота на управителя")}, at.at());
    if (result != finance::CashDesk::Result::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: касата не е предадена"));
    tillLeft_ = till - taken;
    lastCashRow_ = db_.scalar(QStringLiteral("select max(id) from kasa")).toLongLong();
}

void OrderFlow::firmsPay(const Moment &at)
{
    const QDate monthStart(at.day.year(), at.day.month(), 1);
    finance::PartyAccount account(session_, finance::Party::Client);
    for (const finance::AccountHolder &f : finance::loadAccountHolders(db_, finance::Party::Client)) {
        const double owed = roundCents(
            db_.scalar(QStringLiteral("select sum(Suma) from payClient where idName = ? and idVal = ? and data < ?"),
                       {f.id, 1, monthStart})
                .toDouble());
        if (owed < 0.01 || !money_.chance(0.8))
            continue;
        if (account.book(f, {QString::number(owed, 'f', 2), finance::AccountDirection::Lower, CurLeva,
                             u8("Плащане по фактури")},
                         at.at()) != finance::PartyAccount::Result::Booked)
            throw DbError(QStringLiteral("Демонстрационната база данни: фирмата не плати"));
    }
}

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
        while (!rows.isEmpty()) {
            const QList<invoicing::NoFactRow> chunk = rows.mid(0, invoicing::kMaxInvoiceLines);
            rows = rows.mid(chunk.size());
            invoicing::InvoiceHeader h;
            h.date = h.dateNa = at.day;
            h.vat = true;
            h.place = own.address.section(QLatin1Char(','), 0, 0);
            h.systavil = clerk(manager()).name;
            h.otgIzdal = own.mol;
            h.clientId = int(f.id);
            h.name = f.name;
            h.dn = f.dn;
            h.bstat = f.bstat;
            h.adres = f.address;
            h.mol = f.mol;
            h.receiver = h.otgClient = f.contact.isEmpty() ? f.mol : f.contact;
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
                line.price = r.suma / kVatFactor;
                invoice.appendLine(line);
                ids << r.id;
            }
            invoice.setPayment(h.cash, h.bank);
            if (invoice.checkSave())
                throw DbError(QStringLiteral("Демонстрационната база данни: фактурата не е издадена"));
            h.number = invoicing::nextInvoiceNumber(db_);
            const QString no = invoicing::saveInvoice(session_, h, invoice, ids);
            if (!invoices_.chance(0.05))
                continue;
            const qint64 id = db_.scalar(QStringLiteral("select id from FactData where FactNo = ?"), {no}).toLongLong();
            if (!invoicing::cancelInvoice(session_, id, at.day.addDays(2)))
                throw DbError(QStringLiteral("Демонстрационната база данни: фактурата не е анулирана"));
            h.number = invoicing::nextInvoiceNumber(db_);
            invoicing::saveInvoice(session_, h, invoice);
        }
    }
}

double OrderFlow::till() const
{
    return tillLeft_ +
           db_.scalar(QStringLiteral("select sum(Suma) from kasa where id > ? and idVal = ?"), {lastCashRow_, 1})
               .toDouble();
}

void OrderFlow::cover(double amount, const Moment &at)
{
    const double missing = amount + 50 - till();
    if (missing <= 0)
        return;
    session_.clerkId = manager();
    const finance::CashDesk::Result result = finance::CashDesk(session_).record(
        {QString::number(std::ceil(missing / 10) * 10, 'f', 2), false, CurLeva, u8("Внасяне от управителя")},
        at.at());
    if (result != finance::CashDesk::Result::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: управителят не внесе пари"));
}

void OrderFlow::scheduleMonth(const QDate &month)
{
    // Past working days only: Sunday's entry waits for Monday.
    auto at = [&](int day, int minute, Step step, qint64 entry) {
        QDate d(month.year(), month.month(), std::min(day, month.daysInMonth()));
        if (d.dayOfWeek() == Qt::Sunday)
            d = d.addDays(d.day() < month.daysInMonth() ? 1 : -1);
        if (d >= c_.first && d < o_.today)
            events_.push({{d, minute}, seq_++, step, entry});
    };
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
    session_.clerkId = std::max(1, clerkAt(at.day, false, &sales_));
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    sales::CounterSaleEntry entry;
    entry.partId = part.id;
    entry.price = QString::number(article->salePrice, 'f', 2);
    entry.amount = QString::number(count);
    entry.currency = article->opVal;
    if (part.serial) // the first piece in the chooser
        entry.serial = stock::SerialStock(db_).serialsOf(part.id).value(0);
    const sales::CounterSaleOutcome sold = sales::CounterSale(session_).record(entry, at.day, at.time());
    if (sold.result != sales::CounterSaleOutcome::Recorded)
        throw DbError(QStringLiteral("Демонстрационната база данни: продажбата не е записана"));
    stock_[size_t(k)] -= count;
}

void OrderFlow::packageSale(const Moment &at)
{
    // As the clerk works in the package window: the firm chosen, each article's
    // line at the list price less the firm's reduction and the article's
    // discount, then the package closed.
    const Client &firm = c_.firms[size_t(sales_.below(int(c_.firms.size())))];
    const std::optional<qint64> idClient = sales::clientFirmId(db_, firm.name);
    if (!idClient)
        return;
    const double reduction =
        db_.scalar(QStringLiteral("select Reduction from firms where ID = ?"), {*idClient}).toDouble();
    session_.clerkId = std::max(1, clerkAt(at.day, false, &sales_));
    const QString pc = QStringLiteral("DEMO-PC");
    const int lines = sales_.between(1, 3);
    for (int i = 0; i < lines; ++i) {
        const int k = sales_.skewed(int(c_.parts.size()));
        const Part &part = c_.parts[size_t(k)];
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
        line.price = sales::packagePrice(article->salePrice, reduction, discount);
        const sales::ReserveResult r = sales::reserveLine(session_, pc, *idClient, line);
        if (r.refusal == sales::LineRefusal::AlreadyInPackage)
            continue;
        if (!r.reserved())
            throw DbError(QStringLiteral("Демонстрационната база данни: ") + r.message);
        stock_[size_t(k)] -= count;
    }
    sales::SaleDay day;
    day.day = at.day;
    day.multiCurrency = finance::multiCurrency(&prefs_);
    sales::closePackage(session_, pc, *idClient, firm.name, sales_.chance(0.4), day, session_.clerkId, at.at());
}

void OrderFlow::saleReturn(const Moment &at)
{
    // One piece of the latest counter sale of the last three weeks, paid back out of the till.
    const QVariantList sold = db_.firstRow(
        QStringLiteral("select s.id, s.idPart, s.idClient, s.Price, s.idVal from sprSales s where s.Data >= ? "
                       "and s.Data <= ? and s.amnt > 0 and s.RazpNo is null order by s.Data desc, s.id desc"),
        {at.day.addDays(-21), at.day});
    if (sold.isEmpty())
        return;
    const qint64 idPart = sold.value(1).toLongLong();
    const auto part = std::find_if(c_.parts.begin(), c_.parts.end(), [&](const Part &p) { return p.id == idPart; });
    if (part == c_.parts.end())
        return;
    if (sold.value(4).isNull() || sold.value(4).toInt() == CurLeva)
        cover(sold.value(3).toDouble(), at);
    session_.clerkId = manager();
    session_.rights = QString(Right::Count + 13, QLatin1Char('1'));
    sales::SaleReturnEntry entry;
    entry.saleId = sold.value(0).toLongLong();
    entry.count = 1;
    entry.refundTo = sales::RefundTo::Till;
    if (sales::returnSale(session_, entry, at.at()).result != sales::ReturnResult::Returned)
        throw DbError(QStringLiteral("Демонстрационната база данни: продажбата не е върната"));
    ++stock_[size_t(part - c_.parts.begin())];
}

void OrderFlow::shortServices(const Moment &at)
{
    // As the clerk works in the batch window: jobs picked from the price list,
    // each by a technician of the shop who works there still.
    std::vector<stock::Technician> technicians;
    for (const stock::Technician &t : stock::loadTechnicians(db_)) {
        const auto c = std::find_if(c_.clerks.begin(), c_.clerks.end(), [&](const Clerk &k) { return k.id == t.id; });
        if (c != c_.clerks.end() && c->from <= at.day)
            technicians.push_back(t);
    }
    const QList<services::ShortService> list = services::loadShortServices(db_);
    if (technicians.empty() || list.isEmpty())
        return;
    QList<services::BatchJob> jobs;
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
        QSqlQuery q = db_.exec(QStringLiteral("select w.id from otchet_warranties w join porychka p on p.idPor = "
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
        if (sales_.chance(0.25))
            accepted.labour = roundCents(claim->labour * 0.8);
        if (services::settleClaim(session_, session_.clerkId, id, accepted, at.at()).result !=
            services::SettleResult::Settled)
            throw DbError(QStringLiteral("Демонстрационната база данни: гаранцията не е отчетена"));
    }
}

double OrderFlow::amountOf(const Booked &b)
{
    const double usual = std::clamp(std::round(ordersPerMonth_ * b.full / 4000) * 10, b.least, b.full);
    return roundCents(usual * (1 + b.spread * (2 * money_.unit() - 1)));
}

void OrderFlow::book(finance::BookingKind kind, const Booked &b, const Moment &at)
{
    // As the clerk works in the income or the expenses window: the category
    // typed the first time, then chosen from the list.
    const QString name = u8(b.category);
    auto found = categories_.find(name);
    if (found == categories_.end()) {
        qint64 id = 0;
        if (finance::saveCategory(session_, kind, id, name) != finance::CategorySave::Saved)
            throw DbError(QStringLiteral("Демонстрационната база данни: категорията не е записана"));
        found = categories_.insert(name, id);
    }
    const double amount = amountOf(b);
    if (kind == finance::BookingKind::Expense)
        cover(amount, at);
    session_.clerkId = manager();
    if (finance::book(session_, kind, *found, QString::number(amount, 'f', 2), u8(b.notes), at.at()) !=
        finance::BookingResult::Saved)
        throw DbError(QStringLiteral("Демонстрационната база данни: ") + name + QStringLiteral(" не е записан"));
}

void OrderFlow::advances(const Moment &at)
{
    // Mid-month some technicians ask for part of their pay in advance.
    session_.clerkId = manager();
    for (const Clerk &c : c_.clerks) {
        if (!c.technician || at.day < c.from || c.to < at.day || !money_.chance(0.3))
            continue;
        const double amount = std::round(c.pay * (0.2 + 0.2 * money_.unit()) / 10) * 10;
        if (amount < 10)
            continue;
        cover(amount, at);
        if (const auto refusal =
                staff::addItem(session_, c.id, staff::ItemKind::Advance, QString::number(amount), {}, at.at()))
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
        if (at.day.month() == 12)
            refusal = staff::addItem(session_, c.id, staff::ItemKind::Bonus,
                                     QString::number(std::max(10.0, std::round(c.pay * 0.3 / 10) * 10)),
                                     u8("Коледен бонус"), at.at());
        if (!refusal && money_.chance(0.03))
            refusal = staff::addItem(session_, c.id, staff::ItemKind::Deduction,
                                     QString::number(std::max(5.0, std::round(c.pay * 0.1))),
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
    if (staff::YearMonth{month.year(), month.month()} < staff::firstUseMonth(session_))
        return;
    for (const Clerk &c : c_.clerks) {
        if (c.from > monthLast || c.to < month)
            continue;
        const double net = staff::salaryFigures(db_, c.id, month.month(), month.year()).net();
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
    const int number = db_.scalar(QStringLiteral("select coalesce(max(DogNo), 0) from contracts")).toInt() + 1;
    t.number = QString::number(number);
    t.clientId = firms[contracts_.below(int(firms.size()))][0].toInt();
    t.begin = at.day;
    t.fee = QString::number(contracts_.between(6, 30) * 5.0, 'f', 2);
    static const char *const kDevices[] = {"Касови апарати – 2 бр.", "Компютри и принтери в офиса",
                                           "Фискален принтер и POS терминал", "Климатици – 4 бр.",
                                           "Мрежово оборудване и сървър"};
    t.devices = u8(kDevices[contracts_.below(int(std::size(kDevices)))]);
    contracts::Schedule &s = t.schedule;
    s.payDay = contracts_.chance(0.2) ? 31 : contracts_.between(1, 28);
    s.kind = contracts::VisitKind::Monthly;
    s.day1 = contracts_.between(1, 15);
    QDate cancelOn;
    switch (variant) {
    case 0: t.end = at.day.addMonths(6); break;
    case 1:
        s.kind = contracts::VisitKind::Weekly;
        s.weekdays = {1, 4};
        t.end = at.day.addMonths(12);
        cancelOn = at.day.addMonths(4);
        break;
    case 2:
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

    auto later = [&](QDate day, int minute, Step step, qint64 entry) {
        if (day.dayOfWeek() == Qt::Sunday)
            day = day.addDays(1);
        if (day < o_.today && (!cancelOn.isValid() || step != Step::ContractVisit || day <= cancelOn))
            events_.push({{day, minute}, seq_++, step, entry});
    };
    for (const QVariantList &v :
         db_.rows(QStringLiteral("select id, DateVisit from homevisit where idContract = ?"), {number}))
        later(v[1].toDate(), 9 * 60 + contracts_.below(8 * 60), Step::ContractVisit, v[0].toLongLong());
    for (const QVariantList &p : db_.rows(QStringLiteral("select data from paycontracts where DogNo = ?"), {number}))
        later(p[0].toDate().addDays(contracts_.between(0, 5)), 9 * 60 + contracts_.below(8 * 60), Step::ContractPay,
              number);
    if (cancelOn.isValid() && cancelOn < t.end)
        later(cancelOn, 18 * 60, Step::ContractCancel, number);
}

void OrderFlow::contractVisit(qint64 visitId, const Moment &at)
{
    // Gone with a cancellation, or made already.
    const QVariantList v = db_.firstRow(QStringLiteral("select visited from homevisit where id = ?"), {visitId});
    if (v.isEmpty() || v[0].toBool())
        return;
    // A technician at work that day who is still with the shop (the visit dialog lists the active ones).
    std::vector<int> candidates;
    for (const Clerk &c : c_.clerks)
        if (c.technician && c.from <= at.day && at.day <= c.to && o_.today <= c.to)
            candidates.push_back(c.id);
    const int who = candidates.empty() ? 1 : candidates[size_t(contracts_.below(int(candidates.size())))];
    static const char *const kNotes[] = {"Профилактика", "Почистване и проверка", "Смяна на ролка и настройка",
                                         "Обновяване на софтуера", "Без забележки"};
    session_.clerkId = who;
    contracts::recordVisit(session_, visitId, who, u8(kNotes[contracts_.below(int(std::size(kNotes)))]), at.day);
}

void OrderFlow::contractPay(int number, const Moment &at)
{
    // Only what is due by now; an instalment deleted by a cancellation is not paid.
    const QVariant due = db_.scalar(
        QStringLiteral("select min(data) from paycontracts where DogNo = ? and payed = ?"), {number, false});
    if (due.isNull() || due.toDate() > at.day)
        return;
    session_.clerkId = std::max(1, clerkAt(at.day, false, &contracts_));
    contracts::payNextInstalment(session_, number, at.at());
}


} // namespace

bool writeOrders(Database &db, const DemoOptions &options, Random &random, const Texts &texts,
                 const Catalogue &catalogue, const DemoProgress &progress)
{
    OrderFlow flow(db, options, random, texts, catalogue);
    return flow.run(progress);
}

} // namespace morlenta::maintenance::demo
