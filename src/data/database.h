#pragma once

// One connection to the shop's database: a SQLite file (".sv") by default,
// or a PostgreSQL server named by a "postgresql://" connection string.
// Every value goes in as a bound parameter; every failure is a DbError.

#include "data/dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

struct sqlite3;

namespace morlenta::data {

class KeptStatement;
struct TableDef;
struct ColumnDef;
struct IndexDef;
struct SearchIndexDef;

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &nativeCode = {}, bool unique = false);
    QString message() const { return message_; }
    QString nativeCode() const { return nativeCode_; }
    bool isUniqueViolation() const { return unique_; }

private:
    QString message_;
    QString nativeCode_;
    bool unique_;
};

// Column name and value pairs of one row.
using Row = QList<std::pair<QString, QVariant>>;

class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static bool isServerLocation(const QString &location);
    // A server connection string or an existing SQLite file.
    static std::unique_ptr<Database> open(const QString &location);
    // An existing file; with `create`, a new file that must not exist yet.
    static std::unique_ptr<Database> openSqlite(const QString &path, bool create = false);
    static std::unique_ptr<Database> openPostgres(const QString &url);
    // Another connection to the same data (a server's with the same password),
    // for work on a thread of its own: call it on that thread, which then owns it.
    std::unique_ptr<Database> sibling() const;
    // Stops the statement running on this connection from another thread; it
    // fails with an error. A server's statement runs to its end.
    void interrupt();

    Engine engine() const { return dialect_->engine(); }
    const Dialect &dialect() const { return *dialect_; }
    QString location() const { return location_; }
    QSqlDatabase &handle() { return db_; }

    // Runs one statement with its bound values; the query is positioned before the first row.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or a null value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Rows changed by an insert, update or delete.
    int execute(const QString &sql, const QVariantList &params = {});
    // Inserts one row; returns the new autoincrement key, or -1 when the table has none.
    qint64 insert(const QString &table, const Row &row);
    // The values of the first row, or an empty list when there is no row.
    QVariantList firstRow(const QString &sql, const QVariantList &params = {});
    // Every row's values, read whole.
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    // scalar, execute, insert, firstRow and rows read their whole result
    // before they return, so their statements are prepared once per
    // connection and reused (the engine parses each text once; on a server
    // one round trip instead of three). Schema statements drop the kept ones.
    // exec hands its query to the caller and prepares it every time.

    // "highest + 1" of a number column (1 for an empty table), taken inside
    // the current transaction so that two computers never get the same one.
    qint64 nextNumber(const QString &table, const QString &column);
    // column = column - amount where keyColumn = key and column >= amount;
    // false (and nothing changed) when there is not enough.
    bool decrementIfEnough(const QString &table, const QString &column, const QString &keyColumn,
                           const QVariant &key, int amount);
    QString likeCondition(const QString &column) const { return dialect_->likeCondition(column); }
    // `column` of `table` holds `text` anywhere, ignoring letter case; a "*"
    // typed inside the text stands for any run of characters.
    // Uses the table's search index when it has one over the column.
    SqlCondition containsCondition(const QString &table, const QString &column, const QString &text) const;

    // Engine operations on the schema.
    QStringList tables();
    bool hasTable(const QString &name);
    QStringList columns(const QString &table);
    bool hasColumn(const QString &table, const QString &column);
    // The names of the indexes there are (as the engine spells them).
    QStringList indexes();
    void createTable(const TableDef &table);
    void addColumn(const QString &table, const ColumnDef &column);
    void dropTable(const QString &name);
    void ensurePrimaryKey(const QString &table, const QString &column);
    void createIndex(const IndexDef &index);
    // Creates or repairs a search index; false (and nothing changed) when
    // the engine cannot have it here: no trigram support or no rights for
    // it on a server, or a key that is not unique in an old file.
    bool createSearchIndex(const SearchIndexDef &index);
    bool hasSearchIndex(const SearchIndexDef &index);
    // Removes the index (a bulk load is faster without it; createSearchIndex
    // builds it again from the rows).
    void dropSearchIndex(const SearchIndexDef &index);
    // Rebuilds the file to reclaim space; nothing to do on a server.
    void compact();
    // The file's pages and how many of them are free (both 0 on a server).
    struct PageCounts {
        qint64 pages = 0;
        qint64 free = 0;
    };
    PageCounts pageCounts();
    // True when free pages make up more than a fifth of the file: only then
    // is compacting worth it. Rebuilding rewrites the whole file, which at a
    // million orders takes seconds, while a few free pages are reused by the
    // next writes anyway. Never on a server.
    bool worthCompacting();

    int transactionDepth() const { return depth_; }

    // True when no other connection of the program uses this database now:
    // on a file, no one holds a lock on it; on a server, no other program
    // connection is open to the same schema. Used before a restore.
    bool aloneOnDatabase();

private:
    friend class Transaction;
    Database(QSqlDatabase db, Engine engine, QString location);
    static std::unique_ptr<Database> connect(const QString &connectionName, Engine engine,
                                             const QString &location);
    [[noreturn]] void fail(const QSqlError &error, const QString &sql) const;
    static bool changesSchema(const QString &sql);
    // The kept prepared statement of `sql`, executed with `params` and
    // positioned before its first row; finish() it when done.
    KeptStatement &run(const QString &sql, const QVariantList &params);
    void forgetStatements();
    void begin();
    void commitLevel();
    void rollbackLevel();

    QSqlDatabase db_;
    QString connectionName_;
    std::unique_ptr<Dialect> dialect_;
    QString location_;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    // Names of the search indexes known to exist, read once per connection.
    mutable std::optional<QStringList> searchIndexes_;
    sqlite3 *sqlite_ = nullptr; // the connection under the Qt driver, on a file
    QHash<QString, std::shared_ptr<KeptStatement>> statements_;
    struct InsertStatement {
        QString sql;
        bool hasKey = false;    // the table has an autoincrement key
        bool returning = false; // the key comes back as a row
    };
    QHash<QString, InsertStatement> insertStatements_; // by table and column names
};

} // namespace morlenta::data
