/*
 * Tests for saving, scrapping and assigning workshop tools. Saving trims every text field and
 * refuses a blank name, or any change when the session lacks the tools right. Scrapping succeeds
 * only once. The holder offered when a tool is edited falls back to the shop (id 0) for a clerk
 * who left or does not exist, and serial numbers accept only certain keys. The ToolsDb fixture
 * adds clerks and reads an Instruments row back as a list that the tests index by position.
 */
#include "common/rights.h"
#include "data/database.h"
#include "maintenance/tools.h"
#include "support/session_fixture.h"

using namespace morlenta;
using namespace morlenta::maintenance;
using morlenta::test::SessionTest;

namespace {

class ToolsDb : public SessionTest {
protected:
    // Inserts a clerk with worker set to 0 and returns the new row id.
    qint64 clerk(const QString &name, bool active)
    {
        return db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), name},
                                                      {QStringLiteral("Active"), active},
                                                      {QStringLiteral("worker"), 0}});
    }
    // The columns come in a fixed order that the tests index: 0 name, 1 serial, 3 holder, 5 stock
    // state.
    QVariantList row(qint64 id)
    {
        return db().firstRow(
            QStringLiteral(
                "select Ured, serial, Price, idClerk, amnt, OnStock, notes from Instruments where id = ?"),
            {id});
    }
};

} // namespace

TEST_P(ToolsDb, ARecordedToolIsTrimmedAndAnEmptyNameIsRefused)
{
    const qint64 petar = clerk(QStringLiteral("Петър"), true);
    Tool t;
    // A name of spaces only counts as missing, and nothing is inserted.
    t.name = QStringLiteral("   ");
    EXPECT_EQ(saveTool(session, t), ToolResult::NameMissing);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Instruments")).toInt(), 0);

    // Quotes, percent signs, apostrophes and backslashes are kept as typed; only the outer spaces
    // go.
    t.name = QStringLiteral(" Поялник \"Hakko\" 50%' ");
    t.serial = QStringLiteral(" FX-888/D\\1 ");
    t.price = 180.5;
    t.amount = 2;
    t.idClerk = int(petar);
    t.date = QDate(2026, 3, 2);
    t.notes = QStringLiteral(" с накрайници ");
    ASSERT_EQ(saveTool(session, t), ToolResult::Saved);
    // Saving a new tool fills in its id.
    ASSERT_GT(t.id, 0);
    EXPECT_EQ(row(t.id),
              (QVariantList{QStringLiteral("Поялник \"Hakko\" 50%'"), QStringLiteral("FX-888/D\\1"), 180.5,
                            int(petar), 2, kToolInUse, QStringLiteral("с накрайници")}));
    EXPECT_EQ(loadTool(db(), t.id)->date, QDate(2026, 3, 2));

    // Saving again with the same id updates the row: no holder (0) and scrapped.
    t.idClerk = 0;
    t.onStock = kToolScrapped;
    EXPECT_EQ(saveTool(session, t), ToolResult::Saved);
    EXPECT_EQ(row(t.id).value(3).toInt(), 0);
    EXPECT_EQ(row(t.id).value(5).toInt(), kToolScrapped);

    // With the rights string's tools position set to '0', both saving and scrapping are refused
    // and the stored name stays.
    session.rights[Right::Tools - 1] = QLatin1Char('0');
    t.name = QStringLiteral("Друго");
    EXPECT_EQ(saveTool(session, t), ToolResult::NotAllowed);
    EXPECT_FALSE(scrapTool(session, t.id));
    EXPECT_EQ(row(t.id).value(0).toString(), QStringLiteral("Поялник \"Hakko\" 50%'"));
}

TEST_P(ToolsDb, ScrappingHappensOnceAndAHolderWhoLeftGivesWayToTheShop)
{
    Tool t;
    t.name = QStringLiteral("Осцилоскоп");
    ASSERT_EQ(saveTool(session, t), ToolResult::Saved);
    EXPECT_TRUE(scrapTool(session, t.id));
    // Scrapping an already scrapped tool returns false.
    EXPECT_FALSE(scrapTool(session, t.id));
    EXPECT_EQ(row(t.id).value(5).toInt(), kToolScrapped);

    const qint64 active = clerk(QStringLiteral("Мария"), true);
    const qint64 left = clerk(QStringLiteral("Георги"), false);
    // The shop (0) stays the shop, an active clerk is kept, and a clerk who left or an unknown id
    // such as 9999 gives way to 0 with clerkLeft set.
    EXPECT_EQ(holderOnEdit(db(), 0).idClerk, 0);
    EXPECT_FALSE(holderOnEdit(db(), 0).clerkLeft);
    EXPECT_EQ(holderOnEdit(db(), int(active)).idClerk, int(active));
    EXPECT_TRUE(holderOnEdit(db(), int(left)).clerkLeft);
    EXPECT_EQ(holderOnEdit(db(), int(left)).idClerk, 0);
    EXPECT_TRUE(holderOnEdit(db(), 9999).clerkLeft);
    // The holder list leaves out the inactive clerk, and the active clerk added here comes last.
    const QList<ToolHolder> holders = toolHolders(db());
    ASSERT_FALSE(holders.isEmpty());
    EXPECT_EQ(holders.last().name, QStringLiteral("Мария"));
    for (const ToolHolder &h : holders)
        EXPECT_NE(h.id, int(left));
}

TEST(ToolRules, SerialKeys)
{
    // Digits, Latin letters, hyphen and both slashes are allowed; space, Cyrillic letters,
    // underscore, dot, comma, plus and star are not.
    for (const QChar c : QStringLiteral("09azAZ-/\\"))
        EXPECT_TRUE(toolSerialCharAllowed(c)) << QString(c).toStdString();
    for (const QChar c : QStringLiteral(" жЖ_.,+*"))
        EXPECT_FALSE(toolSerialCharAllowed(c)) << QString(c).toStdString();
}

MORLENTA_ON_BOTH_ENGINES(ToolsDb);
