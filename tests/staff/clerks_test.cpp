/*
 * Checks the rights tree and ClerkStore. rightsTree lists one node per rights position,
 * isRightsGroup tells groups from guarded positions, and treeRights rebuilds a stored rights
 * string so each group follows its members. ClerkStore saves clerks under a session holding every
 * right: it trims names, hashes passwords, keeps the administrator's status, kind, level and
 * rights, and gives each fiscal operator number to one working clerk. Refusals come back through
 * the FakePrompt records, read for text, caption and icon, and through store.refused(), which
 * names the refused field.
 */
#include "staff/clerks.h"

#include "common/password.h"
#include "common/rights.h"
#include "staff/rights_tree.h"
#include "support/db_fixture.h"
#include "support/every_right.h"
#include "support/fake_prompt.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::staff;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

TEST(RightsTree, OneNodePerPositionInOrderWithGroupsBeforeTheirMembers)
{
    // There may be more nodes than Right::Count, but never fewer.
    const auto nodes = rightsTree();
    ASSERT_GE(nodes.size(), size_t(Right::Count));
    // Positions run 1, 2, 3 and so on without gaps, and a parent's position is below its child's,
    // so a group always comes before its members in the list.
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].position, int(i) + 1);
        EXPECT_LT(nodes[i].parent, nodes[i].position);
        EXPECT_NE(QString::fromUtf8(nodes[i].caption), QString());
    }
    // Positions that guard something are never groups; the others are.
    for (int p : {1, 2, 4, 11, 17, 28, 32, 43})
        EXPECT_TRUE(isRightsGroup(p)) << p;
    for (int p : {Right::Restore, Right::Clerks, Right::Sales, Right::CashDesk, Right::SalaryReport})
        EXPECT_FALSE(isRightsGroup(p)) << p;
}

TEST(RightsTree, GroupsFollowTheirMembers)
{
    // Everything granted: every node "1".
    EXPECT_EQ(treeRights(rightsPreset(0)), QString(Right::Count, QLatin1Char('1')));
    // The new clerk's string grants deliveries, parts to technicians, protocols and the
    // parts-per-order report; its "1" at the group of the orders means nothing by itself.
    const QString fresh = treeRights(newClerkRights());
    ASSERT_EQ(fresh.size(), Right::Count);
    for (int p = 1; p <= Right::Count; ++p) {
        // With only the four named positions granted, groups 11, 17 and 32 come out '3', and every
        // other position, groups included, comes out '2'.
        const QChar want = (p == 11 || p == 17 || p == 32) ? QLatin1Char('3')
                           : (p == Right::Deliveries || p == Right::PartsToTechnicians ||
                              p == Right::Protocols || p == Right::PartsPerOrder)
                               ? QLatin1Char('1')
                               : QLatin1Char('2');
        EXPECT_EQ(fresh.at(p - 1), want) << p;
    }
    // A short string denies what is missing; a chain of groups settles from the bottom.
    const QString shortOne = treeRights(QStringLiteral("221"));
    EXPECT_EQ(shortOne.left(4), QStringLiteral("1112"));
    QList<int> bad;
    // The unreadable character is reported in bad by its 1-based position and read as a denial, so
    // position 3 comes out '2'.
    const QString damaged = treeRights(QStringLiteral("22x21"), &bad);
    EXPECT_EQ(bad, QList<int>{3});
    EXPECT_EQ(damaged.left(5), QStringLiteral("22231"));
}

class ClerksTest : public DbTest {
protected:
    FakePrompt prompt;
    // The administrator at work, telling through `prompt`.
    const Session &session()
    {
        // The session is rebuilt on every call with every right and the fixture's prompt; the
        // returned reference is to a member, so it stays valid as long as the fixture lives.
        clerk_ = test::everyRight(db());
        clerk_.prompt = &prompt;
        return clerk_;
    }
    Session clerk_;
    // Reads the raw Password column, so what was stored can be compared between saves.
    QString storedPassword(int id)
    {
        return db().scalar(QStringLiteral("select Password from clerks where id = ?"), {id}).toString();
    }
};

TEST_P(ClerksTest, NewClerkIsStoredTrimmedWithAHashedPassword)
{
    ClerkStore store(session());
    Clerk c = newClerk();
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.nivo, 2);
    EXPECT_EQ(c.rights, QStringLiteral("222222222322123112222222231222222122222222"));
    c.name = QStringLiteral("  Петър Иванов ");
    c.nick = QStringLiteral(" petar ");
    c.pay = 1200;
    c.percent = 30;
    // The default string is passed through treeRights so its groups follow their members before
    // saving.
    c.rights = treeRights(c.rights);
    // Name, nick and password are all trimmed: the stored hash checks against the password without
    // its spaces.
    ASSERT_TRUE(store.save(c, QStringLiteral(" тайна ")));
    // save writes the new id and the trimmed name back into c.
    EXPECT_GT(c.id, 1);
    EXPECT_EQ(c.name, QStringLiteral("Петър Иванов"));
    const auto back = loadClerk(db(), c.id);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, QStringLiteral("Петър Иванов"));
    EXPECT_EQ(back->nick, QStringLiteral("petar"));
    EXPECT_EQ(back->percent, 30);
    EXPECT_EQ(back->rights, c.rights);
    const QString hash = storedPassword(c.id);
    EXPECT_TRUE(isPasswordHash(hash));
    EXPECT_TRUE(checkPassword(hash, QStringLiteral("тайна")));

    // Editing without a password keeps the stored one; a new one replaces it.
    c.info = QStringLiteral("смяна");
    // An empty password argument leaves the stored hash exactly as it was, while a new password
    // replaces it so the old one no longer checks.
    ASSERT_TRUE(store.save(c, QString()));
    EXPECT_EQ(storedPassword(c.id), hash);
    ASSERT_TRUE(store.save(c, QStringLiteral("нова")));
    EXPECT_TRUE(checkPassword(storedPassword(c.id), QStringLiteral("нова")));
    EXPECT_FALSE(checkPassword(storedPassword(c.id), QStringLiteral("тайна")));
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_P(ClerksTest, AnEmployeeHasNoPercent)
{
    ClerkStore store(session());
    Clerk c = newClerk();
    c.name = QStringLiteral("Мария");
    c.percent = 25;
    c.worker = KindEmployee;
    // For KindEmployee the percent is stored as 0 whatever was set.
    ASSERT_TRUE(store.save(c, QString()));
    EXPECT_EQ(loadClerk(db(), c.id)->percent, 0);
}

TEST_P(ClerksTest, ATakenOrEmptyNameIsRefused)
{
    ClerkStore store(session());
    Clerk a = newClerk();
    a.name = QStringLiteral("Иван");
    ASSERT_TRUE(store.save(a, QString()));
    Clerk b = newClerk();
    b.name = QStringLiteral(" Иван ");
    // Names are compared after trimming, so the padded name clashes with the stored one; a refused
    // new clerk keeps id 0.
    EXPECT_FALSE(store.save(b, QStringLiteral("x")));
    EXPECT_EQ(b.id, 0);
    EXPECT_EQ(prompt.records().last().text, QStringLiteral("Служител с такова име вече е въведен!"));
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Грешка"));
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Error);
    // Renaming another clerk to a taken name fails the same way and changes nothing.
    b.name = QStringLiteral("Георги");
    ASSERT_TRUE(store.save(b, QString()));
    b.name = QStringLiteral("Иван");
    b.pay = 999;
    // A refused rename writes nothing, not even the changed pay.
    EXPECT_FALSE(store.save(b, QString()));
    EXPECT_EQ(loadClerk(db(), b.id)->name, QStringLiteral("Георги"));
    EXPECT_DOUBLE_EQ(loadClerk(db(), b.id)->pay, 0);
    b.name = QStringLiteral("   ");
    EXPECT_FALSE(store.save(b, QString()));
    EXPECT_EQ(prompt.records().last().text, ClerkStore::emptyNameText());
    // Three rows: the one the database starts with and the two saved here.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from clerks")).toInt(), 3);
}

TEST_P(ClerksTest, TheAdministratorKeepsStatusKindLevelAndRights)
{
    ClerkStore store(session());
    Clerk admin = *loadClerk(db(), kAdministratorId);
    const Clerk stored = admin;
    // Every field is changed, but only the name change is kept; active, worker, nivo and rights
    // come back as stored.
    admin.active = false;
    admin.worker = KindTechnician;
    admin.nivo = 2;
    admin.rights = newClerkRights();
    admin.name = QStringLiteral("Шефът");
    ASSERT_TRUE(store.save(admin, QString()));
    const Clerk back = *loadClerk(db(), kAdministratorId);
    EXPECT_EQ(back.name, QStringLiteral("Шефът"));
    EXPECT_TRUE(back.active);
    EXPECT_EQ(back.worker, stored.worker);
    EXPECT_EQ(back.nivo, stored.nivo);
    EXPECT_EQ(back.rights, stored.rights);
}

TEST_P(ClerksTest, TheFiscalOperatorIsStoredAndBelongsToOneWorkingClerk)
{
    ClerkStore store(session());
    Clerk ivan = newClerk();
    ivan.name = QStringLiteral("Иван");
    ASSERT_TRUE(store.save(ivan, QString()));
    // There is no operator for a clerk without a number, nor for an id that does not exist.
    EXPECT_FALSE(fiscalOperator(db(), ivan.id).has_value());
    EXPECT_FALSE(fiscalOperator(db(), 999).has_value());

    ivan.fpOperator = 7;
    // The password is kept as text, leading zeros included.
    ivan.fpPassword = QStringLiteral("0007");
    ASSERT_TRUE(store.save(ivan, QString()));
    const auto op = fiscalOperator(db(), ivan.id);
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->number, 7);
    EXPECT_EQ(op->password, QStringLiteral("0007"));
    EXPECT_EQ(loadClerk(db(), ivan.id)->fpOperator, 7);
    // Saving him again keeps his own number.
    ASSERT_TRUE(store.save(ivan, QString()));

    Clerk maria = newClerk();
    maria.name = QStringLiteral("Мария");
    maria.fpOperator = 7;
    // Number 7 is held by a working clerk, so the new clerk is refused, keeps id 0, and refused()
    // names the operator field.
    EXPECT_FALSE(store.save(maria, QString()));
    EXPECT_EQ(maria.id, 0);
    EXPECT_EQ(prompt.records().last().text,
              QStringLiteral("Операторът на фискалното устройство 7 вече е даден на Иван!"));
    EXPECT_EQ(store.refused(), ClerkStore::Field::Operator);

    // Out of range or a too long password: refused, nothing stored.
    struct Bad {
        int number;
        QString password;
        QString message;
        ClerkStore::Field field;
    };
    // 10000 and -1 fall outside 1 to 9999; a nine-character password is refused, while the
    // eight-character one further down passes.
    for (const Bad &bad :
         {Bad{10000, QString(), ClerkStore::operatorRangeText(), ClerkStore::Field::Operator},
          Bad{-1, QString(), ClerkStore::operatorRangeText(), ClerkStore::Field::Operator},
          Bad{8, QStringLiteral("123456789"), ClerkStore::operatorPasswordText(),
              ClerkStore::Field::OperatorPassword}}) {
        maria.fpOperator = bad.number;
        maria.fpPassword = bad.password;
        EXPECT_FALSE(store.save(maria, QString())) << bad.number;
        EXPECT_EQ(prompt.records().last().text, bad.message);
        EXPECT_EQ(store.refused(), bad.field);
    }
    // Only the starting row and ivan exist, so none of maria's attempts was stored.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from clerks")).toInt(), 2);
    EXPECT_EQ(ClerkStore::operatorRangeText(),
              QStringLiteral("Операторът на фискалното устройство е число от 1 до 9999!"));

    // A clerk who left frees his number; taking it back to work finds it given.
    ivan.active = false;
    ASSERT_TRUE(store.save(ivan, QString()));
    maria.fpOperator = 7;
    maria.fpPassword = QStringLiteral("12345678");
    ASSERT_TRUE(store.save(maria, QString()));
    EXPECT_EQ(fiscalOperator(db(), maria.id)->password, QStringLiteral("12345678"));
    ivan.active = true;
    EXPECT_FALSE(store.save(ivan, QString()));
    EXPECT_TRUE(prompt.records().last().text.endsWith(QStringLiteral("вече е даден на Мария!")));
    EXPECT_FALSE(loadClerk(db(), ivan.id)->active);

    // No number: none on the device, stored as nothing.
    maria.fpOperator = 0;
    ASSERT_TRUE(store.save(maria, QString()));
    EXPECT_FALSE(fiscalOperator(db(), maria.id).has_value());
    EXPECT_TRUE(
        db().scalar(QStringLiteral("select FpOperator from clerks where id = ?"), {maria.id}).isNull());
}

// Instantiates every TEST_P of ClerksTest for both engines the macro covers.
MORLENTA_ON_BOTH_ENGINES(ClerksTest);
