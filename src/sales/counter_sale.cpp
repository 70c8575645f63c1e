/*
 * Runs one counter sale. record checks the right and the stock, works out the list price in the
 * chosen currency, and checks what the clerk typed. It then calls fiscal::paySale, whose callback
 * posts the cash and the sold line. Each early return fills out so the panel can show corrected
 * values and focus a field. saleDay fills a SaleDay with the day's rates, and record calls it only
 * when several currencies are in use. An OutOfStock thrown during payment becomes the Gone
 * outcome.
 */
#include "sales/counter_sale.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "fiscal/fiscal_sale.h"

#include <cmath>

namespace morlenta::sales {

namespace {

// A whole, positive-or-not number of pieces; nothing when the text is not one.
std::optional<int> parsePieces(const QString &text)
{
    const std::optional<double> v = finance::parseAmount(text);
    // Only whole numbers pass, so 2.5 is refused. Anything larger than 1e9 in size is refused too,
    // which keeps the cast to int in range.
    if (!v || *v != std::floor(*v) || std::abs(*v) > 1e9)
        return std::nullopt;
    return static_cast<int>(*v);
}

} // namespace

bool CounterSale::saleDay(const QDate &today, SaleDay *day)
{
    const finance::RatesAnswer rates = finance::ratesOfDay(session_, today);
    if (rates.cancelled())
        return false;
    day->day = today;
    day->multiCurrency = finance::multiCurrency(session_.prefs);
    day->rates = rates.rates;
    day->own = finance::ownCurrency(*session_.db, today);
    return true;
}

CounterSaleOutcome CounterSale::record(const CounterSaleEntry &entry, const QDate &today, const QTime &now)
{
    Prompt &prompt = *session_.prompt;
    data::Database &db = *session_.db;
    CounterSaleOutcome out;
    const std::optional<SaleArticle> article = loadSaleArticle(db, entry.partId);
    // The article is read before this check. Without the Sales right, out keeps its default result
    // of Corrected and nothing is shown.
    if (!session_.hasRight(Right::Sales))
        return out;
    // A missing article, or a stock of zero or less, ends the sale as Gone.
    if (!article || article->amnt <= 0) {
        prompt.show(Prompt::messageCaption(), notInStockText(), PromptIcon::Warning);
        out.result = CounterSaleOutcome::Gone;
        return out;
    }

    // These fields are filled here as well, so day can be used when saleDay is not called.
    SaleDay day;
    day.day = today;
    day.multiCurrency = finance::multiCurrency(session_.prefs);
    day.own = finance::ownCurrency(db, today);
    const int currency = day.currency(entry.currency);
    if (day.multiCurrency) {
        // The list price in another currency needs today's rates before anything else.
        if (!saleDay(today, &day)) {
            out.result = CounterSaleOutcome::Cancelled;
            return out;
        }
    }
    const double listPrice = listPriceIn(*article, currency, day);

    const MoneyInput typed = parseMoney(entry.price, QStringLiteral("Единична цена"));
    std::optional<double> price;
    if (typed.ok())
        price = typed.value.amount();
    const std::optional<int> pieces = parsePieces(entry.amount);
    // When the typed text does not parse, the panel values fall back to the list price and one
    // piece.
    out.price = typed.ok() ? typed.value.amount() : listPrice;
    out.amount = pieces.value_or(1);
    // Without the right to change prices the list price applies, whatever the field says.
    if (!session_.hasRight(Right::ChangePrices))
        price = out.price = listPrice;

    // Each refusal shows an error, marks the outcome Corrected and focuses the field. It returns
    // out with whatever correction the caller set just before.
    auto refuse = [&](SaleField field, const QString &text) {
        prompt.show(Prompt::messageCaption(), text, PromptIcon::Error);
        out.result = CounterSaleOutcome::Corrected;
        out.focus = field;
        return out;
    };
    // A price with a third decimal is not rounded away: the receipt could not print it.
    if (session_.hasRight(Right::ChangePrices) && typed.fault == MoneyInput::Fault::TooManyDecimals)
        return refuse(SaleField::Price, typed.message);
    // Both prices are compared after Money::rounded, so a difference that rounding removes does
    // not trigger the question. Answering No returns Corrected with the list price back in the
    // panel.
    if (price && Money::rounded(*price) != Money::rounded(listPrice) &&
        !prompt.yesNo(QStringLiteral("Въвели сте различна цена от обявената!\nЖелаете ли да продължите?"))) {
        out.price = listPrice;
        out.focus = SaleField::Price;
        return out;
    }
    // This check is also reached without the right to change prices, so a list price of zero or
    // less stops the sale.
    if (!price || *price <= 0) {
        out.price = listPrice;
        return refuse(SaleField::Price, QStringLiteral("Въведете положителна цена!"));
    }
    if (!pieces || *pieces <= 0) {
        out.amount = 1;
        return refuse(SaleField::Amount, QStringLiteral("Въведете положително количество!"));
    }
    // When more pieces are asked for than are in stock, the panel is offered the whole stock as
    // the amount.
    if (*pieces > article->amnt) {
        out.amount = article->amnt;
        return refuse(SaleField::Amount, QStringLiteral("Въвели сте по-голямо количество от наличността!"));
    }
    // A serial names a single piece, so such a sale must be exactly one.
    if (!entry.serial.isEmpty() && *pieces != 1) {
        out.amount = 1;
        return refuse(SaleField::Amount, QStringLiteral("Въведете положително количество!"));
    }

    SoldLine line;
    line.partId = article->id;
    line.amount = *pieces;
    // The line keeps the rounded price in the sale currency; only the receipt is converted.
    line.price = Money::rounded(*price);
    line.currency = currency;
    line.serial = entry.serial;
    // The receipt in the own currency: a foreign price at the day's rate.
    const double rate = line.currency == day.own ? 1.0 : day.rate(line.currency);
    fiscal::SaleReceipt receipt;
    receipt.what = QStringLiteral("Продажба: ") + article->part;
    receipt.lines.append(
        {article->part, double(line.amount), Money::rounded(line.price * rate), fiscal::TaxKind::Goods});
    // This converts the rounded line total, not the sum of the rounded unit prices, so the two can
    // differ by rounding.
    receipt.payTo(Money::rounded(Money::rounded(line.price * line.amount) * rate));
    try {
        // The callback receives the receipt's unp. The till posting and the sold line are written
        // only inside it, so the sold line carries that number.
        fiscal::paySale(session_, receipt, [&](const QString &unp) {
            // The till and the sales log in the own currency of the day; closed leva books refuse.
            day.own = finance::postingCurrency(db, today);
            // The currency is mapped again with the posting currency, which may differ from the
            // own currency used for the receipt.
            line.currency = day.currency(line.currency);
            line.unp = unp;
            finance::postCash(
                db, session_.clerkId,
                {Money::product(line.amount, line.price), line.currency, QStringLiteral("Продажба")},
                QDateTime(today, now));
            out.posted = postSoldLine(db, line, day);
        });
    } catch (const OutOfStock &) {
        prompt.show(Prompt::messageCaption(), notInStockText(), PromptIcon::Warning);
        out.result = CounterSaleOutcome::Gone;
        return out;
    }
    // The panel gets the rounded price that was written and the amount sold.
    out.result = CounterSaleOutcome::Recorded;
    out.price = line.price;
    out.amount = line.amount;
    return out;
}

} // namespace morlenta::sales
