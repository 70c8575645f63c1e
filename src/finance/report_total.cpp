#include "finance/report_total.h"

namespace morlenta::finance {

void ReportTotal::add(double amount, int currency)
{
    if (amount == 0)
        return; // a row of 0 converts nothing
    if (currency == CurUsd) {
        usd_ += amount;
        anyUsd_ = true;
        return;
    }
    // A row without a known id is in the own currency of the days it was written: leva.
    fixed_.add(amount, currency == CurEur ? CurEur : CurLeva);
}

QString ReportTotal::text() const
{
    QString t = amountText(Money::rounded(total())).trimmed() + QLatin1Char(' ') + currencyLabel(currency());
    if (anyUsd_)
        t += QStringLiteral("; ") + amountText(Money::rounded(usd_)).trimmed() + QLatin1Char(' ') +
             currencyLabel(CurUsd);
    return t;
}

QString InOutTotal::text(const QString &inCaption, const QString &outCaption) const
{
    return inCaption + QStringLiteral(": ") + in.text() + QStringLiteral("; ") + outCaption +
           QStringLiteral(": ") + out.text();
}

} // namespace morlenta::finance
