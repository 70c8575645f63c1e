#include "platform/money_edit.h"

#include "support/fake_prompt.h"
#include "support/modal.h"
#include "support/qt_print.h"

#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace morlenta;

namespace {

// A dialog with the amount between a line edit and the default button, as the
// windows build it, in the Bulgarian locale the program runs in (a comma
// for decimals: what made spin boxes take "25.00" for 2500).
struct MoneyForm {
    MoneyForm() : locale(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(before = new QLineEdit(&dialog));
        layout->addWidget(box = new MoneyEdit(&dialog, "eSuma", QStringLiteral("Сума")));
        layout->addWidget(after = new QLineEdit(&dialog));
        layout->addWidget(save = new QPushButton(QStringLiteral("Запис"), &dialog));
        save->setDefault(true);
        QObject::connect(save, &QPushButton::clicked, [this] { pressed << box->text(); });
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ~MoneyForm() { QLocale::setDefault(locale); }
    // The clerk tabs into the amount and types.
    void type(const QString &text)
    {
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box);
        test::typeKeys(box, text);
    }
    void leave()
    {
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
    QLocale locale;
    QDialog dialog;
    QLineEdit *before = nullptr, *after = nullptr;
    MoneyEdit *box = nullptr;
    QPushButton *save = nullptr;
    QStringList pressed; // the field's text each time the default button acted
};

} // namespace

TEST(MoneyEdit, TakesAnAmountAsAClerkTypesIt)
{
    using Fault = MoneyInput::Fault;
    struct Case {
        const char *typed;
        bool negative;     // the field takes negative amounts
        const char *shown; // while typing
        const char *left;  // once the clerk has tabbed on
        Fault fault;
        qint64 cents;
    };
    const Case cases[] = {
        {"25.00", true, "25.00", "25.00", Fault::None, 2500},
        {"25,50", true, "25.50", "25.50", Fault::None, 2550}, // the comma becomes the point
        {"1 200,5", true, "1 200.5", "1200.50", Fault::None, 120050},
        {"7", true, "7", "7.00", Fault::None, 700},
        {"-15", true, "-15", "-15.00", Fault::None, -1500},
        // Letters and signs a field does not take never get in.
        {"12a3", true, "123", "123.00", Fault::None, 12300},
        {"сто", true, "", "", Fault::Empty, 0},
        {"-15", false, "15", "15.00", Fault::None, 1500},
        // What the parser refuses stays as typed, for its message to name.
        {"12.345", true, "12.345", "12.345", Fault::TooManyDecimals, 0},
        {"0,125", true, "0.125", "0.125", Fault::TooManyDecimals, 0},
        {"1.2.3", true, "1.2.3", "1.2.3", Fault::NotANumber, 0},
        {"1234567890123456", true, "1234567890123456", "1234567890123456", Fault::TooLarge, 0},
        {"", true, "", "", Fault::Empty, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        MoneyForm form;
        form.box->setNegativeAllowed(c.negative);
        form.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.box->text(), QString::fromUtf8(c.shown));
        form.leave();
        EXPECT_EQ(form.box->text(), QString::fromUtf8(c.left));
        const MoneyInput in = form.box->input();
        EXPECT_EQ(in.fault, c.fault);
        EXPECT_EQ(form.box->money().has_value(), c.fault == Fault::None);
        if (c.fault == Fault::None) {
            EXPECT_EQ(form.box->money()->cents(), c.cents);
        } else {
            // The parser's own message, naming the field.
            EXPECT_EQ(in.message, parseMoney(QString::fromUtf8(c.shown), QStringLiteral("Сума")).message);
            EXPECT_TRUE(in.message.contains(QStringLiteral("„Сума“"))) << in.message.toStdString();
        }
    }
}

TEST(MoneyEdit, ShowsAnAmountWithThePointAtTheRight)
{
    MoneyForm form;
    form.box->setMoney(Money::fromCents(2500));
    EXPECT_EQ(form.box->text(), QStringLiteral("25.00"));
    form.box->setMoney(Money::fromCents(-120050));
    EXPECT_EQ(form.box->text(), QStringLiteral("-1200.50"));
    EXPECT_TRUE(form.box->alignment() & Qt::AlignRight);
    EXPECT_EQ(form.box->fieldName(), QStringLiteral("Сума"));
}

TEST(MoneyEdit, EnterReachesTheWindowWithTheWholeText)
{
    // A third decimal must get to the window's check: Enter is not held back
    // and nothing is rounded or cut on the way.
    MoneyForm form;
    form.type(QStringLiteral("12.345"));
    QTest::keyClick(form.box, Qt::Key_Return);
    EXPECT_EQ(form.pressed, QStringList{QStringLiteral("12.345")});
    form.box->selectAll();
    test::typeKeys(form.box, QStringLiteral("12,35"));
    QTest::keyClick(form.box, Qt::Key_Return);
    EXPECT_EQ(form.pressed.last(), QStringLiteral("12.35"));
}

TEST(MoneyEdit, ARefusedAmountIsNamedFocusedAndSelected)
{
    MoneyForm form;
    test::FakePrompt prompt;
    form.type(QStringLiteral("12.345"));
    form.leave();
    EXPECT_FALSE(form.box->takeMoney(prompt).has_value());
    ASSERT_EQ(prompt.records().size(), 1);
    EXPECT_EQ(prompt.records()[0].text, parseMoney(QStringLiteral("12.345"), QStringLiteral("Сума")).message);
    EXPECT_EQ(prompt.records()[0].caption, Prompt::messageCaption());
    EXPECT_EQ(prompt.records()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(QApplication::focusWidget(), form.box);
    EXPECT_EQ(form.box->selectedText(), QStringLiteral("12.345"));
    // Typing over the selection replaces it.
    test::typeKeys(form.box, QStringLiteral("12.35"));
    const std::optional<Money> taken = form.box->takeMoney(prompt);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->cents(), 1235);
    EXPECT_EQ(prompt.records().size(), 1);
}
