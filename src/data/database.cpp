/*
 * Wraps a single Qt SQL connection to either a SQLite file or a PostgreSQL server, chosen in
 * open() by the form of the location. Statements that have parameters, and plain selects on
 * SQLite, go through a cache of prepared statements keyed by their exact text. On SQLite these
 * cached statements use the sqlite3 API directly, while other statements go through QSqlQuery
 * unprepared. Transactions nest by a depth counter: only the outermost level sends begin, commit
 * or rollback, and a rollback at an inner level forces the outermost level to roll back. Further
 * helpers read and change the schema, take row numbers under a lock, test whether other
 * connections are present, and decide whether a search index can back a contains condition.
 */
#include "data/database.h"

#include "data/schema.h"
#include "data/transaction.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace morlenta::data {

namespace {

// Shared by all connections in the process. Each call to newConnectionName takes the next value,
// so every name, morlenta-0, morlenta-1 and so on, is used once.
QAtomicInt connectionCounter;

QString newConnectionName()
{
    return QStringLiteral("morlenta-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// The old-style variants of в, д, о, с, т, ъ (Cyrillic Extended-C) stay as
// they are: PostgreSQL and the trigram index do not fold them either, and a
// search must find the same rows with and without the index.
bool keptUnfolded(QChar ch)
{
    return ch.unicode() >= 0x1C80 && ch.unicode() <= 0x1C8F;
}

// With no kept character the whole text is folded at once. Otherwise each run between kept
// characters is folded on its own and the kept character is appended as it is. For "a", K, "B"
// with K kept, the result is "a" + K + "b".
QString fold(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), keptUnfolded))
        return text.toCaseFolded();
    QString out;
    qsizetype run = 0;
    // The loop reaches i == size so that the last run is folded and appended; at that step no
    // character is appended.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !keptUnfolded(text[i]))
            continue;
        out += text.mid(run, i - run).toCaseFolded();
        if (i < text.size())
            out += text[i];
        run = i + 1;
    }
    return out;
}

// ufold(text): Unicode case folding, so that like ignores the case of
// Cyrillic letters as it does of Latin ones.
void sqliteFold(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL argument gives a NULL result, so like on a null column behaves as it does without
    // ufold.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    // sqlite3_value_bytes16 counts bytes, and half of that is the number of UTF-16 code units
    // QString needs.
    const QString folded = fold(QString::fromUtf16(text, bytes / 2));
    // SQLITE_TRANSIENT makes SQLite copy the result, because folded is destroyed when the function
    // returns.
    sqlite3_result_text16(ctx, folded.utf16(), static_cast<int>(folded.size() * 2), SQLITE_TRANSIENT);
}

sqlite3 *sqliteHandle(QSqlDatabase &db)
{
    // The type name check rejects a handle from any other driver. A null return then makes
    // openSqlite throw.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A value for a libpq connection string, quoted.
QString conninfoValue(const QString &v)
{
    // Backslashes are doubled before quotes are escaped, so the escapes added for quotes are not
    // doubled in turn. For example, a'b becomes 'a\'b'.
    QString out = v;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

// The native code and the unique flag let callers tell a duplicate-key failure from other errors
// without parsing the text.
DbError::DbError(const QString &message, const QString &nativeCode, bool unique)
    : std::runtime_error(message.toStdString()), message_(message), nativeCode_(nativeCode), unique_(unique)
{
}

// The connection name is copied out because the destructor still needs it after db_ has been
// reset.
Database::Database(QSqlDatabase db, Engine engine, QString location)
    : db_(std::move(db)), connectionName_(db_.connectionName()), dialect_(Dialect::create(engine)),
      location_(std::move(location))
{
}

// Every copy of the QSqlDatabase has to be gone before removeDatabase. That is why the statement
// cache is cleared and db_ is emptied first.
Database::~Database()
{
    forgetStatements(); // no statement may outlive the connection
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

bool Database::isServerLocation(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

std::unique_ptr<Database> Database::open(const QString &location)
{
    return isServerLocation(location) ? openPostgres(location) : openSqlite(location);
}

// The inner scope releases its local QSqlDatabase copy, both on success and on failure, before the
// connection is removed by name.
std::unique_ptr<Database> Database::connect(const QString &connectionName, Engine engine,
                                            const QString &location)
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.open())
            return std::unique_ptr<Database>(new Database(db, engine, location));
        error = db.lastError().text();
    }
    // No handle may be left when the connection is removed.
    QSqlDatabase::removeDatabase(connectionName);
    throw DbError(QStringLiteral("Няма връзка с базата данни %1: %2").arg(location, error));
}

// With create, an existing file is refused and the file's folder is created. Without it, the file
// has to exist, be a regular file and be writable.
std::unique_ptr<Database> Database::openSqlite(const QString &path, bool create)
{
    const QFileInfo info(path);
    if (create) {
        if (info.exists())
            throw DbError(QStringLiteral("Файлът %1 вече съществува.").arg(path));
        if (!QDir().mkpath(info.absolutePath()))
            throw DbError(QStringLiteral("Папката %1 не може да бъде създадена.").arg(info.absolutePath()));
    } else {
        if (!info.exists() || !info.isFile())
            throw DbError(QStringLiteral("Файлът на базата данни %1 не съществува.").arg(path));
        if (!info.isWritable())
            throw DbError(QStringLiteral("Файлът на базата данни %1 е само за четене.").arg(path));
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw DbError(QStringLiteral("Липсва драйверът за SQLite."));

    const QString name = newConnectionName();
    {
        // The scope ends this copy of the connection before connect() looks it up by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(info.absoluteFilePath());
        // A second computer's writer waits for the lock instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    }
    // The path is kept exactly as it was given, and sibling() reopens that same text.
    auto result = connect(name, Engine::Sqlite, path);

    sqlite3 *handle = sqliteHandle(result->db_);
    // A throw here destroys result, whose destructor closes and removes the new connection.
    if (!handle || sqlite3_create_function_v2(handle, "ufold", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC,
                                              nullptr, &sqliteFold, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("Функцията за търсене не може да бъде регистрирана."));
    // A non-null sqlite_ is what makes run() use SqliteStatement and interrupt() act.
    result->sqlite_ = handle;

    // SQLite opens any file lazily; read it now so that a foreign file is refused here.
    try {
        // The query is a plain select on SQLite, so it goes through the statement cache. Any
        // engine error is replaced by the message that the file is not a database.
        result->scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &) {
        throw DbError(QStringLiteral("Файлът %1 не е база данни.").arg(path));
    }
    return result;
}

std::unique_ptr<Database> Database::openPostgres(const QString &url)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) {
        // Not even a broken address may show its password.
        QString shown = url;
        const qsizetype scheme = shown.indexOf(QStringLiteral("://"));
        const qsizetype at = shown.lastIndexOf(QLatin1Char('@'));
        const qsizetype colon = scheme >= 0 ? shown.indexOf(QLatin1Char(':'), scheme + 3) : -1;
        if (scheme >= 0 && at > scheme && colon > scheme && colon < at)
            shown.replace(colon + 1, at - colon - 1, QStringLiteral("***"));
        throw DbError(QStringLiteral("Неправилен адрес на сървъра: %1").arg(shown));
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("Липсва драйверът за PostgreSQL."));

    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(u.host());
        // When the URL has no port, the PostgreSQL default port 5432 is used.
        db.setPort(u.port(5432));
        // The URL path "/name" gives the database name without its leading slash.
        db.setDatabaseName(u.path().mid(1));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        // A 5-second connect timeout comes first. Each query item of the URL then becomes a libpq
        // key='value' option, quoted by conninfoValue, and the options are joined with ';' for the
        // QPSQL driver.
        QStringList options{QStringLiteral("connect_timeout=5")};
        const auto items = QUrlQuery(u).queryItems(QUrl::FullyDecoded);
        for (const auto &[key, value] : items)
            options << key + QLatin1Char('=') + conninfoValue(value);
        db.setConnectOptions(options.join(QLatin1Char(';')));
    }
    // The location kept and shown never carries the password.
    const QString shown = u.password().isEmpty() ? url : u.adjusted(QUrl::RemovePassword).toString();
    auto result = connect(name, Engine::Postgres, shown);
    // Every program connection holds this shared lock, so that a restore can
    // tell whether another computer is working on the same data.
    result->scalar(QStringLiteral("select pg_advisory_lock_shared(hashtext(current_database() || '.' || "
                                  "current_schema()))"));
    return result;
}

// Opens a second, independent connection to the same data. A file is simply opened again. A server
// connection is cloned from this one's settings, so the password comes along even though location_
// does not show it.
std::unique_ptr<Database> Database::sibling() const
{
    if (engine() == Engine::Sqlite)
        return openSqlite(location_);
    // The location kept has no password; the connection's settings have it.
    const QString name = newConnectionName();
    QSqlDatabase::cloneDatabase(connectionName_, name);
    return connect(name, Engine::Postgres, location_);
}

void Database::interrupt()
{
    // Only SQLite connections can be interrupted; on a server the call does nothing.
    if (sqlite_)
        sqlite3_interrupt(sqlite_);
}

// Always throws. It uses the engine's own message when there is one, and the SQL text is appended
// so the failing statement can be identified.
void Database::fail(const QSqlError &error, const QString &sql) const
{
    const bool unique = dialect_->isUniqueViolation(error);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text();
    throw DbError(text + QStringLiteral("\n") + sql, error.nativeErrorCode(), unique);
}

// Runs the statement once and forward-only. With parameters it is prepared again on each call and
// is not cached; run() is the cached path.
QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        // A kept statement may name a table or column this one changes.
        if (changesSchema(sql))
            forgetStatements();
        // Unprepared: PostgreSQL cannot prepare schema statements.
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

// Only the first 8 characters are compared, lowercased after trimming. For example, "  CREATE
// INDEX x" gives "create i" and counts as a schema change.
bool Database::changesSchema(const QString &sql)
{
    const QString start = sql.trimmed().left(8).toLower();
    for (const char *word : {"create", "alter", "drop", "vacuum"})
        if (start.startsWith(QLatin1String(word)))
            return true;
    return false;
}

// A prepared statement kept by the connection and run again with new values.
class KeptStatement {
public:
    virtual ~KeptStatement() = default;
    // Executes with `params`; false with `error` set when the engine refused.
    virtual bool run(const QVariantList &params, QSqlError &error) = 0;
    // Moves to the next result row and returns false once there are no more.
    virtual bool next() = 0;
    virtual int columns() const = 0;
    virtual QVariant value(int column) const = 0;
    virtual int rowsAffected() const = 0;
    virtual qint64 lastInsertId() const = 0;
    // Ends the reading; the statement holds nothing until it runs again.
    virtual void finish() = 0;
};

namespace {

// On a server: the driver's prepared query.
class QtStatement final : public KeptStatement {
public:
    explicit QtStatement(QSqlQuery q) : q_(std::move(q)) {}
    bool run(const QVariantList &params, QSqlError &error) override
    {
        // Binding by position replaces the values of the previous run, so the same prepared query
        // can run again with new ones.
        for (qsizetype i = 0; i < params.size(); ++i)
            q_.bindValue(int(i), params[i]);
        if (q_.exec())
            return true;
        error = q_.lastError();
        // After a failure the query is finished, so it holds no result until the next run.
        q_.finish();
        return false;
    }
    bool next() override { return q_.next(); }
    int columns() const override { return q_.record().count(); }
    QVariant value(int column) const override { return q_.value(column); }
    int rowsAffected() const override { return q_.numRowsAffected(); }
    qint64 lastInsertId() const override { return q_.lastInsertId().toLongLong(); }
    void finish() override { q_.finish(); }

private:
    QSqlQuery q_;
};

// On a file: the statement straight on the connection under the Qt driver.
// Binding through the driver costs more than running most of the program's
// statements; values go in and come out exactly as the driver converts them
// (so that rows written either way compare equal).
class SqliteStatement final : public KeptStatement {
public:
    // The statement belongs to this object and is finalized when the object is destroyed.
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    // Takes SQLite's message for the connection, with the result code as the native code, so that
    // fail() and the dialect see SQLite errors in the same shape as driver errors.
    static QSqlError error(sqlite3 *db, const QString &what, int code)
    {
        const auto *text = static_cast<const QChar *>(sqlite3_errmsg16(db));
        return QSqlError(what, QString(text), QSqlError::StatementError, QString::number(code));
    }

    bool run(const QVariantList &params, QSqlError &error) override
    {
        // Reset first, because the previous run may still be on a row. The parameter count has to
        // match exactly.
        sqlite3_reset(stmt_);
        if (sqlite3_bind_parameter_count(stmt_) != params.size()) {
            error =
                QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
            return false;
        }
        for (int i = 0; i < int(params.size()); ++i) {
            const int rc = bind(i + 1, params[i]);
            if (rc != SQLITE_OK) {
                error = SqliteStatement::error(db_, QStringLiteral("Unable to bind parameters"), rc);
                return false;
            }
        }
        // The first step runs the statement and, for a query, also fetches its first row. Run
        // fails only on an engine error; zero rows is still a success.
        const bool done = step(error);
        first_ = true; // the first row is read already
        return done;
    }
    bool next() override
    {
        // The row fetched by run() is returned once, and later calls step further. For two rows:
        // run() stops on row 1, then next() returns true, next() steps to row 2 and returns true,
        // and next() steps to the end and returns false.
        if (first_) {
            first_ = false;
            return row_;
        }
        QSqlError ignored; // as the driver's next(), a failure ends the rows
        // Once row_ is false the statement is not stepped again, so repeated calls keep returning
        // false.
        return row_ && step(ignored) && row_;
    }
    int columns() const override { return sqlite3_column_count(stmt_); }
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
        // NULL comes back as a null QVariant of type QString.
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt_, column)),
                              sqlite3_column_bytes(stmt_, column));
        // The remaining case is text. The byte count is divided by the size of QChar to get its
        // length in characters.
        default:
            return QString(static_cast<const QChar *>(sqlite3_column_text16(stmt_, column)),
                           sqlite3_column_bytes16(stmt_, column) / int(sizeof(QChar)));
        }
    }
    // sqlite3_changes reports the connection's latest statement, so callers read it before running
    // another one.
    int rowsAffected() const override { return sqlite3_changes(db_); }
    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(db_); }
    // The reset ends the reading and clears row_, so next() returns false until run() is called
    // again.
    void finish() override
    {
        sqlite3_reset(stmt_);
        row_ = false;
    }

private:
    // A QVariant that is not itself null but holds a null QString, QByteArray, date, time or
    // date-time also counts as null. For example, a default QDate binds NULL.
    static bool isNull(const QVariant &v)
    {
        if (v.isNull())
            return true;
        switch (v.typeId()) {
        case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
        case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
        case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
        case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
        case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
        default: return false;
        }
    }
    int text(int i, const QString &s) // copied: the text is a temporary
    {
        return sqlite3_bind_text16(stmt_, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    // As the Qt driver binds each type.
    int bind(int i, const QVariant &v)
    {
        if (isNull(v))
            return sqlite3_bind_null(stmt_, i);
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const auto *b = static_cast<const QByteArray *>(v.constData());
            // SQLITE_STATIC does not copy the bytes. Like the QString case, it relies on the
            // caller's values outliving the statement's run.
            return sqlite3_bind_blob(stmt_, i, b->constData(), int(b->size()), SQLITE_STATIC);
        }
        case QMetaType::Int:
        // Bool binds as the integer 0 or 1.
        case QMetaType::Bool: return sqlite3_bind_int(stmt_, i, v.toInt());
        case QMetaType::Double: return sqlite3_bind_double(stmt_, i, v.toDouble());
        // Unsigned values go in as 64-bit integers, so values above the signed 32-bit range keep
        // their value.
        case QMetaType::UInt:
        case QMetaType::LongLong: return sqlite3_bind_int64(stmt_, i, v.toLongLong());
        // Date-times are stored as ISO text with milliseconds, and times as hh:mm:ss.zzz text.
        case QMetaType::QDateTime: return text(i, v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime: return text(i, v.toTime().toString(u"hh:mm:ss.zzz"));
        case QMetaType::QString: {
            // The caller's values live until the statement is reset.
            const auto *s = static_cast<const QString *>(v.constData());
            return sqlite3_bind_text16(stmt_, i, s->utf16(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
        }
        // Any other type binds as its toString text, copied because that string is temporary.
        default: return text(i, v.toString());
        }
    }
    bool step(QSqlError &error)
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            row_ = true;
            return true;
        }
        row_ = false;
        if (rc == SQLITE_DONE)
            return true;
        // The reset gives the statement's own error.
        const int code = sqlite3_reset(stmt_);
        error = SqliteStatement::error(db_, QStringLiteral("Unable to fetch row"),
                                       code == SQLITE_OK ? rc : sqlite3_extended_errcode(db_));
        return false;
    }

    sqlite3 *db_;
    sqlite3_stmt *stmt_;
    bool row_ = false;
    bool first_ = false;
};

} // namespace

// Destroying the cached statements finalizes them on SQLite. The insert cache holds only text and
// flags.
void Database::forgetStatements()
{
    statements_.clear();
    insertStatements_.clear();
}

// Prepares a statement once per distinct SQL text and reuses it. The returned reference stays
// valid while the entry stays in the cache, and every caller in this file reads from it and
// finishes it before it runs other SQL.
KeptStatement &Database::run(const QString &sql, const QVariantList &params)
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        // Texts built with varying parts would otherwise pile up.
        if (statements_.size() >= 256)
            statements_.clear();
        std::shared_ptr<KeptStatement> kept;
        if (sqlite_) {
            sqlite3_stmt *stmt = nullptr;
            // The byte length counts the terminating null of utf16() as well as the text.
            const int rc = sqlite3_prepare16_v2(sqlite_, sql.utf16(), int((sql.size() + 1) * sizeof(QChar)),
                                                &stmt, nullptr);
            if (rc != SQLITE_OK) {
                // The statement handle is released before fail() throws.
                sqlite3_finalize(stmt);
                fail(SqliteStatement::error(sqlite_, QStringLiteral("Unable to execute statement"), rc), sql);
            }
            kept = std::make_shared<SqliteStatement>(sqlite_, stmt);
        } else {
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                fail(q.lastError(), sql);
            kept = std::make_shared<QtStatement>(std::move(q));
        }
        it = statements_.insert(sql, kept);
    }
    KeptStatement &s = **it;
    QSqlError error;
    if (!s.run(params, error)) {
        // The failed statement is finished, so it is left holding no row, before the error is
        // thrown.
        s.finish();
        fail(error, sql);
    }
    return s;
}

namespace {

// Statements run once, as they are: schema statements (a server cannot
// prepare them), transaction control and settings.
bool keptByText(const Dialect &dialect, const QString &sql, const QVariantList &params)
{
    // Statements with parameters are always cached, and so are selects without parameters on
    // SQLite. For example, "select max(x) from t" is cached on SQLite but goes through exec on a
    // server, and "commit" always goes through exec.
    if (!params.isEmpty())
        return true;
    return dialect.engine() == Engine::Sqlite && sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

QVariantList rowValues(const KeptStatement &s, int n)
{
    QVariantList row;
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row << s.value(i);
    return row;
}

} // namespace

// Returns the first column of the first row, or an invalid QVariant when there is no row.
QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    if (!keptByText(*dialect_, sql, params)) {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    KeptStatement &s = run(sql, params);
    QVariant v;
    if (s.next())
        v = s.value(0);
    s.finish();
    return v;
}

// Returns all columns of the first row, or an empty list when there is no row.
QVariantList Database::firstRow(const QString &sql, const QVariantList &params)
{
    QVariantList row;
    if (!keptByText(*dialect_, sql, params)) {
        QSqlQuery q = exec(sql);
        if (q.next())
            for (int i = 0, n = q.record().count(); i < n; ++i)
                row << q.value(i);
        return row;
    }
    KeptStatement &s = run(sql, params);
    if (s.next())
        row = rowValues(s, s.columns());
    s.finish();
    return row;
}

QList<QVariantList> Database::rows(const QString &sql, const QVariantList &params)
{
    QList<QVariantList> all;
    if (!keptByText(*dialect_, sql, params)) {
        QSqlQuery q = exec(sql);
        const int n = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < n; ++i)
                row << q.value(i);
            all << row;
        }
        return all;
    }
    KeptStatement &s = run(sql, params);
    const int n = s.columns();
    while (s.next())
        all << rowValues(s, n);
    s.finish();
    return all;
}

// Returns the number of rows changed, read before the statement is finished.
int Database::execute(const QString &sql, const QVariantList &params)
{
    if (!keptByText(*dialect_, sql, params)) {
        QSqlQuery q = exec(sql);
        return q.numRowsAffected();
    }
    KeptStatement &s = run(sql, params);
    const int n = s.rowsAffected();
    s.finish();
    return n;
}

// Columns appear in the row's order. For example, table t with a=1 and b=2 gives "insert into t
// (a, b) values (?, ?)". The text and key handling are cached under the table and column list. The
// result is the new auto-key value, or -1 when the schema gives the table no AutoKey column.
qint64 Database::insert(const QString &table, const Row &row)
{
    QString names;
    QVariantList values;
    values.reserve(row.size());
    for (const auto &[name, value] : row) {
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += name;
        values << value;
    }
    const QString signature = table + QLatin1Char('(') + names;
    auto it = insertStatements_.find(signature);
    if (it == insertStatements_.end()) {
        QString key;
        // When several columns are AutoKey, the last one listed becomes the key.
        if (const TableDef *def = findTable(table)) {
            for (const ColumnDef &c : def->columns)
                if (c.type == ColType::AutoKey)
                    key = QString::fromLatin1(c.name);
        }
        InsertStatement st;
        st.sql =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, names, QStringList(row.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        st.hasKey = !key.isEmpty();
        if (st.hasKey) {
            const QString returning = dialect_->returningClause(key);
            st.returning = !returning.isEmpty();
            st.sql += returning;
        }
        if (insertStatements_.size() >= 256)
            insertStatements_.clear();
        it = insertStatements_.insert(signature, st);
    }
    // A copy, so a clearing of the cache during the run cannot affect the values used below.
    const InsertStatement st = *it;
    if (values.isEmpty())
        throw DbError(QStringLiteral("Празен ред за ") + table);
    KeptStatement &s = run(st.sql, values);
    qint64 id = -1;
    // With a returning clause the id is read from the first returned row; otherwise it comes from
    // the last-insert id.
    if (st.hasKey)
        id = st.returning ? (s.next() ? s.value(0).toLongLong() : -1) : s.lastInsertId();
    s.finish();
    return id;
}

// Has to be called inside a transaction. The dialect's lock statement, if there is one, is keyed
// by "table.column" in lowercase. The result is max + 1, or 1 for an empty column; a maximum of 41
// gives 42.
qint64 Database::nextNumber(const QString &table, const QString &column)
{
    if (depth_ == 0)
        throw DbError(QStringLiteral("Номер се взема само в транзакция."));
    const QString lock = dialect_->numberLockStatement();
    if (!lock.isEmpty())
        scalar(lock, {QString(table + QLatin1Char('.') + column).toLower()});
    const QVariant max = scalar(QStringLiteral("select max(%1) from %2").arg(column, table));
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

// Checks and subtracts in a single update. It is true only when exactly one row changed. With a
// value of 5 and an amount of 3 the value becomes 2 and the result is true; with a value of 2 no
// row matches and the result is false.
bool Database::decrementIfEnough(const QString &table, const QString &column, const QString &keyColumn,
                                 const QVariant &key, int amount)
{
    const QString sql =
        QStringLiteral("update %1 set %2 = %2 - ? where %3 = ? and %2 >= ?").arg(table, column, keyColumn);
    return execute(sql, {amount, key, amount}) == 1;
}

QStringList Database::tables()
{
    QStringList names;
    QSqlQuery q = exec(dialect_->listTablesStatement());
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool Database::hasTable(const QString &name)
{
    // Names are compared without case, so "Orders" finds "orders".
    return tables().contains(name, Qt::CaseInsensitive);
}

QStringList Database::columns(const QString &table)
{
    QStringList names;
    // On a server the name is lowercased, the form in which unquoted names are stored there.
    QSqlQuery q = engine() == Engine::Sqlite
                      ? exec(QStringLiteral("select name from pragma_table_info(?)"), {table})
                      : exec(QStringLiteral("select column_name from information_schema.columns "
                                            "where table_schema = current_schema() and table_name = ?"),
                             {table.toLower()});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool Database::hasColumn(const QString &table, const QString &column)
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

QStringList Database::indexes()
{
    QStringList names;
    QSqlQuery q =
        exec(engine() == Engine::Sqlite
                 ? QStringLiteral("select name from sqlite_master where type = 'index'")
                 : QStringLiteral("select indexname from pg_indexes where schemaname = current_schema()"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Database::createTable(const TableDef &table)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << QString::fromLatin1(c.name) + QLatin1Char(' ') + dialect_->columnType(c);
    execute(QStringLiteral("create table %1 (%2)")
                .arg(QString::fromLatin1(table.name), cols.join(QStringLiteral(", "))));
}

void Database::addColumn(const QString &table, const ColumnDef &column)
{
    execute(QStringLiteral("alter table %1 add column %2 %3")
                .arg(table, QString::fromLatin1(column.name), dialect_->columnType(column)));
}

void Database::dropTable(const QString &name)
{
    execute(QStringLiteral("drop table %1").arg(name));
}

void Database::ensurePrimaryKey(const QString &table, const QString &column)
{
    // A column that already is a primary key, or any existing index named pk_<table>, leaves the
    // table unchanged.
    if (engine() == Engine::Sqlite) {
        // SQLite cannot add a primary key to a table; a unique index serves the same purpose.
        QSqlQuery q = exec(QStringLiteral("select name, pk from pragma_table_info(?)"), {table});
        while (q.next())
            if (q.value(0).toString().compare(column, Qt::CaseInsensitive) == 0 && q.value(1).toInt() > 0)
                return;
        // The query is finished so it no longer holds the read before the index is created.
        q.finish();
        execute(QStringLiteral("create unique index if not exists pk_%1 on %1 (%2)").arg(table, column));
        return;
    }
    // to_regclass gives null for a table that does not exist, and then no row matches.
    const QVariant has = scalar(QStringLiteral("select 1 from pg_index i where i.indrelid = to_regclass(?) "
                                               "and i.indisprimary"),
                                {table.toLower()});
    if (has.isNull())
        execute(QStringLiteral("alter table %1 add primary key (%2)").arg(table, column));
}

void Database::createIndex(const IndexDef &index)
{
    QString sql =
        QStringLiteral("create %1index if not exists %2 on %3 (%4)")
            .arg(index.unique ? QStringLiteral("unique ") : QString(), QString::fromLatin1(index.name),
                 QString::fromLatin1(index.table), QString::fromLatin1(index.columns));
    // An index with a where part is created as a partial index.
    if (index.where)
        sql += QStringLiteral(" where ") + QString::fromLatin1(index.where);
    execute(sql);
}

void Database::compact()
{
    // Vacuum counts as a schema change in exec(), so the statement cache is emptied first.
    if (engine() == Engine::Sqlite)
        execute(QStringLiteral("vacuum"));
}

Database::PageCounts Database::pageCounts()
{
    // On a server both counts are value-initialized.
    if (engine() != Engine::Sqlite)
        return {};
    // Both are read from the file's header: no cost that grows with the data.
    return {scalar(QStringLiteral("pragma page_count")).toLongLong(),
            scalar(QStringLiteral("pragma freelist_count")).toLongLong()};
}

bool Database::worthCompacting()
{
    const PageCounts c = pageCounts();
    // True when more than a fifth of the pages are free. For 1000 pages, 201 free pages give 1005
    // > 1000, which is true, while 200 free pages give exactly 1000, which is false. A server
    // reports 0 pages and so always gives false.
    return c.pages > 0 && c.free * 5 > c.pages;
}

bool Database::aloneOnDatabase()
{
    if (engine() == Engine::Sqlite) {
        // The short wait makes the exclusive begin fail quickly when another connection holds the
        // file. The normal wait is restored afterwards.
        execute(QStringLiteral("pragma busy_timeout = 200"));
        bool alone = true;
        try {
            execute(QStringLiteral("begin exclusive"));
            execute(QStringLiteral("rollback"));
        } catch (const DbError &) {
            alone = false;
        }
        execute(QStringLiteral("pragma busy_timeout = 15000"));
        return alone;
    }
    const QString key = QStringLiteral("hashtext(current_database() || '.' || current_schema())");
    // This connection's own shared lock is dropped first, otherwise the exclusive try would always
    // fail. In every case the shared lock is taken again before returning.
    scalar(QStringLiteral("select pg_advisory_unlock_shared(%1)").arg(key));
    const bool alone = scalar(QStringLiteral("select pg_try_advisory_lock(%1)").arg(key)).toBool();
    if (alone)
        scalar(QStringLiteral("select pg_advisory_unlock(%1)").arg(key));
    scalar(QStringLiteral("select pg_advisory_lock_shared(%1)").arg(key));
    return alone;
}

// Only the outermost begin sends the begin statement. It also clears any rollback mark left from
// before.
void Database::begin()
{
    if (depth_ == 0) {
        rollbackOnly_ = false;
        execute(dialect_->beginStatement());
    }
    ++depth_;
}

// Inner levels only count down. At the outermost level, a rollback mark set by an inner level
// turns the commit into a rollback followed by an error.
void Database::commitLevel()
{
    if (depth_ == 0)
        throw DbError(QStringLiteral("Няма започната транзакция."));
    if (--depth_ > 0)
        return;
    if (rollbackOnly_) {
        rollbackOnly_ = false;
        execute(QStringLiteral("rollback"));
        throw DbError(QStringLiteral("Действието е отменено: част от него не успя."));
    }
    try {
        execute(QStringLiteral("commit"));
    } catch (...) {
        // The engine may keep the failed transaction open; make sure it ends.
        QSqlQuery(db_).exec(QStringLiteral("rollback"));
        throw;
    }
}

// Without a transaction this does nothing. An inner level only marks the transaction so that the
// outermost commit rolls back.
void Database::rollbackLevel()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0) {
        rollbackOnly_ = true;
        return;
    }
    rollbackOnly_ = false;
    execute(QStringLiteral("rollback"));
}

bool Database::hasSearchIndex(const SearchIndexDef &index)
{
    return scalar(dialect_->searchIndexPresentStatement(index)).toBool();
}

void Database::dropSearchIndex(const SearchIndexDef &index)
{
    // The cached list of present indexes is cleared, so containsCondition reads it again.
    searchIndexes_.reset();
    for (const QString &sql : dialect_->searchIndexDropStatements(index))
        execute(sql);
}

// Returns true when the index already exists. Returns false when the dialect needs a unique key
// and some non-null key value occurs twice, or when both attempts fail.
bool Database::createSearchIndex(const SearchIndexDef &index)
{
    searchIndexes_.reset();
    if (hasSearchIndex(index))
        return true;
    if (dialect_->searchIndexNeedsUniqueKey() &&
        !scalar(
             QStringLiteral("select 1 from %1 where %2 is not null group by %2 having count(*) > 1 limit 1")
                 .arg(QString::fromLatin1(index.table), QString::fromLatin1(index.key)))
             .isNull())
        return false;
    // A savepoint, so that a refusal leaves an enclosing transaction usable.
    // Two connections creating the extension at once may collide; the
    // second attempt then finds it.
    const QString fill = dialect_->searchIndexFillStatement(index);
    Transaction tx(*this);
    bool done = false;
    // Each attempt runs in its own savepoint. A failure rolls back to it and the next attempt
    // starts afresh.
    for (int attempt = 0; attempt < 2 && !done; ++attempt) {
        execute(QStringLiteral("savepoint search_index"));
        try {
            for (const QString &sql : dialect_->searchIndexStatements(index))
                execute(sql);
            if (!fill.isEmpty())
                execute(fill);
            done = true;
        } catch (const DbError &) {
            execute(QStringLiteral("rollback to savepoint search_index"));
        }
        execute(QStringLiteral("release savepoint search_index"));
    }
    tx.commit();
    return done;
}

// On the first call the presence of every schema search index is read once and cached. An index
// that is not present is passed on as null, and the dialect then builds the condition without it.
SqlCondition Database::containsCondition(const QString &table, const QString &column,
                                         const QString &text) const
{
    const SearchIndexDef *index = findSearchIndex(table, column);
    if (index) {
        if (!searchIndexes_) {
            QStringList present;
            // A plain QSqlQuery is used because this method is const and cannot call scalar(). A
            // failing query simply counts as the index being absent.
            QSqlQuery q(db_);
            for (const SearchIndexDef &s : schemaSearchIndexes())
                if (q.exec(dialect_->searchIndexPresentStatement(s)) && q.next() && q.value(0).toBool())
                    present << QString::fromLatin1(s.name);
            searchIndexes_ = present;
        }
        if (!searchIndexes_->contains(QString::fromLatin1(index->name)))
            index = nullptr;
    }
    return dialect_->containsCondition(index, column, text);
}

} // namespace morlenta::data
