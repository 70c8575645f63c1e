// Every guarded posting refuses a clerk without its right by itself, whatever
// window or path calls it, and writes nothing; the same clerk holding only
// that right is not refused for it.

#include "common/right_check.h"

#include "clima/clima_orders.h"
#include "clima/field_visits.h"
#include "common/prompt.h"
#include "data/database.h"
#include "field/externals.h"
#include "field/protocols.h"
#include "finance/bookings.h"
#include "finance/cash_desk.h"
#include "invoicing/banks.h"
#include "invoicing/invoice.h"
#include "invoicing/invoice_register.h"
#include "orders/external_dispatch.h"
#include "orders/order_intake.h"
#include "orders/order_parts.h"
#include "orders/order_register.h"
#include "orders/order_settlement.h"
#include "orders/order_work.h"
#include "orders/work_operations.h"
#include "sales/client_firms.h"
#include "sales/counter_sale.h"
#include "sales/package_sale.h"
#include "sales/sale_posting.h"
#include "sales/sale_return.h"
#include "services/short_services.h"
#include "services/warranty_settlement.h"
#include "shell/data_clearing.h"
#include "shell/own_firm.h"
#include "staff/clerks.h"
#include "staff/salaries.h"
#include "stock/delivery.h"
#include "stock/name_list.h"
#include "stock/parts_catalogue.h"
#include "stock/supplier_return.h"
#include "stock/suppliers.h"
#include "support/session_fixture.h"

#include <QFile>

#include <functional>
#include <string>
#include <vector>

using namespace morlenta;
using morlenta::test::SessionTest;

namespace {

// Answers No and says nothing: the postings run with whatever they are given.
class QuietPrompt final : public Prompt {
public:
    // Messages are dropped, so nothing is shown during the run.
    void show(const QString &, const QString &, PromptIcon) override {}
    // Every question gets the same No, so the outcome does not depend on anyone answering.
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::No;
    }
    void waitMessage(const QString &) override {}
};

// How a posting answers a clerk without the right.
enum class Refusal {
    Thrown, // RightRefused, as a failed write
    Silent, // its own "not allowed" result
};

// One guarded posting: its name for traces, the rights any one of which allows it, the call that
// runs it with fixed inputs, how it refuses, and any rights it needs besides.
struct Case {
    const char *posting;
    // The first entry is the position that a thrown RightRefused must report when all of these are
    // withheld.
    std::vector<int> rights; // any one of them allows the posting
    // Runs the posting; true when it reported the refusal its own way.
    std::function<bool(Session &)> run;
    Refusal refusal = Refusal::Thrown;
    // Only the package line at another price uses this: Sales is granted with ChangePrices, so
    // that the second pass tests ChangePrices on its own.
    std::vector<int> needs = {}; // rights it needs besides, granted throughout
};

// An article on the shelf at 20.00 (see the test), and a package line for it.
constexpr qint64 kArticle = 1;
// The line takes one piece of kArticle at the given price; 20 matches the shelf price set in the
// test, and 15 differs from it.
sales::PackageLine packageLine(double price)
{
    sales::PackageLine l;
    l.idPart = kArticle;
    l.amount = 1;
    l.price = price;
    return l;
}

// A fixed moment is passed to every posting, so each run gets the same inputs.
const QDateTime kNow(QDate(2026, 11, 20), QTime(10, 30));

// Builds the cases afresh on each call, and the test calls it once for each pass. Ids such as 1
// and empty inputs are enough, since only the right check has to be reached; with the right
// granted, a failure for another reason counts as not refused.
std::vector<Case> cases(const QString &archive)
{
    using namespace orders;
    return {
        {"completion",
         {Right::CompleteOrder},
         [](Session &s) {
             completeOrder(s, CompletionInput{1, 1, {}, {}, 0, {}, kNow.date(), kNow.time()});
             return false;
         }},
        {"order payment",
         {Right::PayOrder},
         [](Session &s) {
             PaymentInput in;
             in.idPor = 1;
             in.today = kNow.date();
             payOrder(s, in);
             return false;
         }},
        {"part issued to an order",
         {Right::OrderPartsAndWork, Right::CompleteOrder},
         [](Session &s) {
             // Either OrderPartsAndWork or CompleteOrder allows this, and the second pass tries
             // each of them alone.
             issuePart(s, 1, {}, PartPick{1, 1, {}}, kNow);
             return false;
         }},
        {"part taken back from an order",
         {Right::OrderPartsAndWork, Right::CompleteOrder},
         [](Session &s) {
             takeBackPart(s, 1, 1, {}, kNow);
             return false;
         }},
        {"delivery",
         {Right::Deliveries},
         [](Session &s) {
             stock::closeDelivery(s, {1, kNow.date(), true, 1, kNow}, {}, {});
             return false;
         }},
        {"return to the supplier",
         {Right::Deliveries},
         [](Session &s) {
             stock::returnToSupplier(s, {1, 1, 1, {}, true, 1, kNow});
             return false;
         }},
        {"counter sale",
         {Right::Sales},
         [](Session &s) {
             // The counter sale reports a missing right as the Corrected result instead of
             // throwing.
             return sales::CounterSale(s)
                        .record({1, QStringLiteral("10"), QStringLiteral("1")}, kNow.date(), kNow.time())
                        .result == sales::CounterSaleOutcome::Corrected;
         },
         Refusal::Silent},
        {"package sale",
         {Right::Sales},
         [](Session &s) {
             sales::SaleDay day;
             day.day = kNow.date();
             sales::closePackage(s, QStringLiteral("pc"), 1, QStringLiteral("Фирма"), true, day, 1, kNow);
             return false;
         }},
        {"cancelled sale",
         {Right::SalesReport},
         [](Session &s) {
             // Returning a sale answers a missing right with NotAllowed.
             return sales::returnSale(s, {1, 1}, kNow).result == sales::ReturnResult::NotAllowed;
         },
         Refusal::Silent},
        {"advance",
         {Right::Advances},
         [](Session &s) {
             staff::addItem(s, 1, staff::ItemKind::Advance, QStringLiteral("10"), {}, kNow);
             return false;
         }},
        {"deduction",
         {Right::DeductionsBonuses},
         [](Session &s) {
             staff::addItem(s, 1, staff::ItemKind::Deduction, QStringLiteral("10"), QStringLiteral("Щета"),
                            kNow);
             return false;
         }},
        {"bonus",
         {Right::DeductionsBonuses},
         [](Session &s) {
             staff::addItem(s, 1, staff::ItemKind::Bonus, QStringLiteral("10"), QStringLiteral("Премия"),
                            kNow);
             return false;
         }},
        {"salary",
         {Right::SalaryPayment},
         [](Session &s) {
             staff::paySalary(s, 1, 10, 2026, kNow);
             return false;
         }},
        {"invoice",
         {Right::IssueInvoice},
         [](Session &s) {
             invoicing::saveInvoice(s, {}, invoicing::Invoice());
             return false;
         }},
        {"invoice printed again",
         {Right::IssueInvoice, Right::InvoiceRegister},
         [](Session &s) {
             invoicing::updateInvoice(s, {}, invoicing::Invoice());
             return false;
         }},
        {"cancelled invoice",
         {Right::InvoiceRegister},
         [](Session &s) {
             invoicing::cancelInvoice(s, 1, kNow.date());
             return false;
         }},
        {"expense",
         {Right::IncomeExpenses},
         [](Session &s) {
             finance::book(s, finance::BookingKind::Expense, std::nullopt, QStringLiteral("10"),
                           QStringLiteral("Ток"), kNow);
             return false;
         }},
        {"short services",
         {Right::NewOrder},
         [](Session &s) {
             services::recordBatch(s, 1, {}, kNow);
             return false;
         }},
        {"warranty settlement",
         {Right::WarrantyReports},
         [](Session &s) {
             services::settleClaim(s, 1, 1, {1, 1, 1}, kNow);
             return false;
         }},
        {"return from an outside service",
         {Right::ExternalService},
         [](Session &s) {
             field::recordReturn(s, 1, {true, kNow.date(), 10, 1});
             return false;
         }},
        {"payment of an outside service",
         {Right::ExternalService},
         [](Session &s) {
             field::payExternal(s, 1, 10, 1, kNow);
             return false;
         }},
        {"extended protocol",
         {Right::Protocols},
         [](Session &s) {
             field::extendProtocol(s, 1);
             return false;
         }},
        {"air-conditioner order",
         {Right::MountingOrder},
         [](Session &s) {
             clima::saveClima(s, clima::ClimaInput{}, kNow.date());
             return false;
         }},
        {"mounting article",
         {Right::MountingOrder},
         [](Session &s) {
             clima::addMountingArticle(s, QStringLiteral("Климатик"));
             return false;
         }},
        {"subscription visit",
         {Right::MountingOrder},
         [](Session &s) {
             clima::recordSubscriptionVisit(s, 1, 1, QStringLiteral("Почистен"), kNow.date());
             return false;
         }},
        {"visit request deleted",
         {Right::MountingOrder},
         [](Session &s) {
             clima::deleteVisit(s, 1);
             return false;
         }},
        {"other service",
         {Right::OrderPartsAndWork},
         [](Session &s) {
             services::OtherService o{0, QStringLiteral("Сервиз Юг"), QStringLiteral("Пловдив")};
             services::saveOtherService(s, o);
             return false;
         }},
        {"short service in the price list",
         {Right::EditPriceLists},
         [](Session &s) {
             services::ShortService o{0, QStringLiteral("Смяна на стъкло"), 20, 5};
             services::saveShortService(s, o);
             return false;
         }},
        {"short services deleted",
         {Right::EditPriceLists},
         [](Session &s) {
             services::deleteShortServices(s, {1});
             return false;
         }},
        {"bank account",
         {Right::IssueInvoice},
         [](Session &s) {
             invoicing::BankAccount a{0,
                                      QStringLiteral("Банка"),
                                      QStringLiteral("12345678"),
                                      QStringLiteral("BG80BNBG96611020345678"),
                                      {}};
             invoicing::saveBank(s, a);
             return false;
         }},
        {"non-invoiced amounts deleted",
         {Right::NonInvoiced},
         [](Session &s) {
             invoicing::deleteNoFact(s, {1});
             return false;
         }},
        {"client firm",
         {Right::ClientAccounts},
         [](Session &s) {
             sales::ClientFirm f;
             f.name = QStringLiteral("Фирма ООД");
             sales::saveClientFirm(s, f);
             return false;
         }},
        {"client firm deleted",
         {Right::ClientAccounts},
         [](Session &s) {
             sales::deleteClientFirm(s, 1);
             return false;
         }},
        {"income category",
         {Right::IncomeExpenses},
         [](Session &s) {
             qint64 id = 0;
             finance::saveCategory(s, finance::BookingKind::Income, id, QStringLiteral("Наем"));
             return false;
         }},
        {"stock prices",
         {Right::ChangePrices},
         [](Session &s) {
             // The list price stays 20.00: the package lines below are priced by it.
             stock::saveStockPrices(s, kArticle, 18, 20, 1, 5);
             return false;
         }},
        {"package line at the listed price",
         {Right::Sales},
         [](Session &s) {
             // At the list price of 20, Sales alone allows the line; this must run after the stock
             // prices case has left that price unchanged.
             sales::PackageLine l = packageLine(20);
             sales::reserveLine(s, QStringLiteral("pc"), 1, l);
             return false;
         }},
        {"package line at another price",
         {Right::ChangePrices},
         [](Session &s) {
             // At 15, away from the list price, the line needs ChangePrices as well as Sales.
             sales::PackageLine l = packageLine(15);
             sales::reserveLine(s, QStringLiteral("pc"), 1, l);
             return false;
         },
         Refusal::Thrown,
         {Right::Sales}},
        {"package line given back",
         {Right::Sales},
         [](Session &s) {
             sales::releaseLine(s, QStringLiteral("pc"), 1);
             return false;
         }},
        {"package given back",
         {Right::Sales},
         [](Session &s) {
             sales::releasePackage(s, QStringLiteral("pc"));
             return false;
         }},
        {"cash desk entry",
         {Right::CashDesk},
         [](Session &s) {
             finance::CashDesk(s).record({QStringLiteral("10"), true, 1, QStringLiteral("Ток")}, kNow);
             return false;
         }},
        {"catalogue article",
         {Right::PartsCatalogue},
         [](Session &s) {
             stock::PartEntry e;
             e.part = QStringLiteral("Батерия BL-5C");
             stock::PartsCatalogue(*s.db, *s.prompt).save(s, e);
             return false;
         }},
        // The look-up lists: a new name each time, so that only a refusal refuses.
        {"part type",
         {Right::PartsCatalogue, Right::Deliveries, Right::EditPriceLists},
         [](Session &s) {
             // The counter is static, so it keeps counting across both passes and both calls of
             // cases(). A name that already existed could make save return no value, which would
             // be read as a refusal.
             static int n = 0;
             return !stock::NameList(s, stock::NameListKind::PartTypes)
                         .save({}, QStringLiteral("Вид %1").arg(++n))
                         .has_value();
         },
         Refusal::Silent},
        {"device brand",
         {Right::NewOrder, Right::MountingOrder, Right::EditOrder, Right::EditPriceLists},
         [](Session &s) {
             // The brands use the same counter scheme, so each save offers a name not seen before.
             static int n = 0;
             return !stock::NameList(s, stock::NameListKind::DeviceBrands)
                         .save({}, QStringLiteral("Марка %1").arg(++n))
                         .has_value();
         },
         Refusal::Silent},
        {"supplier",
         {Right::Suppliers},
         [](Session &s) {
             stock::Supplier o{0, QStringLiteral("Мобиленд ООД"), {}, false};
             stock::saveSupplier(s, *s.prompt, o, false);
             return false;
         }},
        {"clerk and his rights",
         {Right::Clerks},
         [](Session &s) {
             staff::Clerk c;
             c.name = QStringLiteral("Петър");
             c.nick = QStringLiteral("petar");
             // Sixty ones, the same length as the rights strings built by allBut and only, so this
             // clerk would hold every right.
             c.rights = QString(60, QLatin1Char('1'));
             staff::ClerkStore(s).save(c, QStringLiteral("парола"));
             return false;
         }},
        {"new repair order",
         {Right::NewOrder, Right::MountingOrder},
         [](Session &s) {
             IntakeInput in;
             in.clientName = QStringLiteral("Иван Петров");
             OrderIntake(*s.db).save(s, in, 0, kNow.date(), kNow.time());
             return false;
         }},
        {"device, brand and model added to the look-up lists",
         {Right::NewOrder, Right::MountingOrder, Right::EditOrder, Right::EditPriceLists},
         [](Session &s) {
             OrderIntake lists(*s.db);
             // A RightRefused from this first add ends the run, so the refusal shown is the one
             // for adding an article.
             lists.addArticle(s, QStringLiteral("Телефон"));
             lists.addBrand(s, QStringLiteral("Nokia"));
             lists.addModel(s, QStringLiteral("Nokia"), QStringLiteral("3310"));
             return false;
         }},
        {"order waiting for parts",
         {Right::OrderRegister},
         [](Session &s) {
             markWaitingForParts(s, 1, QStringLiteral("Мария"), kNow.date());
             return false;
         }},
        {"order note",
         {Right::OrderRegister},
         [](Session &s) {
             saveOrderNote(s, 1, QStringLiteral("Обади се"));
             return false;
         }},
        {"order sent to an outside service",
         {Right::ExternalService, Right::NewOrder, Right::MountingOrder},
         [](Session &s) {
             recordDispatch(s, 1, {QStringLiteral("Сервиз Юг"), QStringLiteral("Пловдив"), true, true},
                            kNow.date());
             return false;
         }},
        {"idle technician released for an outside service",
         {Right::ExternalService},
         [](Session &s) {
             releaseIdleTechnician(s, 1);
             return false;
         }},
        {"work line added",
         {Right::CompleteOrder},
         [](Session &s) {
             addWorkLine(s, 1, OperationChoice{1, {}, QStringLiteral("Смяна"), {}}, Basis::Paid, PayRule{},
                         0);
             return false;
         }},
        {"work line removed",
         {Right::CompleteOrder},
         [](Session &s) {
             removeWorkLine(s, 1, 1, Basis::Paid, PayRule{3, 5, 5});
             return false;
         }},
        {"work shares after a change of technician",
         {Right::CompleteOrder},
         [](Session &s) {
             reshareLines(s, 1, Basis::Paid, 10);
             return false;
         }},
        {"order lines repriced",
         {Right::OrderPartsAndWork, Right::CompleteOrder},
         [](Session &s) {
             repriceLines(s, 1, Basis::Paid, PayRule{}, 0, {});
             return false;
         }},
        {"order money",
         {Right::OrderPartsAndWork, Right::CompleteOrder},
         [](Session &s) {
             writeOrderMoney(s, 1, OrderAmounts{}, Basis::Paid, {});
             return false;
         }},
        {"work operation",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperation op;
             op.classification = QStringLiteral("NOKIA\\");
             op.operation = QStringLiteral("Смяна на дисплей");
             WorkOperations(s).saveOperation(op);
             return false;
         }},
        {"work operation price",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).setPrice(1, OpPrice::Client, 12);
             return false;
         }},
        {"work operations deleted",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).deleteOperations({1});
             return false;
         }},
        {"work operations filed under a group",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).fileOperations({1}, 1);
             return false;
         }},
        {"work operation brand",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).ensureBrand(QStringLiteral("SONY"));
             return false;
         }},
        {"work operation root group",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).addRoot(QStringLiteral("SONY"));
             return false;
         }},
        {"work operation group",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).addGroup(1, QStringLiteral("Дисплеи"));
             return false;
         }},
        {"work operation group renamed",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).renameGroup(1, QStringLiteral("Дисплеи"));
             return false;
         }},
        {"work operation group moved",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).moveGroup(1, 2);
             return false;
         }},
        {"work operation group deleted",
         {Right::EditPriceLists},
         [](Session &s) {
             WorkOperations(s).deleteGroup(1);
             return false;
         }},
        {"own firm data changed",
         {Right::OwnFirm},
         [](Session &s) {
             shell::OwnFirm f;
             f.name = QStringLiteral("Друга фирма ООД");
             shell::saveOwnFirm(s, f);
             return false;
         }},
        {"data clearing",
         {Right::Restore},
         [archive](Session &s) {
             const shell::ClearOutcome out = shell::clearData(s, {}, archive, {});
             // Clearing reports a refusal through its outcome, with the same text that
             // RightRefused carries.
             return !out.ok && out.message == rightRefusedText();
         },
         Refusal::Silent},
    };
}

// True when `c` refused the session's clerk for want of the right.
bool refused(const Case &c, Session &s)
{
    // Runs the posting and turns each way of refusing into true; a silent case's own true passes
    // straight through.
    try {
        return c.run(s);
    } catch (const RightRefused &) {
        // A thrown RightRefused counts as a refusal for either kind of case.
        return true;
    } catch (const std::exception &) {
        return false; // refused for another reason: the right was granted
    }
}

// Every right but `positions`, or none but `position`.
QString allBut(const std::vector<int> &positions)
{
    // Rights are a string of 60 characters, where '1' grants and '2' withholds, counted from 1, so
    // position p is r[p - 1]; positions {3} give '1' everywhere but the third character.
    QString r(60, QLatin1Char('1'));
    for (int p : positions)
        r[p - 1] = QLatin1Char('2');
    return r;
}
QString only(int position, const std::vector<int> &besides)
{
    // Starts with everything withheld, grants `besides`, then grants `position`: position 5 with
    // no besides leaves only the fifth character '1'.
    QString r(60, QLatin1Char('2'));
    for (int p : besides)
        r[p - 1] = QLatin1Char('1');
    r[position - 1] = QLatin1Char('1');
    return r;
}

} // namespace

// A session fixture whose test compares the database before and after each refused posting.
class PostingRightsTest : public SessionTest {
protected:
    // What any posting would change: every table's rows and the stock.
    QStringList fingerprint()
    {
        // One "name=count" entry per table, in the order tables() lists them, so two fingerprints
        // are equal only when every count matches.
        QStringList out;
        for (const QString &t : db().tables())
            out << t + QLatin1Char('=') + db().scalar(QStringLiteral("select count(*) from ") + t).toString();
        // The stock sum catches a posting that changes quantities without adding or removing rows.
        out << db().scalar(QStringLiteral("select coalesce(sum(amnt), 0) from parts")).toString();
        return out;
    }
};

TEST_P(PostingRightsTest, EachPostingNeedsItsRightAndWritesNothingWithout)
{
    // Installed before any case runs, so no posting waits on a dialog.
    QuietPrompt quiet;
    session.prompt = &quiet;
    // The clearing case would write its archive here, and the first pass requires that the file
    // never appears.
    const QString archive = tempPath(QStringLiteral("before clearing.srz"));
    // The cases refer to the article by the id kArticle, so the insert must produce exactly that
    // id, or the test stops.
    ASSERT_EQ(db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("LCD 3310")},
                                                    {QStringLiteral("salePrice"), 20.0},
                                                    {QStringLiteral("opVal"), 1},
                                                    {QStringLiteral("amnt"), 5}}),
              kArticle);
    // The shop's data as entered at the first start: changing it needs a right.
    db().execute(QStringLiteral("insert into myinfo (Name) values (?)"), {QStringLiteral("Сервиз ООД")});
    // Taken after the setup, so that only changes made by the cases count.
    const QStringList before = fingerprint();
    for (const Case &c : cases(archive)) {
        // Every failure in this iteration carries the posting's name.
        SCOPED_TRACE(c.posting);
        // Every right is granted except the case's own, so nothing else can be what refuses it.
        session.rights = allBut(c.rights);
        if (c.refusal == Refusal::Thrown) {
            try {
                // A Thrown case must not return; if it does, it was not refused.
                c.run(session);
                ADD_FAILURE() << "not refused";
            } catch (const RightRefused &e) {
                // When several alternative rights are withheld, the refusal must name the first
                // one listed in the case.
                EXPECT_EQ(e.position(), c.rights.front());
                EXPECT_EQ(e.message(), rightRefusedText());
            }
        } else {
            EXPECT_TRUE(refused(c, session));
        }
        // A refused posting must leave every table count and the stock sum as they were, and no
        // archive file behind.
        EXPECT_EQ(fingerprint(), before);
        EXPECT_FALSE(QFile::exists(archive));
    }
    // Any one of its rights alone: never refused for want of a right.
    for (const Case &c : cases(archive)) {
        for (int right : c.rights) {
            SCOPED_TRACE(std::string(c.posting) + " with right " + std::to_string(right));
            // Grants this one right plus the case's needs and withholds all the others.
            session.rights = only(right, c.needs);
            // An exception other than RightRefused still passes, since the fixed ids and empty
            // inputs may fail once the right check is behind them.
            EXPECT_FALSE(refused(c, session));
        }
    }
}

MORLENTA_ON_BOTH_ENGINES(PostingRightsTest);
