/*
 * Maps topic names to HTML pages in the program's resources under :/help and shows them in a
 * dialog with a text browser and a Close button. pageOf is the single lookup; hasHelpTopic also
 * requires the page to exist, and helpDialog falls back to the purpose page. showHelpTopic runs
 * the dialog modally and deletes it. showHelpBeside shows it without blocking and places it next
 * to the window. bindHelpKey ties F1 in a window to the modal form.
 */
#include "platform/help_viewer.h"

#include <algorithm>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequence>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace morlenta {

namespace {

// Topic names as the windows know them, and their pages.
struct Topic {
    const char *name;
    const char *page;
};
// Two names may share one page, as both salary topics do; the lookup is linear and the first match
// wins.
constexpr Topic kTopics[] = {
    {"ИмеПарола", "login.html"},
    {"Предназначение_и_функции_на_програмата", "purpose.html"},
    {"Данни_за_фирмата", "own_firm.html"},
    {"ОписПоръчка", "order_intake.html"},
    {"SymptomCodes", "symptom_codes.html"},
    {"Номенклатура", "nomenklatura.html"},
    {"Въвеждане_редакция_на_служители", "clerks.html"},
    {"WorkOperations", "work_operations.html"},
    {"ДоставкаЧасти", "deliveries.html"},
    {"ВъвежданеРедакцияНаДоставчици", "suppliers.html"},
    {"СправкаДоставки", "delivery_report.html"},
    {"СправкаПродажби", "sales_report.html"},
    {"ПриходиРазходи", "income_expenses.html"},
    {"Въвеждане_на_плащания_към_служител", "salaries.html"},
    {"Заработка_и_изплащане_на_заплати", "salaries.html"},
    {"Печалби", "profit.html"},
    {"РедакцияНаПоръчка", "order_edit.html"},
    {"ЗамененСерийниНомера", "replaced_sn.html"},
    {"ВложениЧасти", "parts_in_orders.html"},
    {"УредиИнструменти", "tools.html"},
    {"Клиенти", "clients.html"},
    {"ОбщиНастройки", "settings.html"},
    {"Продажба", "sale.html"},
    {"Продажба_към_клиент", "pack_sale.html"},
    {"Кратки_услуги", "shorts.html"},
    {"Фактура", "invoices.html"},
    {"СправкаФактури", "invoice_register.html"},
    {"НефактурираниПлащания", "no_factured.html"},
    {"БанковиСметки", "banks.html"},
    {"Абонаменти", "contracts.html"},
    {"ВъншниРемонти", "externals.html"},
    {"ПротоколиКасовиАпарати", "protocols.html"},
    {"ПубликуванеНаГотовитеПоръчки", "export_ready.html"},
    {"Sheduler", "schedule.html"},
    {"ПоръчкаКлиматици", "clima.html"},
};

QString pageOf(const QString &topic)
{
    for (const Topic &t : kTopics)
        if (topic == QString::fromUtf8(t.name))
            return QStringLiteral(":/help/") + QLatin1String(t.page);
    return {};
}

} // namespace

bool hasHelpTopic(const QString &topic)
{
    const QString page = pageOf(topic);
    // An entry whose page is missing from the resources counts as no topic.
    return !page.isEmpty() && QFile::exists(page);
}

namespace {

QDialog *helpDialog(const QString &topic, QWidget *parent)
{
    QString page = pageOf(topic);
    if (page.isEmpty() || !QFile::exists(page))
        page = QStringLiteral(":/help/purpose.html");
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("HelpViewer"));
    dialog->setWindowTitle(QStringLiteral("Помощ"));
    auto *layout = new QVBoxLayout(dialog);
    auto *browser = new QTextBrowser(dialog);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setSearchPaths({QStringLiteral(":/help")});
    // Prefixing the resource path with "qrc" makes a qrc: URL, and the search path lets relative
    // links between pages resolve.
    browser->setSource(QUrl(QStringLiteral("qrc") + page));
    layout->addWidget(browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 480);
    return dialog;
}

} // namespace

void showHelpTopic(const QString &topic, QWidget *parent)
{
    QDialog *dialog = helpDialog(topic, parent);
    dialog->exec();
    // exec blocks until the dialog is closed, so it can be deleted right after.
    delete dialog;
}

QWidget *showHelpBeside(const QString &topic, QWidget *window)
{
    // A child of the window, so that it takes input while the window is modal.
    QDialog *dialog = helpDialog(topic, window);
    // The dialog deletes itself on close, since the caller only gets a pointer back.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    const QRect frame = window->frameGeometry();
    const QScreen *screen = window->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    const int gap = 8;
    // Room on each side is the distance from the frame to the free screen edge less the gap; e.g.
    // a free right edge at 1919 and a frame right at 1200 give 711, and the width is capped at
    // 640.
    const int rightRoom = free.right() - frame.right() - gap;
    const int leftRoom = frame.left() - free.left() - gap;
    const int width = std::min(640, std::max(rightRoom, leftRoom));
    // Room for the viewer's own title bar and border, which the window manager adds.
    const int decoration = frame.height() - window->height() + 8;
    if (free.isValid() && width >= 320) {
        const int height = std::min(480, free.height() - decoration);
        // The top follows the window's top but is clamped so the dialog and its decoration end
        // above the free area's bottom.
        const int top = std::clamp(frame.top(), free.top(), free.bottom() - height - decoration);
        // The side with more room is used.
        const int left = rightRoom >= leftRoom ? frame.right() + gap : frame.left() - gap - width;
        dialog->resize(width, height);
        dialog->move(left, top);
    } else if (free.isValid()) {
        dialog->move(free.topLeft());
    }
    if (auto *owner = qobject_cast<QDialog *>(window))
        QObject::connect(owner, &QDialog::finished, dialog, &QWidget::close);
    dialog->show();
    // No room beside it: the login stays on top of the topic.
    window->raise();
    window->activateWindow();
    return dialog;
}

void bindHelpKey(QWidget *window, const QString &topic)
{
    auto *help = new QAction(window);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    window->addAction(help);
    // The topic is captured by value, so the shortcut keeps working after the caller's string is
    // gone.
    QObject::connect(help, &QAction::triggered, window, [window, topic] { showHelpTopic(topic, window); });
}

} // namespace morlenta
