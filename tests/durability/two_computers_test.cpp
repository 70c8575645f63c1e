// Two computers move the same row from one state to the next at the same
// moment: each on its own connection, after the window's own check has found
// the action allowed on both, both press the button together. Exactly one is
// accepted; the other is refused and writes nothing, so money, profit and pay
// are booked once.

#include "common/prompt.h"
#include "common/session.h"
#include "common/state_change.h"
#include "contracts/subscriptions.h"
#include "data/database.h"
#include "data/schema.h"
#include "field/externals.h"
#include "field/protocols.h"
#include "invoicing/invoice.h"
#include "invoicing/invoice_register.h"
#include "orders/external_dispatch.h"
#include "orders/order_parts.h"
#include "orders/order_settlement.h"
#include "sales/package_sale.h"
#include "sales/sale_posting.h"
#include "sales/sale_return.h"
#include "services/warranty_settlement.h"
#include "staff/salaries.h"
#include "support/db_fixture.h"
#include "support/every_right.h"

#include <QMutex>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace morlenta::test {
namespace {

// Fixed date handed to every action, so results never depend on the machine clock; kNow is that
// day at 11:20 and also feeds the completion and payment times.
const QDate kToday(2026, 12, 11);
const QDateTime kNow(kToday, QTime(11, 20));

// A clerk who answers Yes. With a latch, every question waits there until the
// other computer has reached its question too: both have read the same state
// and press Yes together.
class ClerkPrompt final : public Prompt {
public:
    // A null latch answers questions without waiting; the test passes one only to cases whose
    // action asks its question after reading the row.
    explicit ClerkPrompt(std::latch *together) : together_(together) {}
    // Every message shown is kept, so the test can take the last one as the refusal when an action
    // shows it instead of throwing.
    void show(const QString &, const QString &text, PromptIcon) override { shown << text; }
    // The latch starts at two, so the first computer to reach its question blocks here until the
    // second reaches its own; only then do both read Yes and write.
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons buttons) override
    {
        if (together_)
            together_->arrive_and_wait();
        // Yes to a Yes/No question and Ok to any other, so no question ever stops the action.
        return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    }
    void waitMessage(const QString &) override {}
    QStringList shown;

private:
    std::latch *together_;
};

using data::Database;

// One scenario, run by both computers at once; the expected rows in `after` hold only if exactly
// one of them went through.
struct Case {
    const char *action;
    // Runs on the fixture's connection before the threads start, after the previous case's rows
    // have been removed.
    std::function<void(Database &)> setup;
    // The window's check before the button; null: none. False fails the test.
    std::function<bool(Database &)> offered;
    // True when accepted. `computer` is 0 or 1 (for two different actions on one row).
    std::function<bool(Session &, int computer)> act;
    // When true, both prompts share the latch, so both computers have read the same state before
    // either writes.
    bool asks = false; // the action asks its question after reading the row
    // Compared only when exactly one computer was accepted; cases where the two computers do
    // different actions leave it empty because their refusals differ.
    QString refusal;   // the message of the refused computer; empty: not checked
    // What the single accepted action leaves: statement and value.
    std::vector<std::pair<const char *, double>> after;
};

// Inserts an unpaid order with the given id: porState 3 when ready, 1 otherwise, so order(db, 5,
// false) gives an open order in state 1. Returns the id passed in, not the insert's result.
qint64 order(Database &db, qint64 id, bool ready, const QString &client = QStringLiteral("Иван Петров"))
{
    db.insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), id},
                                           {QStringLiteral("clientNames"), client},
                                           {QStringLiteral("TypeWarr"), 0},
                                           {QStringLiteral("idClerk"), 2},
                                           {QStringLiteral("ready"), ready},
                                           {QStringLiteral("payed"), false},
                                           {QStringLiteral("porState"), ready ? 3 : 1}});
    return id;
}

// The insert's result is used as the firm's id, for a contract's client or a package's buyer.
qint64 firm(Database &db)
{
    return db.insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма ООД")}});
}

// A part bought at 6 and sold at 10 with the given stock; the package case starts at 5 and expects
// 3 after selling 2.
qint64 part(Database &db, int amnt)
{
    return db.insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Дисплей")},
                                               {QStringLiteral("inPrice"), 6.0},
                                               {QStringLiteral("ipVal"), 1},
                                               {QStringLiteral("salePrice"), 10.0},
                                               {QStringLiteral("opVal"), 1},
                                               {QStringLiteral("amnt"), amnt}});
}

// Runs a one-value query and returns it as qint64; used to find the row a case's setup made, such
// as the single external or protocol.
qint64 id(Database &db, const char *sql)
{
    return db.scalar(QString::fromUtf8(sql)).toLongLong();
}

// Turns a check that returns an optional refusal message into the bool that `offered` wants: no
// message means allowed.
bool notRefused(const std::optional<QString> &refusal)
{
    return !refusal;
}

// A contract of a firm with one unpaid instalment, dated after today.
void contract(Database &db, int dogNo)
{
    // The firm is inserted inside the argument list, so its id becomes the contract's client; the
    // one instalment of 60 is unpaid.
    db.insert(QStringLiteral("contracts"), {{QStringLiteral("DogNo"), dogNo},
                                            {QStringLiteral("DateDog"), QDate(2026, 1, 5)},
                                            {QStringLiteral("idClient"), firm(db)},
                                            {QStringLiteral("FreqVisit"), 1},
                                            {QStringLiteral("endDate"), QDate(2027, 12, 31)},
                                            {QStringLiteral("Taksa"), 60.0}});
    db.insert(QStringLiteral("paycontracts"),
              {{QStringLiteral("DogNo"), dogNo},
               {QStringLiteral("data"), QDateTime(QDate(2027, 1, 5), QTime(0, 0))},
               {QStringLiteral("suma"), 60.0},
               {QStringLiteral("payed"), false}});
}

// Builds the cases anew on each call. The lambdas hold only ids and constants, never a connection,
// so each one runs on whichever connection it is handed.
std::vector<Case> cases()
{
    using namespace orders;
    // Yields the window's check for order idPor in the given mode. It dereferences the loaded
    // record, so the case's setup must have made the order.
    auto entry = [](qint64 idPor, OrderMode mode) {
        return [=](Database &db) {
            return notRefused(orderEntryRefusal(db, *loadOrderRecord(db, idPor), mode));
        };
    };
    // Completes order 5 with fixed amounts and always returns true. A refused computer is
    // therefore seen only through a thrown StateChanged, which leaves its accepted flag false.
    auto completion = [](Session &s) {
        CompletionInput in;
        in.idPor = 5;
        in.clerkId = 2;
        in.amounts.trudClient = 20;
        in.amounts.trudClerk = 8;
        in.amounts.trans = 5;
        in.amounts.suma = 25;
        in.clientName = QStringLiteral("Иван Петров");
        in.today = kToday;
        in.now = kNow.time();
        completeOrder(s, in);
        return true;
    };
    // Unlike completion, a refused dispatch returns false and passes its message to the clerk
    // through the prompt, as the panel does.
    auto dispatch = [](Session &s) {
        // As the panel: a refusal is shown to the clerk.
        const auto refusal = recordDispatch(
            s, 5, {QStringLiteral("Сервиз Юг"), QStringLiteral("Пловдив"), true, true}, kToday);
        if (refusal)
            s.prompt->warning(*refusal);
        return !refusal;
    };
    // Pay actions on order 6: the suma of 40 is trudClient 30 plus taksa 10, which the cases
    // expect once in the till or on the firm's account and once in pech.
    auto payment = [](bool onAccount) {
        return [=](Session &s, int) {
            PaymentInput in;
            in.idPor = 6;
            in.clerkId = 2;
            in.amounts.trudClient = 30;
            in.amounts.taksa = 10;
            in.amounts.suma = 40;
            in.onAccount = onAccount;
            // On account, the firm is the one with the largest ID, the one the case's setup made.
            // In cash, no firm is needed and 0 is passed.
            in.firmId = onAccount ? int(id(*s.db, "select max(ID) from firms")) : 0;
            in.clientName = QStringLiteral("Фирма ООД");
            in.userId = 1;
            in.today = kToday;
            in.now = kNow.time();
            payOrder(s, in);
            return true;
        };
    };
    // Where the two computers do different actions, the after query adds the rows both could write
    // and expects 1, so the test passes whichever computer wins.
    return {
        {"order completed",
         [](Database &db) { order(db, 5, false); },
         entry(5, OrderMode::Complete),
         [=](Session &s, int) { return completion(s); },
         false,
         QStringLiteral("Поръчка  №5 вече е отчетена!"),
         {{"select count(*) from paymClerks where noPor = 5", 1},
          {"select count(*) from prihodi", 1},
          {"select sum(suma) from prihodi", 5}}},
        {"order paid in cash",
         [](Database &db) {
             // Order 6 is ready and has one open protocol; a single payment is expected to close
             // it, leaving no open protocol.
             order(db, 6, true);
             db.insert(QStringLiteral("protokol_ka"), {{QStringLiteral("idPor"), 6},
                                                       {QStringLiteral("ProtNo"), 1},
                                                       {QStringLiteral("closed"), false}});
         },
         entry(6, OrderMode::Pay),
         payment(false),
         false,
         QStringLiteral("Поръчка  №6 вече е платена!"),
         {{"select count(*) from kasa", 1},
          {"select sum(Suma) from kasa", 40},
          {"select sum(Pech) from pech", 40},
          {"select count(*) from protokol_ka where closed = false", 0}}},
        {"order paid on the firm's account",
         [](Database &db) {
             // The firm is made before the order, so payment(true) finds it as the largest firm
             // ID.
             firm(db);
             order(db, 6, true, QStringLiteral("Фирма ООД"));
         },
         entry(6, OrderMode::Pay),
         payment(true),
         false,
         QStringLiteral("Поръчка  №6 вече е платена!"),
         {{"select count(*) from payClient", 1},
          {"select count(*) from payNoFact", 1},
          {"select sum(Pech) from pech", 40},
          {"select count(*) from kasa", 0}}},
        {"order sent to an outside service",
         [](Database &db) { order(db, 5, false); },
         [](Database &db) { return notRefused(dispatchRefusal(db, 5)); },
         [=](Session &s, int) { return dispatch(s); },
         false,
         QStringLiteral("Тази поръчка е изпратена в Сервиз Юг и не е върната!"),
         {{"select count(*) from externals", 1}, {"select count(*) from OtherServices", 1}}},
        {"order completed on one computer and sent out on the other",
         [](Database &db) { order(db, 5, false); },
         entry(5, OrderMode::Complete),
         [=](Session &s, int computer) { return computer == 0 ? completion(s) : dispatch(s); },
         false,
         {},
         {{"select (select count(*) from externals) + (select count(*) from paymClerks)", 1},
          {"select count(*) from porychka where ready = true and porState = 5", 0}}},
        {"device back from the outside service",
         [](Database &db) {
             // Order 7 was sent out three days before today and is not back yet.
             order(db, 7, false);
             db.insert(QStringLiteral("externals"),
                       {{QStringLiteral("idPor"), 7},
                        {QStringLiteral("DateSend"), kToday.addDays(-3)},
                        {QStringLiteral("back"), false},
                        {QStringLiteral("payed"), false},
                        {QStringLiteral("Contragent"), QStringLiteral("Сервиз Юг")}});
         },
         nullptr,
         [](Session &s, int) {
             // Only Recorded counts as accepted. The later computer gets another result, such as
             // AlreadyBack, and writes nothing.
             return field::recordReturn(s, id(*s.db, "select id from externals"), {true, kToday, 50, 1}) ==
                    field::ReturnResult::Recorded;
         },
         false,
         {},
         {{"select count(*) from externals where back = true", 1}}},
        {"outside service paid",
         [](Database &db) {
             // A device already back, repaired, priced 50 in currency 1 and still unpaid.
             order(db, 7, false);
             db.insert(QStringLiteral("externals"),
                       {{QStringLiteral("idPor"), 7},
                        {QStringLiteral("back"), true},
                        {QStringLiteral("success"), true},
                        {QStringLiteral("Price"), 50.0},
                        {QStringLiteral("idVal"), 1},
                        {QStringLiteral("payed"), false},
                        {QStringLiteral("Contragent"), QStringLiteral("Сервиз Юг")}});
         },
         nullptr,
         [](Session &s, int) {
             // One payment of 50 is expected to write one till row and one expense. The second
             // computer's call must return something other than Paid.
             return field::payExternal(s, id(*s.db, "select id from externals"), 50, 1, kNow) ==
                    field::PayResult::Paid;
         },
         false,
         {},
         {{"select count(*) from kasa", 1}, {"select count(*) from expenses", 1}}},
        {"protocol extended",
         [](Database &db) {
             // Order 8 has one open protocol, No 3, ending today at 12:00.
             order(db, 8, false);
             db.insert(QStringLiteral("protokol_ka"), {{QStringLiteral("idPor"), 8},
                                                       {QStringLiteral("ProtNo"), 3},
                                                       {QStringLiteral("DateEnd"), kToday},
                                                       {QStringLiteral("TimeEnd"), QTime(12, 0)},
                                                       {QStringLiteral("closed"), false}});
         },
         nullptr,
         [](Session &s, int) {
             // After one extension the table holds two protocols with only one open. A second
             // extension would raise both counts.
             return field::extendProtocol(s, id(*s.db, "select id from protokol_ka")).result ==
                    field::Extension::Extended;
         },
         false,
         {},
         {{"select count(*) from protokol_ka", 2},
          {"select count(*) from protokol_ka where closed = false", 1}}},
        {"contract instalment paid",
         [](Database &db) { contract(db, 17); },
         nullptr,
         [](Session &s, int) { return contracts::payNextInstalment(s, 17, kNow); },
         true,
         QStringLiteral("Тази вноска вече е платена от друг компютър!"),
         {{"select count(*) from kasa", 1},
          {"select count(*) from payNoFact", 1},
          {"select sum(Pech) from pech", 60}}},
        {"contract cancelled on one computer and its instalment paid on the other",
         [](Database &db) { contract(db, 17); },
         nullptr,
         [](Session &s, int computer) {
             // Computer 0 cancels and computer 1 pays the same contract. Both ask their question,
             // so both have read the contract before either writes.
             return computer == 0 ? contracts::cancelContract(s, 17, kToday)
                                  : contracts::payNextInstalment(s, 17, kNow);
         },
         true,
         {},
         {{"select (select count(*) from contracts where AnulDate is not null) + (select count(*) from kasa)",
           1}}},
        {"salary paid",
         [](Database &db) {
             // A single active clerk with pay 500, paid for month 11 of 2026.
             db.insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Петър")},
                                                  {QStringLiteral("Active"), true},
                                                  {QStringLiteral("Pay"), 500.0}});
         },
         nullptr,
         [](Session &s, int) {
             // Accepted when paySalary's result converts to false; any value that converts to true
             // counts as a refusal.
             return !staff::paySalary(s, id(*s.db, "select max(id) from clerks"), 11, 2026, kNow);
         },
         false,
         {},
         {{"select count(*) from zaplati", 1},
          {"select count(*) from kasa", 1},
          {"select count(*) from expenses", 1}}},
        {"warranty claim settled",
         [](Database &db) {
             // The warranty giver's id becomes the claim's idDost.
             const qint64 giver =
                 db.insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Гарант")},
                                                        {QStringLiteral("Garant"), true}});
             order(db, 9, true);
             db.insert(QStringLiteral("otchet_warranties"), {{QStringLiteral("idPor"), 9},
                                                             {QStringLiteral("idDost"), giver},
                                                             {QStringLiteral("sumParts"), 20.0},
                                                             {QStringLiteral("sumTrud"), 10.0},
                                                             {QStringLiteral("Transport"), 0.0},
                                                             {QStringLiteral("ready"), false}});
         },
         nullptr,
         [](Session &s, int) {
             // Settles with parts 20, labour 10 and transport 0, the claim's own amounts; the till
             // expects 20 + 10 = 30 once.
             return services::settleClaim(s, 1, id(*s.db, "select id from otchet_warranties"), {20, 10, 0},
                                          kNow)
                        .result == services::SettleResult::Settled;
         },
         false,
         {},
         {{"select count(*) from kasa", 1},
          {"select sum(Suma) from kasa", 30},
          {"select count(*) from payments", 1}}},
        {"package closed",
         [](Database &db) {
             // Setup reserves 2 of 5 parts at 10 under computer PC-1 for the firm, through a
             // separate all-rights session on the fixture connection.
             const qint64 client = firm(db);
             sales::PackageLine line;
             line.idPart = part(db, 5);
             line.price = 10;
             line.amount = 2;
             // everyRight builds a Session on the given database; here it serves only to make the
             // reservation before the threads start.
             const Session s = everyRight(db);
             sales::reserveLine(s, QStringLiteral("PC-1"), client, line);
         },
         nullptr,
         [](Session &s, int) {
             sales::SaleDay day;
             day.day = kToday;
             // PC-1 matches the pcId each computer's session is given, so both close the same
             // reservation. A single close expects 2 × 10 = 20 in the till and stock 5 − 2 = 3.
             return sales::closePackage(s, QStringLiteral("PC-1"), id(*s.db, "select max(ID) from firms"),
                                        QStringLiteral("Фирма ООД"), true, day, 1, kNow)
                 .has_value();
         },
         false,
         {},
         {{"select count(*) from razpiski", 1},
          {"select count(*) from sprSales", 1},
          {"select count(*) from kasa", 1},
          {"select sum(Suma) from kasa", 20},
          {"select count(*) from payNoFact", 1},
          {"select amnt from parts", 3}}},
        {"sale taken back",
         [](Database &db) {
             // A sale of one part at 10 whose stock is 0; taking it back is expected to restore
             // stock to 1 and pay the 10 out of the till once.
             db.insert(QStringLiteral("sprSales"), {{QStringLiteral("idPart"), part(db, 0)},
                                                    {QStringLiteral("Data"), kToday},
                                                    {QStringLiteral("Price"), 10.0},
                                                    {QStringLiteral("idVal"), 1},
                                                    {QStringLiteral("amnt"), 1}});
         },
         nullptr,
         [](Session &s, int) {
             // The refund goes to the till, which is why exactly one kasa row is expected.
             return sales::returnSale(s, {id(*s.db, "select id from sprSales"), 1, sales::RefundTo::Till},
                                      kNow)
                        .result == sales::ReturnResult::Returned;
         },
         false,
         {},
         {{"select count(*) from kasa", 1}, {"select amnt from parts", 1}}},
        {"part taken back from an order",
         [](Database &db) {
             // Order 11 has 2 parts at 15, so its parts total is 30; a single take-back is
             // expected to bring stock from 0 to 2 and the total to 0.
             order(db, 11, false);
             // The order helper writes no sums, so they are set here to match the parts line.
             db.execute(QStringLiteral("update porychka set sumParts = 30, sumAll = 30 where idPor = 11"));
             db.insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 11},
                                                      {QStringLiteral("idPart"), part(db, 0)},
                                                      {QStringLiteral("amnt"), 2},
                                                      {QStringLiteral("priceLV"), 15.0}});
         },
         nullptr,
         [](Session &s, int) {
             return orders::takeBackPart(s, 11, id(*s.db, "select id from PartsInPor"), QString(), kNow).done;
         },
         false,
         {},
         {{"select amnt from parts", 2},
          {"select count(*) from Part_Moves", 1},
          {"select sumParts from porychka where idPor = 11", 0}}},
        {"amounts invoiced",
         [](Database &db) {
             // One amount of 120 waiting to be invoiced for the firm; a saved invoice consumes it,
             // leaving no payNoFact row.
             db.insert(QStringLiteral("payNoFact"), {{QStringLiteral("idClient"), firm(db)},
                                                     {QStringLiteral("data"), kToday},
                                                     {QStringLiteral("opis"), QStringLiteral("Ремонт")},
                                                     {QStringLiteral("suma"), 120.0}});
         },
         nullptr,
         [](Session &s, int) {
             // Accepted unless saveInvoice throws: the refused computer is expected to get
             // StateChanged with the already-invoiced message.
             invoicing::InvoiceHeader h;
             h.date = h.dateNa = kToday;
             h.clientId = int(id(*s.db, "select max(ID) from firms"));
             h.name = QStringLiteral("Фирма ООД");
             invoicing::Invoice invoice(false);
             invoicing::InvoiceLine line;
             line.stoka = QStringLiteral("Ремонт");
             line.merka = QStringLiteral("бр.");
             line.price = 120;
             invoice.appendLine(line);
             invoice.setPayment(true, false);
             invoicing::saveInvoice(s, h, invoice, {id(*s.db, "select id from payNoFact")});
             return true;
         },
         false,
         QStringLiteral("Сумите за фактуриране вече са фактурирани от друг компютър!"),
         {{"select count(*) from FactData", 1}, {"select count(*) from payNoFact", 0}}},
        {"invoice cancelled",
         [](Database &db) {
             // An invoice already stored; a cancel sets Deleted, and exactly one cancellation is
             // expected.
             db.insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QStringLiteral("0000000001")},
                                                    {QStringLiteral("data"), QDateTime(kToday, QTime(0, 0))},
                                                    {QStringLiteral("EndSum"), 120.0}});
         },
         nullptr,
         [](Session &s, int) {
             return invoicing::cancelInvoice(s, id(*s.db, "select id from FactData"), kToday);
         },
         false,
         {},
         {{"select count(*) from FactData where Deleted is not null", 1}}},
    };
}

// Keeps the database from filling up between cases: rememberStart records each table's starting
// state, and restoreStart removes whatever was added since.
class TwoComputersTest : public DbTest {
protected:
    // The new database's own rows (the administrator, the currencies...) by table.
    void rememberStart()
    {
        // The declared tables only: a search index's own tables follow theirs.
        for (const data::TableDef &def : data::schemaTables()) {
            const QString t = QString::fromLatin1(def.name);
            // Tables with an id keep rows up to their largest starting id, so a table holding ids
            // 1 to 3 later loses only rows with id > 3. Tables without an id are emptied only if
            // they started empty; others are left as they are.
            if (def.find(QStringLiteral("id")))
                start_.append(
                    {t, db().scalar(QStringLiteral("select coalesce(max(id), 0) from ") + t).toLongLong()});
            else if (db().scalar(QStringLiteral("select count(*) from ") + t).toInt() == 0)
                start_.append({t, -1});
        }
    }
    // Back to the new database for the next case.
    void restoreStart()
    {
        // A negative mark means the table started empty, so every row goes.
        for (const auto &[table, last] : start_)
            if (last < 0)
                db().execute(QStringLiteral("delete from ") + table);
            else
                db().execute(QStringLiteral("delete from ") + table + QStringLiteral(" where id > ?"),
                             {last});
    }

private:
    // Pairs of table name and largest starting id, or -1 for a table without an id that started
    // empty.
    QList<std::pair<QString, qint64>> start_;
};

TEST_P(TwoComputersTest, OneOfTwoComputersMovesTheRowAndTheOtherIsRefused)
{
    // Snapshot the fresh database once, before any case has written, so each later restore returns
    // to that same starting point.
    rememberStart();
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.action);
        // Clears the previous case's rows first, so the counts in `after` see only this case's
        // writes.
        restoreStart();
        c.setup(db());

        // `start` makes both computers finish connecting and checking before either acts.
        // `together` is used only by cases whose action asks a question.
        std::latch start(2), together(2);
        bool accepted[2] = {false, false};
        QString refusal[2], failure[2];
        auto computer = [&](int i) {
            // Each computer works on its own connection, not the fixture's, so the two actions
            // race as two separate clients.
            auto conn = openAnother();
            ClerkPrompt prompt(c.asks ? &together : nullptr);
            Session s = everyRight(*conn);
            s.prompt = &prompt;
            s.pcId = QStringLiteral("PC-1");
            // A failed check is recorded, but the thread still arrives at `start`; returning early
            // would leave the other computer waiting there forever.
            if (c.offered && !c.offered(*conn))
                failure[i] = QStringLiteral("the window refused the action before the button");
            start.arrive_and_wait();
            try {
                // A normal return gives acceptance; a refusal thrown as StateChanged leaves the
                // flag false.
                accepted[i] = c.act(s, i);
            } catch (const StateChanged &e) {
                refusal[i] = e.message();
            } catch (const std::exception &e) {
                failure[i] = QString::fromUtf8(e.what());
            }
            // Without an exception, the last message shown to the clerk stands as the refusal, as
            // with dispatch.
            if (refusal[i].isEmpty() && !prompt.shown.isEmpty())
                refusal[i] = prompt.shown.last();
        };
        // Index 0 and 1 reach act, which lets mixed cases give each computer a different action.
        std::thread a(computer, 0), b(computer, 1);
        a.join();
        b.join();
        EXPECT_EQ(failure[0], QString());
        EXPECT_EQ(failure[1], QString());
        // Exactly one acceptance: none or both fail the case.
        EXPECT_EQ(int(accepted[0]) + int(accepted[1]), 1);
        // Checked only when one computer won, picking the refusal of the one that did not.
        if (!c.refusal.isEmpty() && accepted[0] != accepted[1]) {
            EXPECT_EQ(refusal[accepted[0] ? 1 : 0], c.refusal);
        }
        // Read on the fixture connection after both threads have joined, so both writes have
        // finished.
        for (const auto &[sql, value] : c.after) {
            EXPECT_DOUBLE_EQ(db().scalar(QString::fromUtf8(sql)).toDouble(), value) << sql;
        }
    }
}

MORLENTA_ON_BOTH_ENGINES(TwoComputersTest);

} // namespace
} // namespace morlenta::test
