/*
 * Opens the data window and then the lines window for three cases: a new invoice, one invoice for
 * amounts awaiting it, and a reprint of a stored one. Each case returns false when the data window
 * is not accepted. The lines window receives the accepted data window, so the header typed there
 * travels with it.
 */
#include "invoicing/invoice_windows.h"

#include "common/money.h"
#include "common/rights.h"
#include "common/session.h"
#include "finance/own_currency.h"
#include "invoicing/banks.h"
#include "invoicing/invoice_register.h"
#include "invoicing/tfm_fact_data.h"
#include "invoicing/tfm_fact_st.h"

namespace morlenta::invoicing {

bool issueInvoice(Session &session, QWidget *parent)
{
    // Refused before the clerk fills an invoice that could not be stored.
    if (!session.hasRight(Right::IssueInvoice))
        return false;
    TfmFactData data(session, FactMode::New, 0, nullptr, parent);
    if (data.exec() != QDialog::Accepted)
        return false;
    TfmFactSt st(session, data, Invoice(data.header().vat), parent);
    return st.exec() == QDialog::Accepted;
}

bool invoiceNoFact(Session &session, QWidget *parent, int clientId, const QList<NoFactRow> &rows)
{
    if (!session.hasRight(Right::IssueInvoice))
        return false;
    TfmFactData data(session, FactMode::NoFact, clientId, nullptr, parent);
    if (data.exec() != QDialog::Accepted)
        return false;
    const bool vat = data.header().vat;
    const Currency currency = data.header().currency;
    Invoice invoice(vat);
    QList<qint64> ids;
    for (const NoFactRow &r : rows) {
        // An amount of the other one of leva and euro goes on the invoice at the fixed rate.
        const double suma = finance::convertFixed(r.suma, static_cast<Currency>(r.currency), currency);
        InvoiceLine line;
        line.stoka = r.opis;
        line.amnt = 1;
        line.merka = QStringLiteral("бр.");
        // With VAT, the price is the converted amount divided by kVatFactor as a UnitPrice.
        // Without VAT, it is the amount rounded by unitPrice.
        line.price = vat ? UnitPrice::fromAmount(suma).dividedBy(kVatFactor).amount() : unitPrice(suma);
        invoice.appendLine(line);
        ids << r.id;
    }
    // Passing the row ids lets the save remove exactly those awaiting amounts.
    TfmFactSt st(session, data, invoice, parent, ids);
    return st.exec() == QDialog::Accepted;
}

bool reprintStored(Session &session, QWidget *parent, const StoredInvoice &stored)
{
    const InvoiceHeader h = storedHeader(stored);
    TfmFactData data(session, FactMode::Reprint, 0, &h, parent);
    if (data.exec() != QDialog::Accepted)
        return false;
    TfmFactSt st(session, data, reprintInvoice(stored), parent);
    // An invoice that went to the printer before prints as its duplicate.
    st.setPrintedBefore(stored.printed);
    st.setSaleNumbers(stored.unp);
    return st.exec() == QDialog::Accepted;
}

} // namespace morlenta::invoicing
