/*
 * Builds TfrmPrnCard, the card of one order, from a test database, a LocalSettings file, a
 * FakePrompt and a template folder, and checks the text it shows through shownText. The first test
 * covers a missing template and the prices box. The second covers the money of a shop after the
 * changeover: in euro with the leva beside it up to and including the dual-display day, for either
 * printer kind, while an order paid before the changeover keeps leva.
 */
#include "common/local_settings.h"
#include "common/preferences.h"
#include "data/database.h"
#include "documents/default_templates.h"
#include "documents/tfrm_prn_card.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"

#include <QCheckBox>
#include <QPushButton>

using namespace morlenta;
using namespace morlenta::documents;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

class PrnCardTest : public DbTest {};

TEST_P(PrnCardTest, PricesBoxRefillsTheCardAndAMissingTemplateDisablesPrinting)
{
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 8},
                                             {QStringLiteral("clientNames"), QStringLiteral("Мария")},
                                             {QStringLiteral("taksa"), 10.0},
                                             {QStringLiteral("sumAll"), 10.0},
                                             {QStringLiteral("porState"), 8}});
    LocalSettings settings(tempPath(QStringLiteral("Morlenta.conf")));
    settings.setValue(QLatin1String(Local::Printer), QStringLiteral("Matrix"));
    FakePrompt prompt;
    const QString folder = tempPath(QStringLiteral("db"));
    {
        // The folder is still empty, so the card's template is missing: printing is disabled, and
        // the last prompt text names READY_CARD.TXT.
        TfrmPrnCard missing(db(), prompt, settings, folder, QString(), 8);
        EXPECT_FALSE(missing.BitBtn1->isEnabled());
        EXPECT_TRUE(prompt.texts().last().contains(QStringLiteral("READY_CARD.TXT")));
    }
    installDefaultTemplates(folder);
    // The same folder, now filled by installDefaultTemplates, and the card shows order 8's client
    // and fee.
    TfrmPrnCard w(db(), prompt, settings, folder, QString(), 8);
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    EXPECT_TRUE(w.shownText().contains(QStringLiteral("Мария")));
    // The amount is right-aligned after its label: "10.00" follows four spaces and the
    // six-character "100.00" three, as in the euro test below.
    EXPECT_TRUE(w.shownText().contains(QStringLiteral("Сервизна такса:    10.00 лв.")));
    EXPECT_FALSE(w.shownText().contains(QStringLiteral("Състояние: П"))); // state 8 has no text
    // Unchecking Check1 refills the card without the fee line, while the total stays.
    w.Check1->setChecked(false);
    EXPECT_FALSE(w.shownText().contains(QStringLiteral("Сервизна такса")));
    EXPECT_TRUE(w.shownText().contains(QStringLiteral("Обща сума:    10.00 лв.")));
}

// After the changeover the card's money is in euro, with its leva beside it
// until the shop's "Двойно обозначаване до" day and in euro alone after it.
TEST_P(PrnCardTest, TheCardOfAShopInEuroShowsLevaUntilTheDualDisplayDay)
{
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 9},
                                             {QStringLiteral("clientNames"), QStringLiteral("Мария")},
                                             {QStringLiteral("taksa"), 10.0},
                                             {QStringLiteral("sumParts"), 0.0},
                                             {QStringLiteral("sumTrud"), 100.0},
                                             {QStringLiteral("sumAll"), 100.0},
                                             {QStringLiteral("porState"), 3}});
    // Paid in 2025: its card stays in leva.
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 10},
                                             {QStringLiteral("taksa"), 10.0},
                                             {QStringLiteral("sumAll"), 10.0},
                                             {QStringLiteral("payed"), true},
                                             {QStringLiteral("payDate"), QDate(2025, 12, 20)},
                                             {QStringLiteral("porState"), 3}});
    LocalSettings settings(tempPath(QStringLiteral("Morlenta.conf")));
    FakePrompt prompt;
    const QString folder = tempPath(QStringLiteral("db"));
    installDefaultTemplates(folder);
    // DualUntil is written through a Preferences over the same database the card is given.
    Preferences prefs(db());
    const QDate today = QDate::currentDate();
    // The fee is 10.00 and the total 100.00 in euro. At the fixed rate of 1.95583 they read
    // 19.5583, shown as 19.56 лв., and 195.583, shown as 195.58 лв. The first two cases put the
    // dual day at today, so the day itself still shows leva.
    const struct {
        const char *printer;
        QDate dualUntil;
        const char *taksa, *discount, *total;
    } cases[] = {
        {"Matrix", today, "Сервизна такса:    10.00 EUR (19.56 лв.)", "Отстъпка:    10.00 EUR (19.56 лв.)",
         "Обща сума:   100.00 EUR (195.58 лв.)"},
        {"Windows", today, "Сервизна такса:    10.00 EUR (19.56 лв.)", "Отстъпка:    10.00 EUR (19.56 лв.)",
         "Обща сума:   100.00 EUR (195.58 лв.)"},
        {"Matrix", today.addDays(-1), "Сервизна такса:    10.00 EUR", "Отстъпка:    10.00 EUR",
         "Обща сума:   100.00 EUR"},
    };
    for (const auto &c : cases) {
        settings.setValue(QLatin1String(Local::Printer), QLatin1String(c.printer));
        prefs.setStr(QLatin1String(Pref::DualUntil), dateText(c.dualUntil));
        TfrmPrnCard w(db(), prompt, settings, folder, QString(), 9);
        const QStringList lines = w.shownText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.taksa))) << w.shownText().toStdString();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.discount))) << c.printer;
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.total))) << c.printer;
        // Order 10 was paid on a day before the changeover row's, so its card stays in leva in
        // every case. The "\n" checks that nothing follows the amount on its line.
        TfrmPrnCard paid(db(), prompt, settings, folder, QString(), 10);
        EXPECT_TRUE(paid.shownText().contains(QStringLiteral("Обща сума:    10.00 лв.\n")))
            << paid.shownText().toStdString();
        EXPECT_FALSE(paid.shownText().contains(QStringLiteral("EUR")));
    }
}

MORLENTA_ON_BOTH_ENGINES(PrnCardTest);
