/*
 * Tests the discount percentages kept per brand-and-type pair. It covers parsePercent on typed
 * text, the deliveryDiscount and saleDiscount lookups, DiscountTable::save with its checks and its
 * right, and DiscountsModel, which edits the same table with one pending row at a time. The
 * fixture inserts two brands and two types. Rows are added directly with addRow or through the
 * table and the model, and each check reads the result back through the lookups or a row count.
 */
#include "sales/discounts.h"
#include "sales/discounts_model.h"

#include "common/rights.h"
#include "support/session_fixture.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::SessionTest;

namespace {

class DiscountsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        nokia =
            db().insert(QStringLiteral("partMarka"), {{QStringLiteral("Marka"), QStringLiteral("Нокия")}});
        samsung =
            db().insert(QStringLiteral("partMarka"), {{QStringLiteral("Marka"), QStringLiteral("Самсунг")}});
        display =
            db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Дисплей")}});
        battery =
            db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Батерия")}});
    }
    // Writes a discount row directly, without DiscountTable's checks, so that a pair can be stored
    // twice.
    qint64 addRow(qint64 marka, qint64 type, double dlvr, double sale)
    {
        return db().insert(QStringLiteral("discounts"), {{QStringLiteral("idMarka"), marka},
                                                         {QStringLiteral("idType"), type},
                                                         {QStringLiteral("discDlvr"), dlvr},
                                                         {QStringLiteral("discSale"), sale}});
    }
    int rows() { return db().scalar(QStringLiteral("select count(*) from discounts")).toInt(); }

    qint64 nokia = 0, samsung = 0, display = 0, battery = 0;
};

} // namespace

TEST(Percent, OnlyPlainNonNegativeNumbers)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Digits with one dot or comma and surrounding blanks are accepted; a sign, an exponent, inf
    // or nan, a lone dot, two dots and a percent sign are rejected.
    for (const Case c : {Case{"12", 12.0}, Case{" 12,5 ", 12.5}, Case{"0", 0.0}, Case{"100", 100.0},
                         Case{"7.25", 7.25}, Case{"-5", std::nullopt}, Case{"1e5", std::nullopt},
                         Case{"inf", std::nullopt}, Case{"nan", std::nullopt}, Case{"", std::nullopt},
                         Case{".", std::nullopt}, Case{"1.2.3", std::nullopt}, Case{"5%", std::nullopt}})
        EXPECT_EQ(parsePercent(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_P(DiscountsTest, LookUpTakesTheFirstRowOfThePairAndNothingWithoutOne)
{
    // With no row for the pair, both lookups give no value rather than 0.
    EXPECT_EQ(deliveryDiscount(db(), nokia, display), std::nullopt);
    EXPECT_EQ(saleDiscount(db(), nokia, display), std::nullopt);
    addRow(nokia, battery, 30, 5);
    addRow(nokia, display, 12.5, 3);
    addRow(nokia, display, 40, 40); // an older file may hold a pair twice
    // Of the two rows for the first brand and display, the first one inserted (12.5 and 3) wins.
    EXPECT_EQ(deliveryDiscount(db(), nokia, display), 12.5);
    EXPECT_EQ(saleDiscount(db(), nokia, display), 3.0);
    EXPECT_EQ(deliveryDiscount(db(), nokia, battery), 30.0);
    EXPECT_EQ(deliveryDiscount(db(), samsung, display), std::nullopt);
    EXPECT_EQ(saleDiscount(db(), battery, nokia), std::nullopt) << "brand and type are not interchangeable";
}

TEST_P(DiscountsTest, SaveChecksTheRowAndWritesNothingWhenRefused)
{
    DiscountTable table(session);
    const qint64 existing = addRow(nokia, display, 10, 5);
    struct Case {
        const char *what;
        DiscountRow row;
        QString message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // DiscountRow is {id, brand, type, delivery %, sale %}, and id 0 asks for a new row. Each case
    // breaks one check: no brand, a brand id 50 past the last one, no type, a percentage below 0,
    // above 100 or NaN, and a pair already stored.
    const std::vector<Case> cases = {
        {"no brand", {0, 0, display, 10, 5}, DiscountTable::brandText()},
        {"deleted brand", {0, samsung + 50, display, 10, 5}, DiscountTable::brandText()},
        {"no type", {0, samsung, 0, 10, 5}, DiscountTable::typeText()},
        {"negative", {0, samsung, display, -1, 5}, DiscountTable::percentText()},
        {"above 100", {0, samsung, display, 10, 100.5}, DiscountTable::percentText()},
        {"not a number", {0, samsung, display, nan, 5}, DiscountTable::percentText()},
        {"the pair again", {0, nokia, display, 20, 20}, DiscountTable::duplicateText()},
    };
    // Each refusal shows exactly one message, returns no id and leaves the single stored row
    // alone.
    for (const Case &c : cases) {
        const qsizetype shown = prompt.records().size();
        EXPECT_EQ(table.save(c.row), std::nullopt) << c.what;
        ASSERT_EQ(prompt.records().size(), shown + 1) << c.what;
        EXPECT_EQ(prompt.records().last().text, c.message) << c.what;
        EXPECT_EQ(rows(), 1) << c.what;
    }
    // A second row moved onto a pair that has one is refused too.
    const std::optional<qint64> second = table.save({0, nokia, battery, 25, 2});
    ASSERT_TRUE(second.has_value());
    // Saving that row under the first row's pair is refused as a duplicate.
    EXPECT_EQ(table.save({*second, nokia, display, 25, 2}), std::nullopt);
    EXPECT_EQ(prompt.texts().last(), DiscountTable::duplicateText());
    // The row itself may keep its pair.
    EXPECT_EQ(table.save({existing, nokia, display, 15, 0}), existing);
    EXPECT_EQ(deliveryDiscount(db(), nokia, display), 15.0);
    EXPECT_EQ(saleDiscount(db(), nokia, display), 0.0);
    EXPECT_EQ(deliveryDiscount(db(), nokia, battery), 25.0);

    // Without the right nothing is written.
    session.rights[Right::Deliveries - 1] = QLatin1Char('0');
    EXPECT_EQ(table.save({0, samsung, battery, 1, 1}), std::nullopt);
    EXPECT_EQ(rows(), 2);
}

TEST_P(DiscountsTest, ModelKeepsOneRowPendingUntilSavedOrCancelled)
{
    addRow(nokia, display, 10, 5);
    DiscountTable table(session);
    // The model shows the brand and type names in place of their ids.
    DiscountsModel m(table, db());
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.data(m.index(0, DiscountsModel::Marka)).toString(), QStringLiteral("Нокия"));
    EXPECT_EQ(m.data(m.index(0, DiscountsModel::Type)).toString(), QStringLiteral("Дисплей"));

    // Editing a stored row: a minus or text never becomes a percentage; cancel restores it.
    EXPECT_FALSE(m.setData(m.index(0, DiscountsModel::DiscDlvr), QStringLiteral("-20")));
    EXPECT_FALSE(m.setData(m.index(0, DiscountsModel::DiscDlvr), QStringLiteral("1e5")));
    EXPECT_EQ(m.state(), DiscountsModel::State::Browsing);
    EXPECT_TRUE(m.setData(m.index(0, DiscountsModel::DiscDlvr), QStringLiteral("20,5")));
    EXPECT_EQ(m.state(), DiscountsModel::State::Editing);
    // The Id column is not editable.
    EXPECT_FALSE(m.flags(m.index(0, DiscountsModel::Id)) & Qt::ItemIsEditable);
    m.cancel();
    EXPECT_EQ(m.state(), DiscountsModel::State::Browsing);
    // Cancel brings back the stored 10.
    EXPECT_EQ(m.data(m.index(0, DiscountsModel::DiscDlvr)).toDouble(), 10.0);

    // A new row: refused without its type, then saved.
    const int row = m.startInsert();
    EXPECT_EQ(row, 1);
    EXPECT_EQ(m.state(), DiscountsModel::State::Inserting);
    EXPECT_FALSE(m.flags(m.index(0, DiscountsModel::Marka)) & Qt::ItemIsEditable) << "one row at a time";
    // A brand given as text in a different case is accepted and saved as the second brand.
    EXPECT_TRUE(m.setData(m.index(row, DiscountsModel::Marka), QStringLiteral("самсунг")));
    EXPECT_TRUE(m.setData(m.index(row, DiscountsModel::DiscSale), QStringLiteral("7")));
    // Posting without a type fails, shows typeText and keeps the row pending.
    EXPECT_FALSE(m.post());
    EXPECT_EQ(prompt.texts().last(), DiscountTable::typeText());
    EXPECT_EQ(m.state(), DiscountsModel::State::Inserting);
    // The type can be set by its id.
    EXPECT_TRUE(m.setData(m.index(row, DiscountsModel::Type), QVariant(battery)));
    EXPECT_TRUE(m.post());
    EXPECT_EQ(m.state(), DiscountsModel::State::Browsing);
    EXPECT_EQ(saleDiscount(db(), samsung, battery), 7.0);
    // The delivery percentage left unset is stored as 0.
    EXPECT_EQ(deliveryDiscount(db(), samsung, battery), 0.0);

    // A new row given up leaves nothing.
    m.startInsert();
    m.cancel();
    // After the cancelled insert, only the two stored rows remain.
    EXPECT_EQ(m.rowCount(), 2);

    // Deleting asks first.
    prompt.expectQuestion(QStringLiteral("Самсунг Батерия"), PromptAnswer::No);
    // Answering No keeps the row, and removeRow returns false.
    EXPECT_FALSE(m.removeRow(1));
    prompt.expectQuestion(DiscountTable::deleteText(QStringLiteral("Самсунг Батерия")), PromptAnswer::Yes,
                          PromptAnswer::No);
    // Answering Yes deletes the row from the table.
    EXPECT_TRUE(m.removeRow(1));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(saleDiscount(db(), samsung, battery), std::nullopt);
}

MORLENTA_ON_BOTH_ENGINES(DiscountsTest);
