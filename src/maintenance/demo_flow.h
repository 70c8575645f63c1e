#pragma once

// The demo shop's day-by-day flow, shared by the files that hold its steps:
// the orders' lives (demo_orders.cpp) and the shop's other days (demo_shop_days.cpp).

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
#include "finance/own_currency.h"
#include "finance/party_account.h"
#include "finance/rates.h"
#include "invoicing/banks.h"
#include "invoicing/firms.h"
#include "invoicing/invoice.h"
#include "invoicing/invoice_register.h"
#include "maintenance/demo_catalogue.h"
#include "maintenance/demo_shop.h"
#include "maintenance/euro_changeover.h"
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
#include "shell/own_firm.h"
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

namespace morlenta::maintenance::demo::flow {

using data::Database;
using data::DbError;
using orders::Basis;

inline QString u8(const char *s)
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
inline Moment after(const Moment &before, const QDate &day, int minute)
{
    const Moment m{std::max(day, before.day), minute};
    if (before < m)
        return m;
    return {before.day, std::min(before.minute + 5 + minute % 20, 23 * 60 + 59)};
}

enum class Step {
    Intake,
    Dispatch,
    WaitParts,
    OpenIssue,
    Return,
    Complete,
    Pay,
    HandOver,
    Bill,
    Income,
    Advances,
    CounterSale,
    PackageSale,
    SaleReturn,
    ShortServices,
    Warranties,
    ContractSign,
    ContractVisit,
    ContractPay,
    ContractCancel,
    ExtendProtocol
};

// The shop's bills and other income of a month: the category as the clerk
// typed it, the amount of a busy shop, the least amount, how much it varies
// (a share either way) and the note.
struct Booked {
    const char *category;
    double full, least, spread;
    const char *notes;
};
inline constexpr Booked kBills[] = {
    {"Наем", 2400, 100, 0, "Наем на помещението"},
    {"Счетоводни услуги", 500, 50, 0, "Счетоводно обслужване"},
    {"Електричество и вода", 600, 30, 0.3, "Сметки за ток и вода"},
    {"Телефон и интернет", 150, 20, 0.1, "Мобилни телефони и интернет"},
    {"Консумативи", 400, 10, 0.6, "Спирт, флюс, калай, лепила"},
};
inline constexpr Booked kIncome[] = {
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
    QDate completed;
    int steps = 0;                // steps still to run
};

class OrderFlow {
public:
    OrderFlow(Database &db, const DemoOptions &o, Random &r, const Texts &texts, const Catalogue &c)
        : db_(db), o_(o), r_(r), restock_(o.seed ^ 0x5EED5EEDull), money_(o.seed ^ 0xB111B111ull),
          sales_(o.seed ^ 0x5A1E5A1Eull), invoices_(o.seed ^ 0xFAC7FAC7ull),
          contracts_(o.seed ^ 0xC0A7C0A7ull), texts_(texts), c_(c), prefs_(db), intake_(db),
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
    Random restock_;   // a stream of its own, so that deliveries do not move the orders' draws
    Random money_;     // the same for bills, income and the staff's money
    Random sales_;     // and for the counter sales
    Random invoices_;  // and for the invoices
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
    // The shop keeps leva until the euro's first day and then changes over
    // through the program's own changeover; its plans are made in leva.
    void changeOverWhenDue(const QDate &day);
    Currency own(const QDate &day) const { return euro_ && day >= kEuroDay ? CurEur : CurLeva; }
    double inOwn(double leva, const QDate &day) const { return own(day) == CurEur ? levaToEuro(leva) : leva; }
    static inline const QDate kEuroDay{2026, 1, 1};
    bool euro_ = false;
    double tillLeft_ = 0; // the till after the last hand-over
    qint64 lastCashRow_ = 0;
    int serialNo_ = 0; // of the fiscal memories delivered
    double ordersPerMonth_;
    QHash<QString, qint64> categories_; // created as the clerk first books under them
};

} // namespace morlenta::maintenance::demo::flow
