#include "platform/form_widgets.h"

#include "support/qt_print.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace morlenta;

namespace {

// A dialog with a date box between two line edits, as the windows build it.
struct DateForm {
    DateForm()
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(before = new QLineEdit(&dialog));
        layout->addWidget(box = clearableDateEdit(&dialog, "eData"));
        layout->addWidget(after = new QLineEdit(&dialog));
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        before->setFocus();
    }
    // The clerk tabs into the box, types and tabs on.
    void type(const QString &text)
    {
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == box || (focus && focus->parentWidget() == box));
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
    QDialog dialog;
    QLineEdit *before = nullptr, *after = nullptr;
    QDateEdit *box = nullptr;
};

} // namespace

TEST(DateBox, TakesADateAsAClerkTypesIt)
{
    struct Case {
        const char *typed;
        QDate empty;  // taken by an empty box
        QDate filled; // by a box holding 05.03.2026
    };
    const QDate was(2026, 3, 5);
    const Case cases[] = {
        {"13.12.2026", {2026, 12, 13}, {2026, 12, 13}},
        {"13.12.26", {2026, 12, 13}, {2026, 12, 13}},
        {"131226", {2026, 12, 13}, {2026, 12, 13}},
        {"13122026", {2026, 12, 13}, {2026, 12, 13}},
        {"1.2.27", {2027, 2, 1}, {2027, 2, 1}},
        {"13/12/2026", {2026, 12, 13}, {2026, 12, 13}},
        // Not a date: the box keeps what it held, letters are not taken at all.
        {"32.12.2026", {}, was},
        {"1312", {}, was},
        {"abc", {}, was},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        DateForm empty;
        empty.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(dateOf(empty.box), c.empty);
        DateForm filled;
        setDateOf(filled.box, was);
        filled.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(dateOf(filled.box), c.filled);
        EXPECT_EQ(filled.box->text(), c.filled.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // Enter takes the date as Tab does; emptying the box leaves it without one.
    DateForm form;
    setDateOf(form.box, was);
    form.box->setFocus();
    QTest::keyClicks(form.box, QStringLiteral("010127"));
    QTest::keyClick(form.box, Qt::Key_Return);
    EXPECT_EQ(dateOf(form.box), QDate(2027, 1, 1));
    QTest::keyClick(form.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.box, Qt::Key_Backspace);
    QTest::keyClick(form.box, Qt::Key_Tab);
    EXPECT_EQ(dateOf(form.box), QDate());
}

TEST(DateBox, AnEmptyBoxOpensItsCalendarOnToday)
{
    DateForm form;
    // The arrow at the box's right end.
    const auto openCalendar = [&] {
        QTest::mouseClick(form.box, Qt::LeftButton, {},
                          QPoint(form.box->width() - 4, form.box->height() / 2));
    };
    openCalendar();
    QCalendarWidget *calendar = form.box->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    EXPECT_EQ(calendar->selectedDate(), today);
    EXPECT_EQ(dateOf(form.box), QDate()); // opening it takes nothing
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_EQ(dateOf(form.box), QDate());

    // Enter in the calendar takes the day shown.
    openCalendar();
    ASSERT_TRUE(calendar->isVisible());
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_EQ(dateOf(form.box), today);

    // A box with a date opens on it.
    setDateOf(form.box, QDate(2025, 6, 15));
    openCalendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 6, 15));
    EXPECT_EQ(calendar->monthShown(), 6);
}
