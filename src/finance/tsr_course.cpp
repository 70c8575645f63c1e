/*
 * A dialog listing every stored exchange-rate day, newest first, and adding a new day. The
 * constructor builds the grid and its two buttons and fills the grid through reload. btnNewClick
 * picks a date, refuses one that already has rates, lets TsrCurrency::enter take them and reloads
 * the grid only when that reports success. The query and the column formats are set again at each
 * reload.
 */
#include "finance/tsr_course.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/tsr_currency.h"
#include "platform/data_grid.h"
#include "platform/date_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::finance {

TsrCourse::TsrCourse(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrCourse"));
    setWindowTitle(QStringLiteral("Валутни курсове"));
    resize(420, 480);
    grCourse = new DataGrid(this);
    grCourse->setObjectName(QStringLiteral("grCourse"));
    // The grid gets the session's prompt, a print title and footer, and a file name for export.
    grCourse->setPrompt(session_.prompt);
    grCourse->setPrintTitle(QStringLiteral("Валутни курсове"));
    grCourse->setPrintFooter(session_.printFooter);
    grCourse->setExportName(QStringLiteral("Valutni_Kursove"));
    btnNew = new QPushButton(QStringLiteral("Нов курс..."), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnExit = new QPushButton(QStringLiteral("Затвори"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grCourse);
    layout->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, &TsrCourse::btnNewClick);
    // Close accepts the dialog, the same as an ordinary confirm.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    // The column layout is kept under this key in the session's local settings; without settings
    // nullptr is passed.
    grCourse->setLayoutKey(QStringLiteral("Kursove"),
                           session_.settings ? &session_.settings->raw() : nullptr);
    reload();
}

void TsrCourse::reload()
{
    // From the changeover on the euro is the own currency: its day has no euro rate to show.
    const QDate d = euroFrom(*session_.db);
    // With a changeover day the EUR cell is null for days from it on, since their stored 1 is not
    // a rate.
    if (d.isValid())
        grCourse->setQuery(
            *session_.db,
            QStringLiteral("select Data, USD, case when Data >= ? then null else EUR end as EUR "
                           "from valcourse order by Data desc"),
            {d});
    else
        grCourse->setQuery(*session_.db,
                           QStringLiteral("select Data, USD, EUR from valcourse order by Data desc"));
    // Captions are set for both columns even where they read the same as the column name.
    grCourse->setColumnCaption(QStringLiteral("Data"), QStringLiteral("Дата"));
    // PostgreSQL names the columns in lower case.
    grCourse->setColumnCaption(QStringLiteral("USD"), QStringLiteral("USD"));
    grCourse->setColumnCaption(QStringLiteral("EUR"), QStringLiteral("EUR"));
    // Five decimals, or an empty cell for null: 1.7 shows as 1.70000.
    auto rate = [](const QVariant &v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 5);
    };
    grCourse->setColumnFormatter(QStringLiteral("USD"), rate);
    grCourse->setColumnFormatter(QStringLiteral("EUR"), rate);
    // Selects the first row, the newest day.
    if (!grCourse->isEmpty())
        grCourse->setCurrentSourceRow(0);
}

void TsrCourse::btnNewClick()
{
    const QDate today = QDate::currentDate();
    const std::optional<QDate> day =
        TsrDate::choose(this, QStringLiteral("Дата на валутния курс"), today, {}, today);
    if (!day)
        return;
    // A day that already has rates never reaches the entry window; the clerk is told so instead.
    if (storedRates(*session_.db, *day)) {
        session_.prompt->info(QStringLiteral("За тази дата вече има въведен валутен курс."));
        return;
    }
    // Reloads only when the entry reports that rates were stored.
    if (TsrCurrency::enter(*session_.db, *session_.prompt, *day, this))
        reload();
}

} // namespace morlenta::finance
