/*
 * Checks the main window's command table: each command runs only when the session holds its right,
 * and administrator-only commands run only for clerk 1. Commands marked notDuringSale refuse while
 * a sale is visible. A second test checks the table's own entries, and that unknown or unbound
 * handlers report false.
 */
#include "shell/commands.h"

#include "common/session.h"

#include <gtest/gtest.h>

using namespace morlenta;
using namespace morlenta::shell;

TEST(Commands, EveryCommandIsInertWithoutItsRightAndRunsWithIt)
{
    for (const CommandDef &c : mainCommands()) {
        const QString handler = QLatin1String(c.handler);
        Session session;
        CommandTable table(session);
        int runs = 0;
        table.bind(handler, [&] { ++runs; });
        if (c.right > 0) {
            // A right is held only by '1' at index right − 1. A string too short to reach that
            // index refuses, and so does a '2' or a '3' there.
            for (QString rights : {QString(c.right - 1, QLatin1Char('1')), // too short
                                   QString(60, QLatin1Char('1')).replace(c.right - 1, 1, QLatin1Char('2')),
                                   QString(60, QLatin1Char('1')).replace(c.right - 1, 1, QLatin1Char('3'))}) {
                session.rights = rights;
                EXPECT_FALSE(table.run(handler)) << c.handler;
            }
            EXPECT_EQ(runs, 0) << c.handler;
        }
        if (c.right == kAdministratorOnly) {
            // Every right is not enough: only clerk 1.
            session.rights = QString(60, QLatin1Char('1'));
            // All rights are held, but clerk 2 still refuses. Clerk 1 is set back for the checks
            // below.
            session.clerkId = 2;
            EXPECT_FALSE(table.run(handler)) << c.handler;
            EXPECT_EQ(runs, 0) << c.handler;
            session.clerkId = 1;
        }
        // Every other position is '2', so only the command's own right lets it run.
        session.rights = QString(60, QLatin1Char('2'));
        if (c.right > 0)
            session.rights[c.right - 1] = QLatin1Char('1');
        EXPECT_TRUE(table.run(handler)) << c.handler;
        EXPECT_EQ(runs, 1) << c.handler;
        session.saleVisible = true;
        EXPECT_EQ(table.run(handler), !c.notDuringSale) << c.handler;
    }
}

TEST(Commands, TableIsWellFormed)
{
    QStringList handlers;
    for (const CommandDef &c : mainCommands()) {
        // Handler names are unique, and each right is zero or above or kAdministratorOnly, never
        // past Right::Count.
        EXPECT_FALSE(handlers.contains(QLatin1String(c.handler))) << c.handler;
        handlers << QLatin1String(c.handler);
        EXPECT_TRUE(c.right >= 0 || c.right == kAdministratorOnly) << c.handler;
        EXPECT_LE(c.right, Right::Count);
        EXPECT_NE(QString::fromUtf8(c.caption), QString());
    }
    Session session;
    CommandTable table(session);
    EXPECT_FALSE(table.run(QStringLiteral("noSuchClick")));
    EXPECT_FALSE(table.run(QStringLiteral("N13Click"))); // nothing bound
}
