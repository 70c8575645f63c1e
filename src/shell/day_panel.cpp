/*
 * Shows the shop's day as a centred column of clickable lines filled from DaySummary. The
 * constructor builds the widgets and wires five buttons to listChosen, each with its register
 * list, and the till button to tillChosen. refresh fills the texts from the session each time it
 * is called. till_ persists between refreshes and is passed to daySummary only when the clerk
 * holds the till's right. A failed read shows lblError and leaves the lines with their previous
 * texts.
 */
#include "shell/day_panel.h"

#include "common/money.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "fiscal/fiscal_device.h"
#include "shell/day_summary.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::shell {

namespace {

QString daysText(qint64 days)
{
    // Only exactly 1 takes the singular; 0 and every other count take "дни".
    return days == 1 ? QStringLiteral("1 ден") : QString::number(days) + QStringLiteral(" дни");
}

// "Готови, но непредадени: 7 — най-старата от 10.10.2026 (63 дни), над 30 дни: 4"
QString lineText(const QString &caption, const DayCount &c, const QDate &today, bool withAge)
{
    QString text = caption + QStringLiteral(": ") + QString::number(c.count);
    // Without age, with nothing counted, or without a valid oldest date, the line is just
    // "caption: count", e.g. "Приети днес: 0".
    if (!withAge || c.count == 0 || !c.oldest.isValid())
        return text;
    text += QStringLiteral(" — най-старата от ") + dateText(c.oldest) + QStringLiteral(" (") +
            daysText(c.oldest.daysTo(today)) + QLatin1Char(')');
    // The over-limit part appears only when some orders are older than kLongWaitDays.
    if (c.overLimit > 0)
        text += QStringLiteral(", над %1 дни: %2").arg(kLongWaitDays).arg(c.overLimit);
    return text;
}

} // namespace

DayPanel::DayPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlDay"));
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    // Stretches of 1, 4 and 1 keep the column in the middle two thirds of the panel's width.
    outer->addStretch(1);
    outer->addLayout(column, 4);
    outer->addStretch(1);

    auto *title = new QLabel(QStringLiteral("Денят в сервиза"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    title->setFont(f);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addStretch(1);
    column->addWidget(title);
    column->addWidget(Label1);
    column->addSpacing(12);

    // Applies to this panel's buttons and makes them look like left-aligned list lines in palette
    // colours.
    setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding: 9px 14px; border: 1px solid palette(mid);"
        " border-radius: 4px; background: palette(base); }"
        "QPushButton:hover { background: palette(alternate-base); border-color: palette(highlight); }"
        "QPushButton:disabled { color: palette(dark); }"));
    btnTaken = addLine("btnDayTaken");
    btnWaiting = addLine("btnDayWaiting");
    btnReady = addLine("btnDayReady");
    btnExternal = addLine("btnDayExternal");
    btnProtocols = addLine("btnDayProtocols");
    btnTill = addLine("btnDayTill");
    for (QPushButton *b : {btnTaken, btnWaiting, btnReady, btnExternal, btnProtocols, btnTill})
        column->addWidget(b);
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblDayError"));
    lblError->setWordWrap(true);
    lblError->hide();
    // Stays hidden until a refresh finds a till balance to show.
    btnTill->hide();
    column->addWidget(lblError);
    lblExport = new QLabel(this);
    lblExport->setObjectName(QStringLiteral("lblDayExport"));
    lblExport->setWordWrap(true);
    lblExport->hide();
    column->addWidget(lblExport);
    lblFiscal = new QLabel(this);
    lblFiscal->setObjectName(QStringLiteral("lblDayFiscal"));
    lblFiscal->setWordWrap(true);
    lblFiscal->hide();
    column->addWidget(lblFiscal);
    column->addStretch(2);

    const std::pair<QPushButton *, orders::ReadyList> lists[] = {
        {btnTaken, orders::ReadyList::TakenIn},          {btnWaiting, orders::ReadyList::WaitingParts},
        {btnReady, orders::ReadyList::ReadyUnpaid},      {btnExternal, orders::ReadyList::AtOutsideService},
        {btnProtocols, orders::ReadyList::ProtocolsDue},
    };
    for (const auto &entry : lists) {
        const orders::ReadyList list = entry.second; // a structured binding is not captured by every compiler
        connect(entry.first, &QPushButton::clicked, this, [this, list] { Q_EMIT listChosen(list); });
    }
    connect(btnTill, &QPushButton::clicked, this, &DayPanel::tillChosen);
}

QPushButton *DayPanel::addLine(const char *name)
{
    auto *b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    b->setFont(f);
    return b;
}

void DayPanel::setExportProblem(const QString &text)
{
    lblExport->setText(text);
    lblExport->setVisible(!text.isEmpty());
}

void DayPanel::refresh(const Session &session, const QDate &today)
{
    Label1->setText(QStringLiteral("Днес е ") + QLocale(QLocale::Bulgarian).dayName(today.dayOfWeek()) +
                    QStringLiteral(", ") + dateText(today));
    // Read from this computer's settings: shown even when the counts cannot be read.
    const QString notFiscalised = session.settings ? fiscal::notFiscalisedText(*session.settings) : QString();
    lblFiscal->setText(notFiscalised);
    lblFiscal->setVisible(!notFiscalised.isEmpty());
    // Without a database only the date and the fiscal note are set, and the lines keep their
    // earlier texts.
    if (!session.db)
        return;
    const bool till = session.hasRight(Right::CashDesk);
    DaySummary s;
    Currency own = CurLeva;
    try {
        // Passing null instead of &till_ makes daySummary skip the till, so s.till stays empty and
        // btnTill is hidden below.
        s = daySummary(*session.db, today, till ? &till_ : nullptr);
        own = finance::ownCurrency(*session.db, today);
    } catch (const data::DbError &) {
        // Read again at the next refresh; the window stays usable meanwhile.
        lblError->setText(QStringLiteral("Данните за деня не могат да бъдат прочетени в момента."));
        lblError->show();
        return;
    }
    // A successful read removes an earlier error.
    lblError->hide();
    const bool canOpen = session.hasRight(Right::OrderRegister);
    const std::tuple<QPushButton *, const char *, const DayCount *, bool> lines[] = {
        {btnTaken, "Приети днес", &s.takenToday, false},
        {btnWaiting, "Чакат части", &s.waitingParts, true},
        {btnReady, "Готови, но непредадени", &s.readyUncollected, true},
        {btnExternal, "Във външен сервиз", &s.atOutsideService, true},
        {btnProtocols, "Протоколи за касови апарати, изтичащи днес", &s.protocolsDue, false},
    };
    for (const auto &[button, caption, count, withAge] : lines) {
        button->setText(lineText(QString::fromUtf8(caption), *count, today, withAge));
        // A line is clickable only with the register's right and at least one order, so "Чакат
        // части: 0" stays disabled.
        button->setEnabled(canOpen && count->count > 0);
    }
    btnTill->setVisible(s.till.has_value());
    if (s.till) {
        // The own currency of today first; the others when they can be posted or still hold money.
        const std::vector<finance::ShownBalance> shown =
            finance::shownBalances(*s.till, own, finance::multiCurrency(session.prefs));
        const QString amounts = finance::balancesText(shown);
        btnTill->setText(QStringLiteral("Наличност в касата: ") + amounts);
    }
}

} // namespace morlenta::shell
