#include "finance/report_total.h"

namespace morlenta::finance {

void ReportTotal::add(double amount, int currency)
{
    // Each row to the cent, as the list prints it: the total is the sum of the rows shown.
    const Money row = Money::fromAmount(amount);
    if (row.isZero())
        return; // a row of 0 converts nothing
    if (currency == CurUsd) {
        usd_ += row;
        anyUsd_ = true;
        return;
    }
    // A row without a known id is in the own currency of the days it was written: leva.
    fixed_.add(row, currency == CurEur ? CurEur : CurLeva);
}

QString ReportTotal::text() const
{
    QString t = sum().text() + QLatin1Char(' ') + currencyLabel(currency());
    if (anyUsd_)
        t += QStringLiteral("; ") + usd_.text() + QLatin1Char(' ') + currencyLabel(CurUsd);
    return t;
}

QString InOutTotal::text(const QString &inCaption, const QString &outCaption) const
{
    return inCaption + QStringLiteral(": ") + in.text() + QStringLiteral("; ") + outCaption +
           QStringLiteral(": ") + out.text();
}

} // namespace morlenta::finance
