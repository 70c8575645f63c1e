/*
 * Fills the three balance fields of a till window and hides those of currencies that shownBalances
 * leaves out, asking it with the own currency of today. Multi-currency is passed as true, so every
 * currency offered today shows, and any other currency shows only while it holds money.
 */
#include "finance/balance_fields.h"

#include "common/money.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace morlenta::finance {

void showBalanceFields(data::Database &db, const std::array<double, 3> &balances,
                       const std::array<QLineEdit *, 3> &fields, QLabel *const (&labels)[3])
{
    for (size_t i = 0; i < 3; ++i)
        fields[i]->setText(amountText(balances[i]).trimmed());
    const auto shown = shownBalances(balances, ownCurrency(db, QDate::currentDate()), true);
    for (int c : {CurLeva, CurUsd, CurEur}) {
        const bool on =
            std::any_of(shown.begin(), shown.end(), [c](const ShownBalance &s) { return s.currency == c; });
        fields[size_t(c - 1)]->setVisible(on);
        // Index c - 1 maps leva, USD and EUR to slots 0, 1 and 2; a null label is skipped, so a
        // window may pass a field without a caption.
        if (labels[c - 1])
            labels[c - 1]->setVisible(on);
    }
}

} // namespace morlenta::finance
