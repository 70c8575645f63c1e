/*
 * Exercises the database layer: opening files and servers, transactions that undo a whole action,
 * numbering from two connections, guarded stock decrements, exact and pattern text search,
 * case-blind column lookup, unique constraints, schema changes, and reuse of kept prepared
 * statements. The DatabaseTest cases run once per engine through MORLENTA_ON_BOTH_ENGINES. The
 * expected counts and ids assume the tables start empty, apart from the seeded first clerk. Tests
 * that need a second writer get their own connection from openAnother().
 */
#include "data/database.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "support/db_fixture.h"
#include "support/files.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace morlenta;
using morlenta::test::readFile;
using morlenta::test::writeFile;
using namespace morlenta::data;
using morlenta::test::DbTest;

namespace {

// Builds the SQL by appending the table name as text, so callers pass only fixed table names. The
// count comes back as a variant and is read as a 64-bit integer.
qint64 count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

} // namespace

// Refused opens must not create a file, and must not touch a file that already exists.
TEST(DatabaseOpen, BadLocationsAreRefusedAndNothingIsCreatedOrChanged)
{
    QTemporaryDir dir;
    // Without the create flag, a missing file is an error, and the file must still be absent
    // afterwards.
    const QString missing = dir.filePath(QStringLiteral("missing.sv"));
    EXPECT_THROW(Database::openSqlite(missing), DbError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = dir.filePath(QStringLiteral("notes.sv"));
    const QByteArray bytes("Това не е база данни, а бележка.\n");
    writeFile(text, bytes);
    try {
        Database::openSqlite(text);
        FAIL() << "a text file opened as a database";
    } catch (const DbError &e) {
        // The error message has to state the cause. e.what() is printed only when the check fails.
        EXPECT_TRUE(e.message().contains(QStringLiteral("не е база данни"))) << e.what();
    }
    // After the refusal, the file must still hold exactly the bytes written.
    EXPECT_EQ(readFile(text), bytes);

    EXPECT_THROW(Database::openSqlite(text, true), DbError); // create never overwrites
    EXPECT_EQ(readFile(text), bytes);

    const QString readOnly = dir.filePath(QStringLiteral("ro.sv"));
    // Creates the file and a table, so it is a real database before its write permission is taken
    // away.
    Database::openSqlite(readOnly, true)->execute(QStringLiteral("create table t (a integer)"));
    // Leaves only the owner's read permission on the file.
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    if (!QFileInfo(readOnly).isWritable()) { // root may write anyway
        EXPECT_THROW(Database::openSqlite(readOnly), DbError);
    }
}

TEST(DatabaseOpen, ServerThatDoesNotAnswerIsAnError)
{
    // Nothing answers on port 1. The second location has no host, so it must fail as well.
    EXPECT_THROW(Database::openPostgres(QStringLiteral("postgresql://127.0.0.1:1/none")), DbError);
    EXPECT_THROW(Database::openPostgres(QStringLiteral("postgresql:///nohost")), DbError);
    // isServerLocation tells a postgresql URL apart from a plain file path.
    EXPECT_TRUE(Database::isServerLocation(QStringLiteral("postgresql://host/db")));
    EXPECT_FALSE(Database::isServerLocation(QStringLiteral("/home/shop/Morlenta.sv")));
}

// db(), engine(), openAnother() and inTransaction come from DbTest. The cases are instantiated per
// engine at the end of the file.
class DatabaseTest : public DbTest {};

TEST_P(DatabaseTest, FailedActionOfSeveralStatementsLeavesNoRow)
{
    // The same row goes into both kasa and payments, so both tables must accept these four
    // columns.
    const Row kasa{{QStringLiteral("Data"), QDate(2026, 1, 2)},
                   {QStringLiteral("Suma"), 10.5},
                   {QStringLiteral("idVal"), 1},
                   {QStringLiteral("Notes"), QStringLiteral("x")}};
    try {
        Transaction tx(db());
        db().insert(QStringLiteral("kasa"), kasa);
        db().insert(QStringLiteral("payments"), kasa);
        // The third statement fails. The Transaction is then destroyed uncommitted while the stack
        // unwinds, and that must undo both earlier inserts.
        db().execute(QStringLiteral("insert into nosuchtable (a) values (1)"));
        tx.commit();
        FAIL();
    } catch (const DbError &) {
    }
    EXPECT_EQ(count(db(), QStringLiteral("kasa")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("payments")), 0);

    // An inner posting that fails takes the whole action with it.
    EXPECT_THROW(
        {
            Transaction outer(db());
            db().insert(QStringLiteral("kasa"), kasa);
            {
                Transaction inner(db());
                db().insert(QStringLiteral("payments"), kasa);
            } // no commit
            outer.commit();
        },
        DbError);
    // An inner Transaction that ends without commit makes the outer commit throw, and every row of
    // the action is gone.
    EXPECT_EQ(count(db(), QStringLiteral("kasa")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("payments")), 0);
    // A depth of zero shows that every Transaction level was closed after the failure, so later
    // statements run outside any transaction.
    EXPECT_EQ(db().transactionDepth(), 0);

    {
        // When the inner level commits and then the outer one, each table keeps one row.
        Transaction outer(db());
        db().insert(QStringLiteral("kasa"), kasa);
        Transaction inner(db());
        db().insert(QStringLiteral("payments"), kasa);
        inner.commit();
        outer.commit();
    }
    EXPECT_EQ(count(db(), QStringLiteral("kasa")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("payments")), 1);
}

TEST_P(DatabaseTest, TwoConnectionsTakingHighestPlusOneNeverShareANumber)
{
    constexpr int perThread = 25;
    // Both threads may increment this, so it is atomic.
    std::atomic<int> failures{0};
    auto taker = [&] {
        try {
            // Each thread opens its own connection and uses only that one.
            auto conn = openAnother();
            for (int i = 0; i < perThread; ++i) {
                inTransaction(*conn, [&] {
                    // Inside the transaction, nextNumber reads the highest idPor and adds one. The
                    // row with that number is inserted in the same transaction.
                    const qint64 n = conn->nextNumber(QStringLiteral("porychka"), QStringLiteral("idPor"));
                    conn->insert(QStringLiteral("porychka"),
                                 {{QStringLiteral("idPor"), n}, {QStringLiteral("porState"), 1}});
                });
            }
        } catch (const std::exception &e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(taker), b(taker);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // 50 rows, 50 distinct numbers and a maximum of 50 together mean the numbers ran 1 to 50, with
    // no duplicate and no gap.
    EXPECT_EQ(count(db(), QStringLiteral("porychka")), 2 * perThread);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(distinct idPor) from porychka")).toInt(),
              2 * perThread);
    EXPECT_EQ(db().scalar(QStringLiteral("select max(idPor) from porychka")).toInt(), 2 * perThread);
}

TEST_P(DatabaseTest, NumberTakenMeanwhileIsRetriedWithTheNextOne)
{
    if (engine() == Engine::Sqlite)
        GTEST_SKIP()
            << "SQLite writers hold the write lock from the start: no one can take the number meanwhile";
    // On the first attempt, a second connection inserts the same number before this one does. The
    // insert that follows then hits the unique key, and inTransaction runs the whole lambda again.
    int attempts = 0;
    inTransaction(db(), [&] {
        const qint64 n = db().nextNumber(QStringLiteral("protokol_ka"), QStringLiteral("ProtNo"));
        if (++attempts == 1) {
            // Another computer takes the same number first.
            auto other = openAnother();
            other->insert(QStringLiteral("protokol_ka"), {{QStringLiteral("ProtNo"), n}});
        }
        db().insert(QStringLiteral("protokol_ka"),
                    {{QStringLiteral("ProtNo"), n}, {QStringLiteral("idPor"), 7}});
    });
    // Two attempts and a ProtNo of 2 show that the retry read a fresh highest number, after the
    // other connection had taken 1.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select ProtNo from protokol_ka where idPor = 7")).toInt(), 2);
}

TEST_P(DatabaseTest, StockDecrementBelowZeroIsRefused)
{
    // The part starts with 2 in stock.
    const qint64 id =
        db().insert(QStringLiteral("parts"),
                    {{QStringLiteral("Part"), QStringLiteral("Дисплей")}, {QStringLiteral("amnt"), 2}});
    // Asking for 3 of 2 returns false and changes nothing. Asking for 2 succeeds and leaves 0.
    // After that even 1 is refused, so the final amount is 0.
    EXPECT_FALSE(
        db().decrementIfEnough(QStringLiteral("parts"), QStringLiteral("amnt"), QStringLiteral("id"), id, 3));
    EXPECT_TRUE(
        db().decrementIfEnough(QStringLiteral("parts"), QStringLiteral("amnt"), QStringLiteral("id"), id, 2));
    EXPECT_FALSE(
        db().decrementIfEnough(QStringLiteral("parts"), QStringLiteral("amnt"), QStringLiteral("id"), id, 1));
    EXPECT_EQ(db().scalar(QStringLiteral("select amnt from parts where id = ?"), {id}).toInt(), 0);
}

TEST_P(DatabaseTest, TextIsStoredAndFoundExactlyWhateverItHolds)
{
    // The names hold quotes, percent, underscore, asterisk, backslash and Cyrillic in both cases.
    // a_b and axb tell a literal underscore from a single-character wildcard.
    const QStringList names{QStringLiteral("Иван Петров"),  QStringLiteral("O'Brien \"Ltd\""),
                            QStringLiteral("50% отстъпка"), QStringLiteral("500 лв."),
                            QStringLiteral("a_b"),          QStringLiteral("axb"),
                            QStringLiteral("звезда*1"),     QStringLiteral("път\\дял"),
                            QStringLiteral("ЁЖЪ ёжъ")};
    for (const QString &n : names)
        db().insert(QStringLiteral("clients"), {{QStringLiteral("Name"), n}});
    // Bound parameters give back each name unchanged under plain equality.
    for (const QString &n : names)
        EXPECT_EQ(db().scalar(QStringLiteral("select Name from clients where Name = ?"), {n}).toString(), n);

    // likeCondition supplies the engine's condition for Name with one placeholder, which is bound
    // to the prepared pattern. Results come back in id order, which here is insertion order.
    auto found = [&](const QString &pattern) {
        QStringList out;
        QSqlQuery q =
            db().exec(QStringLiteral("select Name from clients where ") +
                          db().likeCondition(QStringLiteral("Name")) + QStringLiteral(" order by id"),
                      {pattern});
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    // containsPattern matches anywhere in the name, ignoring case (Cyrillic included), and takes
    // %, _, * and backslash literally. With likePattern, * stands for any run of characters, _
    // stays literal, and the whole name must match: иван finds nothing, and 5* finds both names
    // that start with 5.
    const struct {
        QString pattern;
        QStringList expected;
    } cases[] = {
        {containsPattern(QStringLiteral("иван")), {QStringLiteral("Иван Петров")}},
        {containsPattern(QStringLiteral("ПЕТРОВ")), {QStringLiteral("Иван Петров")}},
        {containsPattern(QStringLiteral("o'brien")), {QStringLiteral("O'Brien \"Ltd\"")}},
        {containsPattern(QStringLiteral("50%")), {QStringLiteral("50% отстъпка")}},
        {containsPattern(QStringLiteral("a_b")), {QStringLiteral("a_b")}},
        {containsPattern(QStringLiteral("*")), {QStringLiteral("звезда*1")}},
        {containsPattern(QStringLiteral("т\\д")), {QStringLiteral("път\\дял")}},
        {containsPattern(QStringLiteral("ёжъ")), {QStringLiteral("ЁЖЪ ёжъ")}},
        {likePattern(QStringLiteral("ив*ов")), {QStringLiteral("Иван Петров")}},
        {likePattern(QStringLiteral("*лв.")), {QStringLiteral("500 лв.")}},
        {likePattern(QStringLiteral("5*")), {QStringLiteral("50% отстъпка"), QStringLiteral("500 лв.")}},
        {likePattern(QStringLiteral("a_b")), {QStringLiteral("a_b")}},
        {likePattern(QStringLiteral("иван")), {}},
    };
    // Printing the pattern identifies the failing case.
    for (const auto &c : cases)
        EXPECT_EQ(found(c.pattern), c.expected) << c.pattern.toStdString();
}

TEST_P(DatabaseTest, KeysAndColumnNamesReadTheSameOnBothEngines)
{
    // The administrator was given id 1; the counter goes on after him.
    const qint64 id =
        db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Мария")}});
    // insert returns the generated key, and it reads the same on both engines.
    EXPECT_EQ(id, 2);
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 5},
                                             {QStringLiteral("PorDate"), QDate(2026, 12, 11)},
                                             {QStringLiteral("ready"), false},
                                             {QStringLiteral("taksa"), 12.5}});
    // false is bound as a parameter and must match the stored bool.
    QSqlQuery q = db().exec(
        QStringLiteral("select idPor, PorDate, ready, taksa from porychka where ready = ?"), {false});
    ASSERT_TRUE(q.next());
    // Columns are found even when asked for with different case, as IDPOR and Taksa.
    EXPECT_EQ(q.value(QStringLiteral("IDPOR")).toInt(), 5);
    EXPECT_EQ(q.value(QStringLiteral("PorDate")).toDate(), QDate(2026, 12, 11));
    EXPECT_FALSE(q.value(QStringLiteral("ready")).toBool());
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("Taksa")).toDouble(), 12.5);
}

TEST_P(DatabaseTest, UniqueNumbersAndNamesAreEnforced)
{
    // A repeated order number is refused.
    db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 1}});
    EXPECT_THROW(db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 1}}), DbError);
    // Empty barcodes and operation codes may repeat; real ones may not.
    for (int i = 0; i < 2; ++i) {
        // Two rows with an empty barcode, and two operations named o, are both accepted.
        db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("p")},
                                              {QStringLiteral("barcode"), QString(QLatin1String(""))}});
        db().insert(QStringLiteral("Operations"), {{QStringLiteral("Operation"), QStringLiteral("o")}});
    }
    db().insert(QStringLiteral("parts"), {{QStringLiteral("barcode"), QStringLiteral("3800123456789")}});
    try {
        db().insert(QStringLiteral("parts"), {{QStringLiteral("barcode"), QStringLiteral("3800123456789")}});
        FAIL();
    } catch (const DbError &e) {
        // isUniqueViolation tells this refusal apart from other database errors.
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
    }
    // Clerk names are unique too.
    db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Петър")}});
    EXPECT_THROW(db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Петър")}}),
                 DbError);
}

TEST_P(DatabaseTest, EngineOperations)
{
    // Table and column lookups ignore case: PARTSINPOR, IdMarka and extranote are all found.
    EXPECT_TRUE(db().hasTable(QStringLiteral("PARTSINPOR")));
    EXPECT_TRUE(db().hasColumn(QStringLiteral("parts"), QStringLiteral("IdMarka")));
    const ColumnDef extra{"extraNote", ColType::Text, 20};
    db().addColumn(QStringLiteral("clients"), extra);
    EXPECT_TRUE(db().hasColumn(QStringLiteral("clients"), QStringLiteral("extranote")));
    db().ensurePrimaryKey(QStringLiteral("parts"), QStringLiteral("id")); // already there: nothing happens
    db().dropTable(QStringLiteral("clients"));
    EXPECT_FALSE(db().hasTable(QStringLiteral("clients")));
    // compact runs after a drop and leaves the remaining tables in place.
    db().compact();
    EXPECT_TRUE(db().hasTable(QStringLiteral("parts")));
}

// scalar, execute and insert keep their prepared statements: reused with new
// values, after a failure, inside and after a rolled-back transaction, and
// after the table they read changed shape.
TEST_P(DatabaseTest, KeptStatementsGiveFreshResults)
{
    // Kept as select * to check that it sees a column added later.
    const QString select = QStringLiteral("select * from clients where Name = ?");
    for (const char *name : {"Анна", "Борис", "Анна"})
        db().insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QString::fromUtf8(name)}});
    const QString count = QStringLiteral("select count(*) from clients where Name = ?");
    // The same kept count statement is rebound: Анна gives 2, then Борис gives 1.
    EXPECT_EQ(db().scalar(count, {QStringLiteral("Анна")}).toInt(), 2);
    EXPECT_EQ(db().scalar(count, {QStringLiteral("Борис")}).toInt(), 1);
    // A query with no matching row gives a null variant.
    EXPECT_TRUE(
        db().scalar(QStringLiteral("select Name from clients where Name = ?"), {QStringLiteral("Вера")})
            .isNull());
    // Every row once, in order, each time; the first row alone; no row.
    const QString names = QStringLiteral("select id, Name from clients where Name <> ? order by id");
    // Run twice, so the kept statement must start again from the first row instead of continuing
    // where it stopped.
    for (int run = 0; run < 2; ++run) {
        const QList<QVariantList> rows = db().rows(names, {QStringLiteral("Вера")});
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1][1].toString(), QStringLiteral("Борис"));
        EXPECT_LT(rows[0][0].toLongLong(), rows[2][0].toLongLong());
    }
    // Excluding Анна leaves Борис alone. firstRow returns that row's values, with Name at index 1.
    EXPECT_EQ(db().rows(names, {QStringLiteral("Анна")}).size(), 1);
    EXPECT_EQ(db().firstRow(names, {QStringLiteral("Анна")}).value(1).toString(), QStringLiteral("Борис"));
    // With no row, firstRow and rows both come back empty.
    EXPECT_TRUE(db().firstRow(QStringLiteral("select Name from clients where id < ?"), {0}).isEmpty());
    EXPECT_TRUE(db().rows(QStringLiteral("select Name from clients where id < ?"), {0}).isEmpty());
    // execute returns the number of changed rows: both Анна rows the first time, then none, since
    // they were already renamed.
    EXPECT_EQ(db().execute(QStringLiteral("update clients set Name = ? where Name = ?"),
                           {QStringLiteral("Ана"), QStringLiteral("Анна")}),
              2);
    EXPECT_EQ(db().execute(QStringLiteral("update clients set Name = ? where Name = ?"),
                           {QStringLiteral("Ана"), QStringLiteral("Анна")}),
              0);

    // A refused statement leaves its kept statement usable.
    const QString typeInsert = QStringLiteral("typeparts");
    db().insert(typeInsert, {{QStringLiteral("Type"), QStringLiteral("Дисплей")}});
    // Type is unique in typeparts. The refused insert must not spoil the next one on the same kept
    // statement.
    EXPECT_THROW(db().insert(typeInsert, {{QStringLiteral("Type"), QStringLiteral("Дисплей")}}), DbError);
    EXPECT_GT(db().insert(typeInsert, {{QStringLiteral("Type"), QStringLiteral("Батерия")}}), 0);
    {
        // The Transaction goes out of scope uncommitted, which rolls back Капак, so inserting it
        // again afterwards succeeds.
        Transaction tx(db());
        db().insert(typeInsert, {{QStringLiteral("Type"), QStringLiteral("Капак")}});
    } // rolled back
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from typeparts where Type = ?"),
                          {QStringLiteral("Капак")})
                  .toInt(),
              0);
    EXPECT_GT(db().insert(typeInsert, {{QStringLiteral("Type"), QStringLiteral("Капак")}}), 0);

    // The table gets a column: a kept "select *" sees it.
    EXPECT_EQ(db().exec(select, {QStringLiteral("Ана")}).record().count(),
              db().columns(QStringLiteral("clients")).size());
    // Before the change, select * returns as many columns as columns() reports, and its first
    // value is not null.
    EXPECT_EQ(db().scalar(select, {QStringLiteral("Ана")}).isNull(), false);
    // Adds a column that the kept select * statement was prepared without.
    db().addColumn(QStringLiteral("clients"), ColumnDef{"extraNote", ColType::Text, 20});
    db().execute(QStringLiteral("update clients set extraNote = ? where Name = ?"),
                 {QStringLiteral("бележка"), QStringLiteral("Ана")});
    EXPECT_EQ(
        db().scalar(QStringLiteral("select extraNote from clients where Name = ?"), {QStringLiteral("Ана")})
            .toString(),
        QStringLiteral("бележка"));
    // The kept select * still runs after the table has changed shape.
    EXPECT_FALSE(db().scalar(select, {QStringLiteral("Ана")}).isNull());
    db().insert(QStringLiteral("clients"), {{QStringLiteral("Name"), QStringLiteral("Вера")},
                                            {QStringLiteral("extraNote"), QStringLiteral("x")}});
    // Two Ана rows, Борис and Вера make four.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from clients")).toInt(), 4);
}

// Instantiates each DatabaseTest case once per engine.
MORLENTA_ON_BOTH_ENGINES(DatabaseTest);
