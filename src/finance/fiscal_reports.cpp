/*
 * Prints the fiscal device's X and Z reports and offers an overdue Z report at the start of a day.
 * Each public function ends in the shared print helper. The helper runs a fiscal report function
 * under a wait message and catches a DbError from it. Both Z paths ask the clerk first, and
 * offerDueZReport also needs a database, the CashDesk right and a fiscalised session.
 */
#include "finance/fiscal_reports.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "fiscal/fiscal_sale.h"

#include <QDate>

namespace morlenta::finance {

namespace {

// Returns true when the report ran without a DbError; any other exception type passes through to
// the caller.
bool print(const Session &session, const QString &wait, void (*report)(const Session &))
{
    Prompt &prompt = *session.prompt;
    QString failure;
    {
        // The inner scope closes the wait message before the error is shown, so the two are never
        // on screen together.
        WaitMessage message(prompt, wait);
        try {
            report(session);
        } catch (const data::DbError &e) {
            failure = e.message();
        }
    }
    if (failure.isEmpty())
        return true;
    prompt.error(failure);
    return false;
}

} // namespace

bool printXReport(const Session &session)
{
    return print(session, QStringLiteral("Отпечатване на X отчета ..."), fiscal::xReport);
}

bool printZReport(const Session &session)
{
    // No is the proposed answer here; anything but Yes leaves the day unprinted and returns false.
    if (session.prompt->askProposing(
            QStringLiteral("Z отчет"),
            QStringLiteral("Ще отпечатате дневен отчет с нулиране. Продължавате ли?"), PromptIcon::Question,
            PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    return print(session, QStringLiteral("Отпечатване на дневния отчет (Z) ..."), fiscal::zReport);
}

bool offerDueZReport(const Session &session, const QDate &today)
{
    // The report zeroes the till's day on the device: only for a clerk of the till.
    if (!session.db || !session.hasRight(Right::CashDesk) || !fiscal::fiscalised(session))
        return false;
    std::optional<QDate> due;
    try {
        // A null optional means no day is due, and the function returns false without asking.
        due = fiscal::zReportDue(session, today);
    } catch (const data::DbError &) {
        return false; // asked again at the next start
    }
    if (!due)
        return false;
    // Unlike printZReport, Yes is the proposed answer here.
    if (session.prompt->askProposing(
            QStringLiteral("Z отчет"),
            QStringLiteral("Дневният отчет (Z) за %1 не е отпечатан. Да го отпечатам ли сега?")
                .arg(dateText(*due)),
            PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes) != PromptAnswer::Yes)
        return false;
    return print(session, QStringLiteral("Отпечатване на дневния отчет (Z) ..."), fiscal::zReport);
}

} // namespace morlenta::finance
