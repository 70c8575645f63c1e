/*
 * Tests how checkOwnFirm judges the own firm's data and how the firm is stored as one myinfo row.
 * The checks start from valid(), a record that passes every check, and change one field per case,
 * comparing the field named and the exact message returned. The store tests run on both engines
 * through DbTest. There, clerk() builds a session with or without the own-firm right, showing that
 * the first row may be written by anyone but is changed afterwards only with that right.
 */
#include "shell/own_firm.h"

#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "support/db_fixture.h"

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::DbTest;

namespace {

OwnFirm valid()
{
    // The fields in order are name, tax number (10 digits), bulstat (9 digits), address, mol,
    // service name, service address and phones. The quotes in the address and service name are
    // read back unchanged by the store test.
    return {QStringLiteral("Сервиз ООД"),  QStringLiteral("1234567890"),
            QStringLiteral("123456789"),   QStringLiteral("София, ул. \"Шипка\" 5"),
            QStringLiteral("Иван Петров"), QStringLiteral("Сервиз 'Експрес'"),
            QStringLiteral("София"),       QStringLiteral("02 123 456")};
}

} // namespace

TEST(OwnFirmCheck, FieldsAreCheckedInOrderWithTheirMessages)
{
    // Shared by every rejected tax number: 9 digits, a letter among 10, BG with 8 or 11 digits,
    // and BGX.
    static const char kTaxText[] = "Внимание - грешно въведен данъчен номер на фирмата!\n"
                                   "Данъчният номер е 10 цифри или ДДС номер: BG и 9, 10 или 13 цифри.\n"
                                   "Фирма без такъв номер оставя полето празно.";
    const struct {
        std::function<void(OwnFirm &)> change;
        OwnFirmField field;
        const char *message;
    } cases[] = {
        {[](OwnFirm &f) { f.name = QStringLiteral("   "); }, OwnFirmField::Name,
         "Внимание - не сте въвели име на фирмата!"},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("123456789"); }, OwnFirmField::TaxNumber, kTaxText},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("12345678a0"); }, OwnFirmField::TaxNumber, kTaxText},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("BG12345678"); }, OwnFirmField::TaxNumber, kTaxText},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("BG12345678901"); }, OwnFirmField::TaxNumber,
         kTaxText},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("BGX23456789"); }, OwnFirmField::TaxNumber, kTaxText},
        {[](OwnFirm &f) { f.bulstat = QStringLiteral("1234567890"); }, OwnFirmField::Bulstat,
         "Внимание - грешно въведен БУЛСТАТ на фирмата!\nБУЛСТАТ (ЕИК) е 9 или 13 цифри."},
        // Firms registered since 2007: no tax number, or their VAT number.
        {[](OwnFirm &f) { f.taxNumber.clear(); }, OwnFirmField::None, ""},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("BG123456789"); }, OwnFirmField::None, ""},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("bg1234567890"); }, OwnFirmField::None, ""},
        {[](OwnFirm &f) { f.taxNumber = QStringLiteral("BG1234567890123"); }, OwnFirmField::None, ""},
        {[](OwnFirm &f) { f.address.clear(); }, OwnFirmField::Address,
         "Внимание - не сте въвели адрес на фирмата!"},
        {[](OwnFirm &f) { f.mol = QStringLiteral(" "); }, OwnFirmField::Mol,
         "Внимание - не сте въвели материално отговорно лице на фирмата!"},
        {[](OwnFirm &f) { f.serviceName.clear(); }, OwnFirmField::ServiceName,
         "Внимание - не сте въвели име на сервиза!"},
        {[](OwnFirm &f) { f.serviceAddress.clear(); }, OwnFirmField::ServiceAddress,
         "Внимание - не сте въвели адрес на сервиза!"},
        {[](OwnFirm &f) { f.servicePhones.clear(); }, OwnFirmField::ServicePhones,
         "Внимание - не сте въвели телефоните на сервиза!"},
        // The first failing check wins.
        {[](OwnFirm &f) {
             // Both the name and the bulstat fail, and the name's message is returned because the
             // name is checked first.
             f.name.clear();
             f.bulstat.clear();
         },
         OwnFirmField::Name, "Внимание - не сте въвели име на фирмата!"},
        {[](OwnFirm &f) { f.bulstat = QStringLiteral("1234567890123"); }, OwnFirmField::None, ""},
        {[](OwnFirm &f) { f.name = QStringLiteral("  Фирма  "); }, OwnFirmField::None, ""},
    };
    // The index names the failing case in the messages, since the cases have no names.
    int i = 0;
    for (const auto &c : cases) {
        OwnFirm f = valid();
        c.change(f);
        // A passing record gives OwnFirmField::None and an empty message.
        const OwnFirmCheck r = checkOwnFirm(f);
        EXPECT_EQ(r.field, c.field) << "case " << i;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << "case " << i;
        ++i;
    }
    OwnFirm padded = valid();
    padded.name = QStringLiteral("  Фирма  ");
    padded.taxNumber = QStringLiteral("bg123456789");
    // The check changes its argument: it trims the name and writes the lowercase bg prefix in
    // capitals.
    checkOwnFirm(padded);
    EXPECT_EQ(padded.name, QStringLiteral("Фирма"));
    EXPECT_EQ(padded.taxNumber, QStringLiteral("BG123456789")); // the VAT number keeps its prefix
}

class OwnFirmStore : public DbTest {
protected:
    // A clerk with every right but the own-firm one, or with all of them.
    Session clerk(bool ownFirm)
    {
        Session s;
        s.db = &db();
        // All 60 rights are granted. The own-firm position, Right::OwnFirm - 1, is then set to '2'
        // when that right is withheld.
        s.rights = QString(60, QLatin1Char('1'));
        if (!ownFirm)
            s.rights[Right::OwnFirm - 1] = QLatin1Char('2');
        return s;
    }
};

TEST_P(OwnFirmStore, OneRowWrittenAndRewritten)
{
    EXPECT_FALSE(hasOwnFirm(db()));
    OwnFirm f = valid();
    const Session admin = clerk(true);
    // Saving a second time must replace the row, not add one, so the count stays 1 and the new
    // service name is read back.
    saveOwnFirm(admin, f);
    f.serviceName = QStringLiteral("Нов 'сервиз'");
    saveOwnFirm(admin, f);
    EXPECT_TRUE(hasOwnFirm(db()));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from myinfo")).toInt(), 1);
    const OwnFirm back = loadOwnFirm(db());
    EXPECT_EQ(back.serviceName, QStringLiteral("Нов 'сервиз'"));
    EXPECT_EQ(back.address, valid().address);
    EXPECT_EQ(back.taxNumber, valid().taxNumber);
}

// The data is asked of whoever starts the program while there is none; once
// stored, only a clerk with the own-firm right changes it.
TEST_P(OwnFirmStore, FirstRowByAnyClerkChangesOnlyWithTheRight)
{
    const Session limited = clerk(false);
    OwnFirm f = valid();
    // A clerk without the right may write the first row.
    saveOwnFirm(limited, f);
    ASSERT_TRUE(hasOwnFirm(db()));

    OwnFirm changed = valid();
    changed.name = QStringLiteral("Друга фирма ООД");
    try {
        // Once a row exists, the same clerk is refused with RightRefused at position
        // Right::OwnFirm. The stored name and the row count stay unchanged.
        saveOwnFirm(limited, changed);
        ADD_FAILURE() << "not refused";
    } catch (const RightRefused &e) {
        EXPECT_EQ(e.position(), Right::OwnFirm);
    }
    EXPECT_EQ(loadOwnFirm(db()).name, valid().name);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from myinfo")).toInt(), 1);

    // A clerk with the right overwrites the row.
    saveOwnFirm(clerk(true), changed);
    EXPECT_EQ(loadOwnFirm(db()).name, changed.name);
}

// Runs the OwnFirmStore cases on each engine.
MORLENTA_ON_BOTH_ENGINES(OwnFirmStore);
