#pragma once

// Whether the stored invoices add up on paper, worked out here in whole
// numbers from the stored columns as a person checks a printed invoice:
// each line's value is quantity × unit price rounded to the stotinka, halves
// away from zero; the base is their sum, the VAT a fifth of the base rounded
// the same way, the total base + VAT (without VAT: the sum, base and VAT 0).
// The register's list must show the very figures stored.

#include "data/database.h"
#include "invoicing/invoice_register.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace morlenta::test {

// `amount` × 10^decimals when the stored double holds no more decimals than that.
inline std::optional<qint64> scaledExactly(double amount, int decimals)
{
    const double scaled = amount * std::pow(10.0, decimals);
    const qint64 whole = std::llround(scaled);
    if (std::fabs(scaled - static_cast<double>(whole)) > 1e-4)
        return std::nullopt;
    return whole;
}

// n / d, halves away from zero (d > 0).
inline qint64 roundedAway(qint64 n, qint64 d)
{
    const qint64 q = (std::llabs(n) * 2 + d) / (2 * d);
    return n < 0 ? -q : q;
}

// One text per invoice or line that does not add up; empty when every one does.
inline QStringList invoicesOffPaper(data::Database &db)
{
    QStringList faults;
    auto fault = [&](const QString &factNo, const QString &what) {
        faults << factNo + QStringLiteral(": ") + what;
    };
    for (const QVariantList &d : db.rows(
             QStringLiteral("select FactNo, VatReg, SumNoDDS, DDS, EndSum from FactData order by FactNo"))) {
        const QString no = d[0].toString();
        qint64 lineSum = 0;
        for (const QVariantList &l :
             db.rows(QStringLiteral("select Amnt, EUPrice, Suma from FactOpis where FactNo = ? order by id"),
                     {no})) {
            const auto quantity = scaledExactly(l[0].toDouble(), 0);
            const auto price = scaledExactly(l[1].toDouble(), 4);
            const auto value = scaledExactly(l[2].toDouble(), 2);
            if (!quantity || !price || !value) {
                fault(no, QStringLiteral("line %1 × %2 = %3 is not whole pieces, a price of four decimals "
                                         "and a value in stotinki")
                              .arg(l[0].toDouble(), 0, 'g', 17)
                              .arg(l[1].toDouble(), 0, 'g', 17)
                              .arg(l[2].toDouble(), 0, 'g', 17));
                continue;
            }
            const qint64 expected = roundedAway(*quantity * *price, 100);
            if (*value != expected)
                fault(no, QStringLiteral("line %1 × %2 printed %3, on paper %4")
                              .arg(*quantity)
                              .arg(l[1].toDouble(), 0, 'f', 4)
                              .arg(*value)
                              .arg(expected));
            lineSum += *value;
        }
        const auto base = scaledExactly(d[2].toDouble(), 2), tax = scaledExactly(d[3].toDouble(), 2),
                   total = scaledExactly(d[4].toDouble(), 2);
        if (!base || !tax || !total) {
            fault(no, QStringLiteral("figures not in stotinki"));
            continue;
        }
        const bool vat = d[1].toBool();
        const qint64 wantBase = vat ? lineSum : 0;
        const qint64 wantTax = vat ? roundedAway(lineSum * 20, 100) : 0;
        const qint64 wantTotal = vat ? wantBase + wantTax : lineSum;
        if (*base != wantBase || *tax != wantTax || *total != wantTotal)
            fault(no, QStringLiteral("base %1, VAT %2, total %3 printed; on paper %4, %5, %6")
                          .arg(*base)
                          .arg(*tax)
                          .arg(*total)
                          .arg(wantBase)
                          .arg(wantTax)
                          .arg(wantTotal));
    }

    // The register lists the stored figures, line by line.
    for (const invoicing::StoredInvoice &s : invoicing::loadInvoices(db, {}, {})) {
        const QVariantList d = db.firstRow(
            QStringLiteral("select SumNoDDS, DDS, EndSum from FactData where FactNo = ?"), {s.factNo});
        if (s.sumNoDDS() != d[0].toDouble() || s.dds() != d[1].toDouble() || s.endSum != d[2].toDouble())
            fault(s.factNo, QStringLiteral("the register shows %1, %2, %3")
                                .arg(s.sumNoDDS(), 0, 'f', 2)
                                .arg(s.dds(), 0, 'f', 2)
                                .arg(s.endSum, 0, 'f', 2));
        const QList<QVariantList> lines =
            db.rows(QStringLiteral("select Suma from FactOpis where FactNo = ? order by id"), {s.factNo});
        if (lines.size() != s.lines.size()) {
            fault(s.factNo, QStringLiteral("the register shows %1 lines").arg(s.lines.size()));
            continue;
        }
        for (int i = 0; i < lines.size(); ++i)
            if (s.lines[i].suma() != lines[i][0].toDouble())
                fault(s.factNo,
                      QStringLiteral("the register shows line %1 as %2").arg(i + 1).arg(s.lines[i].suma()));
    }
    return faults;
}

} // namespace morlenta::test
