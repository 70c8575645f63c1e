#include "platform/grid_paged_model.h"

#include "platform/grid_rows_model.h"

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace morlenta {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// A list this long is sorted by SQLite from its rows rather than by walking an index.
constexpr int kSmallPart = 50000;

} // namespace

// One page: a cell per value, the texts of all of them in one buffer.
struct GridPagedModel::Page {
    std::vector<Cell> cells;
    QString text;
    int rows = 0;
};

// A count or the totals of a long list, read on a thread of their own over a
// connection of their own: a pass over a million rows takes longer than a
// window may stand still.
struct GridPagedModel::Background {
    quint64 ticket = 0;
    std::thread thread;
    QList<int> summed;
    std::mutex lock;
    std::optional<QVariantList> row; // under the lock
    std::vector<qint64> keys;        // under the lock: a column of every row, when asked for
    data::Database *own = nullptr;   // the thread's connection while it reads, under the lock
    bool stopped = false;            // under the lock
    std::function<void()> ready;     // this thread's only
};

GridPagedModel::GridPagedModel(QObject *parent) : QAbstractTableModel(parent) {}

GridPagedModel::~GridPagedModel()
{
    finishBackground(true);
    dropCount();
    dropKeys();
}

void GridPagedModel::join(Background &work)
{
    if (work.thread.joinable())
        work.thread.join();
}

void GridPagedModel::drop(std::unique_ptr<Background> &work)
{
    if (!work)
        return;
    stop(*work);
    join(*work);
    work.reset();
}

bool GridPagedModel::othersSeeRows() const
{
    return db_ && db_->transactionDepth() == 0;
}

void GridPagedModel::stop(Background &work)
{
    const std::lock_guard<std::mutex> hold(work.lock);
    work.stopped = true;
    if (work.own)
        work.own->interrupt();
    work.row.reset();
}

std::unique_ptr<GridPagedModel::Background> GridPagedModel::readAside(const QString &sql,
                                                                      std::function<void(quint64)> done,
                                                                      bool column, const QVariantList &bound)
{
    auto work = std::make_unique<Background>();
    work->ticket = ++tickets_;
    Background *w = work.get();
    const quint64 ticket = w->ticket;
    const QVariantList params = bound.isEmpty() ? params_ : bound;
    data::Database *db = db_;
    // The sibling is opened there: a connection belongs to the thread that opens it.
    w->thread = std::thread([this, w, ticket, db, sql, params, column, done = std::move(done)] {
        std::optional<QVariantList> row;
        std::vector<qint64> keys;
        std::unique_ptr<data::Database> own;
        try {
            own = db->sibling();
            {
                const std::lock_guard<std::mutex> hold(w->lock);
                if (w->stopped)
                    throw data::DbError(QString());
                w->own = own.get();
            }
            if (column) {
                QSqlQuery q = own->exec(sql, params);
                while (q.next())
                    keys.push_back(q.value(0).toLongLong());
                row = QVariantList();
            } else {
                row = own->firstRow(sql, params);
            }
        } catch (...) {
            // Stopped, or no second connection: the window reads it itself.
        }
        {
            const std::lock_guard<std::mutex> hold(w->lock);
            w->own = nullptr;
            if (!w->stopped) {
                w->row = std::move(row);
                w->keys = std::move(keys);
            }
        }
        own.reset();
        // Dropped unread if the model is gone by then.
        QMetaObject::invokeMethod(
            this, [done, ticket] { done(ticket); }, Qt::QueuedConnection);
    });
    return work;
}

void GridPagedModel::finishBackground(bool dropped)
{
    if (dropped) {
        drop(background_);
        return;
    }
    if (!background_)
        return;
    join(*background_);
    if (background_->row && db_) {
        std::vector<double> sums;
        for (int i = 0; i < background_->summed.size(); ++i)
            sums.push_back(background_->row->value(i).toDouble());
        totals_[background_->summed] = std::move(sums);
    }
    background_.reset();
}

bool GridPagedModel::sumInBackground(const QList<int> &summed, std::function<void()> ready)
{
    // The same sums on their way: the newer list of the same rows waits for them too.
    if (background_ && background_->summed == summed && db_) {
        background_->ready = std::move(ready);
        return true;
    }
    finishBackground(true);
    // Inside a transaction only this connection sees its rows: summed here.
    if (!othersSeeRows() || summed.isEmpty() || totals_.count(summed) > 0)
        return false;
    background_ = readAside(totalsStatement(summed), [this](quint64 ticket) {
        if (!background_ || background_->ticket != ticket)
            return;
        const std::function<void()> ready = std::move(background_->ready);
        finishBackground();
        if (ready)
            ready();
    });
    background_->summed = summed;
    background_->ready = std::move(ready);
    return true;
}

void GridPagedModel::takeCount()
{
    if (!counter_)
        return;
    join(*counter_);
    const std::optional<QVariantList> row = std::move(counter_->row);
    counter_.reset();
    rows_ = int(row ? row->value(0).toLongLong()
                    : db_->scalar(QStringLiteral("select count(*) from ") + source(), params_).toLongLong());
    smallPart_ = rows_ <= smallPartRows();
}

void GridPagedModel::dropCount()
{
    countPending_ = false;
    countTicket_ = 0;
    drop(counter_);
}

void GridPagedModel::settleCount()
{
    if (!countPending_)
        return;
    takeCount();
    countPending_ = false;
    if (counted_)
        counted_();
}

void GridPagedModel::setPageSize(int rows, int keptPages)
{
    pageRows_ = std::max(1, rows);
    keptPages_ = std::max(2, keptPages);
    pages_.clear();
}

QString GridPagedModel::source() const
{
    return QStringLiteral("(") + sql_ + QStringLiteral(") t");
}

QString GridPagedModel::quoted(int column) const
{
    QString name = fields_.value(column);
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

int GridPagedModel::smallPartRows() const
{
    return countedAtOnce_ > 0 ? countedAtOnce_ - 1 : kSmallPart;
}

int GridPagedModel::countedAtOnce(const data::Database &db) const
{
    // Inside a transaction the rows are counted here: another connection would not see them.
    return db.transactionDepth() > 0 ? std::numeric_limits<int>::max()
           : countedAtOnce_ > 0      ? countedAtOnce_
                                     : kSmallPart + 1;
}

void GridPagedModel::load(data::Database &db, const QString &sql, const QVariantList &params,
                          const QString &keyColumn, const QSqlRecord &columns, QList<QVariantList> firstRows,
                          qint64 counted, qint64 countedTo)
{
    QSqlRecord rec = columns;
    if (rec.isEmpty()) {
        // A server gives each column's kind itself; SQLite's text dates show in the rows.
        const bool sqlite = db.engine() == data::Engine::Sqlite;
        QSqlQuery q = db.exec(QStringLiteral("select * from (") + sql + QStringLiteral(") t limit ") +
                                  QString::number(sqlite ? pageRows_ : 0),
                              params);
        rec = q.record();
        firstRows.clear();
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            firstRows << row;
        }
    }
    finishBackground(true);
    dropCount();
    dropKeys();
    beginResetModel();
    pages_.clear();
    order_.clear();
    totals_.clear();
    groups_ = {};
    found_.clear();
    grouped_ = false;
    current_ = QVariant();
    db_ = &db;
    sql_ = sql;
    // Without a sort of its own the list keeps the statement's order where it has one.
    ordered_ = sql.contains(QLatin1String("order by"), Qt::CaseInsensitive);
    params_ = params;
    // The columns, and what a text column holds, from the first rows.
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fields_ << rec.fieldName(i);
    key_ = -1;
    for (int i = 0; i < fields_.size() && key_ < 0; ++i)
        if (fields_[i].compare(keyColumn, Qt::CaseInsensitive) == 0)
            key_ = i;
    const int n = int(fields_.size());
    std::vector<char> anyDate(size_t(n), 0), allDates(size_t(n), 1);
    integral_.assign(size_t(n), 1);
    for (int i = 0; i < n; ++i) {
        const QMetaType::Type t = QMetaType::Type(rec.field(i).metaType().id());
        if (t == QMetaType::Double || t == QMetaType::Float)
            integral_[size_t(i)] = 0;
    }
    for (const QVariantList &row : std::as_const(firstRows))
        for (int i = 0; i < n; ++i) {
            const QVariant v = row.value(i);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                integral_[size_t(i)] = 0;
            if (v.typeId() == QMetaType::QString && isoDateValue(v.toString()).isValid())
                anyDate[size_t(i)] = 1;
            else
                allDates[size_t(i)] = 0;
        }
    dateColumn_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        dateColumn_[size_t(i)] = anyDate[size_t(i)] && allDates[size_t(i)];
    // Counting a million rows takes longer than showing the first ones: the
    // count goes on aside, but for a connection inside a transaction, whose
    // rows another connection does not see.
    const bool sqlite = db.engine() == data::Engine::Sqlite;
    if (counted < 0) {
        countedTo = countedAtOnce(db);
        counted =
            db.scalar(QStringLiteral("select count(*) from (select 1 from ") + source() +
                          QStringLiteral(" limit ") + QString::number(countedTo) + QStringLiteral(") c"),
                      params)
                .toLongLong();
    }
    rows_ = int(counted);
    if (othersSeeRows() && counted >= countedTo) {
        countPending_ = true;
        counter_ = readAside(QStringLiteral("select count(*) from ") + source(), [this](quint64 ticket) {
            if (ticket == countTicket_ && countPending_)
                settleCount();
        });
        countTicket_ = counter_->ticket;
    }
    smallPart_ = !countPending_ && rows_ <= smallPartRows();
    // Ordering a small part by its key would read every one of its rows for
    // the first page; unordered, SQLite reads its pages by offset no farther
    // than the list, and the first one is the rows read already.
    natural_ = ordered_ || (sqlite && smallPart_);
    const int firstPage = std::min(pageRows_, rows_);
    if (natural_ && firstPage > 0 && firstRows.size() >= firstPage) {
        firstRows.resize(firstPage);
        keep(0, read(firstRows));
    }
    endResetModel();
}

void GridPagedModel::clear()
{
    finishBackground(true);
    dropCount();
    dropKeys();
    beginResetModel();
    pages_.clear();
    totals_.clear();
    groups_ = {};
    found_.clear();
    rows_ = 0;
    db_ = nullptr;
    sql_.clear();
    params_.clear();
    endResetModel();
}

int GridPagedModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const_cast<GridPagedModel *>(this)->takeCount();
    return rows_;
}

QModelIndex GridPagedModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= fields_.size())
        return {};
    return createIndex(row, column);
}

int GridPagedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant GridPagedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size() ||
        (role != Qt::DisplayRole && role != Qt::UserRole))
        return {};
    return fields_[section];
}

// Empty values first going up and last going down, as the grid orders; the
// key makes every order total, so that pages never overlap.
QString GridPagedModel::orderClause(bool reversed) const
{
    QStringList parts;
    if (natural())
        return {};
    // The engine may walk the order's index and test every row of the table
    // against the condition; for a list that is a small part of it, sorting
    // the rows found is far cheaper, and an expression keeps the index out of
    // the order ("+" in SQLite, for values of any kind).
    const bool sqlite = db_ && db_->engine() == data::Engine::Sqlite;
    const auto by = [&](int column) {
        const QString c = quoted(column);
        return !smallPart_ ? c : sqlite ? QLatin1Char('+') + c : QStringLiteral("coalesce(%1, %1)").arg(c);
    };
    bool keyed = false;
    for (const GridOrder &o : order_) {
        const bool down = o.descending != reversed;
        parts << by(o.column) +
                     (down ? QStringLiteral(" desc nulls last") : QStringLiteral(" asc nulls first"));
        keyed = keyed || o.column == key_;
    }
    if (!keyed && key_ >= 0)
        parts << by(key_) + (reversed ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

void GridPagedModel::setOrder(const QList<GridOrder> &order)
{
    if (order == order_)
        return;
    order_ = order;
    pages_.clear();
    found_.clear();
    grouped_ = false;
    dropKeys();
    // Far into a list sorted by anything but its key, every page would make the
    // engine sort the rows before it again (seconds at a million): the keys in
    // this order are read aside once, and those pages read by their keys.
    const bool byKeyAlone = order_.isEmpty() || (order_.size() == 1 && order_[0].column == key_);
    // Inside a transaction only this connection sees its rows in their order.
    if (!othersSeeRows() || byKeyAlone || key_ < 0 || !integral(key_) ||
        (rows_ <= smallPartRows() && !countPending_))
        return;
    // From the event loop: the sort or grouping shows its first rows before,
    // unless a far page is wanted first.
    keysWanted_ = true;
    const quint64 generation = ++keysGeneration_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == keysGeneration_)
                readKeys();
        },
        Qt::QueuedConnection);
}

void GridPagedModel::readKeys()
{
    if (!keysWanted_ || !db_ || keyReader_ || !keys_.empty())
        return;
    keyReader_ = readAside(
        QStringLiteral("select ") + quoted(key_) + QStringLiteral(" from ") + source() + orderClause(false),
        [this](quint64 ticket) {
            if (keyReader_ && keyReader_->ticket == ticket)
                takeKeys();
        },
        true);
}

void GridPagedModel::takeKeys()
{
    if (!keyReader_)
        return;
    join(*keyReader_);
    if (keyReader_->row)
        keys_ = std::move(keyReader_->keys);
    else
        keysWanted_ = false; // no second connection: pages come the usual way
    keyReader_.reset();
}

void GridPagedModel::dropKeys()
{
    ++keysGeneration_;
    keysWanted_ = false;
    drop(keyReader_);
    keys_.clear();
    keys_.shrink_to_fit();
    groupKeys_.clear();
    groupKeys_.shrink_to_fit();
}

// The rows [first, first + size) when they all lie in one group of the groups
// shown: read from that group alone, from its nearer end. Empty: they do not.
QList<QVariantList> GridPagedModel::rowsInGroup(int first, int size) const
{
    const QList<GridOrder> &by = groups_.first.first;
    if (!grouped_ || by.isEmpty() || order_.mid(0, by.size()) != by)
        return {};
    qint64 start = 0;
    for (const GridGroupRow &g : groups_.second) {
        if (first >= start + g.count) {
            start += g.count;
            continue;
        }
        if (first + size > start + g.count)
            return {};
        QStringList where;
        QVariantList params = params_;
        for (int l = 0; l < by.size(); ++l) {
            const QVariant key = g.keys.value(l);
            // A date group's key is the parsed date; its column holds text.
            if (dateColumn_[size_t(by[l].column)])
                return {};
            if (key.isNull()) {
                where << quoted(by[l].column) + QStringLiteral(" is null");
            } else {
                where << quoted(by[l].column) + QStringLiteral(" = ?");
                params << key;
            }
        }
        const int inGroup = int(first - start);
        const bool fromEnd = inGroup > g.count / 2 && key_ >= 0;
        QList<QVariantList> rows =
            db_->rows(QStringLiteral("select * from ") + source() + QStringLiteral(" where ") +
                          where.join(QStringLiteral(" and ")) + orderClause(fromEnd) +
                          QStringLiteral(" limit ? offset ?"),
                      params << size << (fromEnd ? int(g.count) - inGroup - size : inGroup));
        if (fromEnd)
            std::reverse(rows.begin(), rows.end());
        return rows.size() == size ? rows : QList<QVariantList>();
    }
    return {};
}

// The rows [first, first + size) by their keys, in the order of the keys read aside.
QList<QVariantList> GridPagedModel::rowsByKeys(const std::vector<qint64> &keys, size_t first, int size) const
{
    QStringList marks;
    QVariantList params = params_;
    QHash<qint64, int> place;
    for (int i = 0; i < size; ++i) {
        const qint64 key = keys[first + size_t(i)];
        place.insert(key, i);
        marks << QStringLiteral("?");
        params << key;
    }
    QList<QVariantList> found =
        db_->rows(QStringLiteral("select * from ") + source() + QStringLiteral(" where ") + quoted(key_) +
                      QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                  params);
    QList<QVariantList> rows(size);
    int placed = 0;
    for (QVariantList &r : found) {
        const auto at = place.constFind(r.value(key_).toLongLong());
        if (at != place.constEnd() && rows[*at].isEmpty()) {
            rows[*at] = std::move(r);
            ++placed;
        }
    }
    // A record gone since the keys were read: the page is read the usual way.
    if (placed != size)
        return {};
    return rows;
}

QVariant GridPagedModel::converted(const QVariant &value, int column) const
{
    if (dateColumn_[size_t(column)] && value.typeId() == QMetaType::QString) {
        const QVariant d = isoDateValue(value.toString());
        if (d.isValid())
            return d;
    }
    return value;
}

GridPagedModel::Cell GridPagedModel::cell(const QVariant &v, int column, QString &text) const
{
    Cell c;
    c.i = 0;
    c.from = 0;
    c.length = 0;
    c.kind = Null;
    if (v.isNull())
        return c;
    const QVariant value = converted(v, column);
    switch (value.typeId()) {
    case QMetaType::Bool:
        c.kind = Bool;
        c.i = value.toBool();
        return c;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        c.kind = Int;
        c.i = value.toLongLong();
        return c;
    case QMetaType::Double:
    case QMetaType::Float:
        c.kind = Double;
        c.d = value.toDouble();
        return c;
    case QMetaType::QDate:
        c.kind = Date;
        c.i = value.toDate().toJulianDay();
        return c;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        c.kind = DateTime;
        c.i = dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
        return c;
    }
    default: {
        const QString s = value.toString();
        c.kind = Text;
        c.from = quint32(text.size());
        c.length = quint32(s.size());
        text += s;
        return c;
    }
    }
}

QVariant GridPagedModel::value(const Page &p, const Cell &c) const
{
    switch (c.kind) {
    case Null: return {};
    case Int: return c.i;
    case Double: return c.d;
    case Bool: return c.i != 0;
    case Date: return QDate::fromJulianDay(c.i);
    case DateTime:
        return QDateTime(QDate::fromJulianDay(c.i / kMsPerDay),
                         QTime::fromMSecsSinceStartOfDay(int(c.i % kMsPerDay)));
    case Text: return p.text.mid(qsizetype(c.from), qsizetype(c.length));
    }
    return {};
}

std::unique_ptr<GridPagedModel::Page> GridPagedModel::read(const QList<QVariantList> &rows) const
{
    auto p = std::make_unique<Page>();
    const int n = int(fields_.size());
    p->rows = int(rows.size());
    p->cells.reserve(size_t(p->rows) * size_t(n));
    for (const QVariantList &r : rows)
        for (int c = 0; c < n; ++c)
            p->cells.push_back(cell(r.value(c), c, p->text));
    p->text.squeeze();
    return p;
}

void GridPagedModel::keep(int number, std::unique_ptr<Page> page) const
{
    // The pages farthest from the one wanted go first.
    while (int(pages_.size()) >= keptPages_) {
        auto far = std::max_element(pages_.begin(), pages_.end(), [number](const auto &a, const auto &b) {
            return std::abs(a.first - number) < std::abs(b.first - number);
        });
        pages_.erase(far);
    }
    pages_[number] = std::move(page);
}

const GridPagedModel::Page *GridPagedModel::page(int number) const
{
    auto it = pages_.find(number);
    if (it != pages_.end())
        return it->second.get();
    if (!db_)
        return nullptr;
    const int first = number * pageRows_;
    if (counter_ && first + pageRows_ > rows_)
        const_cast<GridPagedModel *>(this)->takeCount();
    const int size = std::min(pageRows_, rows_ - first);
    if (size <= 0)
        return nullptr;
    // Past the middle the rows are read from the end, in the reverse order, so
    // that the engine never steps over more than half of the list; where the
    // end is not counted yet, from the start.
    const bool fromEnd = !counter_ && first > rows_ / 2 && key_ >= 0 && !natural();
    const int offset = fromEnd ? rows_ - first - size : first;
    const int near = pageRows_ * 5;
    QList<QVariantList> rows;
    // A far page without the keys at hand: inside one group only that group's
    // rows are sorted; else SQLite reads the keys sooner than it sorts the rows
    // before the page, and a server the other way round, so there the page is
    // read by its offset until the keys came.
    const bool sqlite = db_->engine() == data::Engine::Sqlite;
    const bool far = first >= near && first + size <= rows_ - near;
    if (far && keys_.empty() && first >= groupKeysStart_ &&
        size_t(first + size - groupKeysStart_) <= groupKeys_.size())
        rows = rowsByKeys(groupKeys_, size_t(first - groupKeysStart_), size);
    if (rows.isEmpty() && far && keys_.empty())
        rows = rowsInGroup(first, size);
    if (rows.isEmpty() && keysWanted_ && far && (sqlite || !keys_.empty())) {
        auto *self = const_cast<GridPagedModel *>(this);
        self->takeCount();
        self->readKeys();
        self->takeKeys();
        if (keys_.size() == size_t(rows_))
            rows = rowsByKeys(keys_, size_t(first), size);
    }
    if (rows.isEmpty() && !sqlite && key_ >= 0) {
        // A server computes every column of every row it sorts, a subquery's
        // among them: only the keys are sorted, and the page's rows read by them.
        const QString order = orderClause(fromEnd);
        rows =
            db_->rows(QStringLiteral("select * from ") + source() + QStringLiteral(" where ") + quoted(key_) +
                          QStringLiteral(" in (select ") + quoted(key_) + QStringLiteral(" from ") +
                          source() + order + QStringLiteral(" limit ? offset ?)") + order,
                      QVariantList(params_) << params_ << size << offset);
        if (fromEnd)
            std::reverse(rows.begin(), rows.end());
    }
    if (rows.isEmpty()) {
        rows = db_->rows(QStringLiteral("select * from ") + source() + orderClause(fromEnd) +
                             QStringLiteral(" limit ? offset ?"),
                         QVariantList(params_) << size << offset);
        if (fromEnd)
            std::reverse(rows.begin(), rows.end());
    }
    keep(number, read(rows));
    return pages_[number].get();
}

QVariant GridPagedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A group's rows may lie past those counted so far.
    if (index.row() >= rows_ && counter_)
        const_cast<GridPagedModel *>(this)->takeCount();
    if (index.row() >= rows_)
        return {};
    const Page *p = page(index.row() / pageRows_);
    const int r = index.row() % pageRows_;
    if (!p || r >= p->rows)
        return {};
    return value(*p, p->cells[size_t(r) * size_t(fields_.size()) + size_t(index.column())]);
}

std::vector<GridGroupRow> GridPagedModel::groups(const QList<GridOrder> &by, const QList<int> &summed)
{
    std::vector<GridGroupRow> out;
    if (!db_ || by.isEmpty())
        return out;
    // A new sort inside the groups leaves them as they are.
    const std::pair<QList<GridOrder>, QList<int>> asked{by, summed};
    if (groups_.first == asked) {
        grouped_ = true;
        return groups_.second;
    }
    QStringList keys, order;
    for (const GridOrder &o : by) {
        keys << quoted(o.column);
        order << quoted(o.column) +
                     (o.descending ? QStringLiteral(" desc nulls last") : QStringLiteral(" asc nulls first"));
    }
    QString sql = QStringLiteral("select ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", count(*)");
    for (int c : summed)
        sql += QStringLiteral(", sum(") + quoted(c) + QLatin1Char(')');
    // In a long list the keys of the current record's group, in the order
    // shown, are read aside while the engine groups the list: its place and
    // its rows come from them. Else its place comes in the same pass: counted
    // on its own, the rows before it would take a second pass over the list.
    groupKeys_.clear();
    std::unique_ptr<Background> groupReader;
    const auto dropReader = qScopeGuard([&groupReader] { drop(groupReader); });
    QVariantList currentGroup;
    if (current_.isValid() && key_ >= 0 && integral(key_) && othersSeeRows() &&
        (countPending_ || rows_ > smallPartRows())) {
        currentGroup = db_->firstRow(QStringLiteral("select ") + keys.join(QStringLiteral(", ")) +
                                         QStringLiteral(" from ") + source() + QStringLiteral(" where ") +
                                         quoted(key_) + QStringLiteral(" = ?"),
                                     QVariantList(params_) << current_);
        if (!currentGroup.isEmpty()) {
            QStringList where;
            QVariantList bound = params_;
            for (int l = 0; l < by.size(); ++l) {
                if (currentGroup[l].isNull()) {
                    where << keys[l] + QStringLiteral(" is null");
                } else {
                    where << keys[l] + QStringLiteral(" = ?");
                    bound << currentGroup[l];
                }
            }
            groupReader = readAside(
                QStringLiteral("select ") + quoted(key_) + QStringLiteral(" from ") + source() +
                    QStringLiteral(" where ") + where.join(QStringLiteral(" and ")) + orderClause(false),
                [](quint64) {}, true, bound);
        }
    }
    QVariantList params;
    const QString before =
        !groupReader && current_.isValid() && key_ >= 0 ? rowsBefore(current_, params) : QString();
    if (!before.isEmpty())
        sql += QStringLiteral(", sum(case when ") + before + QStringLiteral(" then 1 else 0 end)");
    params += params_;
    sql += QStringLiteral(" from ") + source() + QStringLiteral(" group by ") +
           keys.join(QStringLiteral(", ")) + QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    QSqlQuery q = db_->exec(sql, params);
    const int levels = int(by.size());
    qint64 place = 0;
    qint64 start = 0;
    qint64 groupStart = -1;
    qint64 groupCount = 0;
    while (q.next()) {
        GridGroupRow g;
        bool current = groupReader != nullptr;
        for (int l = 0; l < levels; ++l) {
            const QVariant v = q.value(l);
            current = current && GridModel::compareValues(v, currentGroup[l]) == 0 &&
                      v.isNull() == currentGroup[l].isNull();
            g.keys << (v.isNull() ? QVariant() : converted(v, by[l].column));
        }
        g.count = q.value(levels).toLongLong();
        for (int s = 0; s < summed.size(); ++s)
            g.sums.push_back(q.value(levels + 1 + s).toDouble());
        if (!before.isEmpty())
            place += q.value(levels + 1 + int(summed.size())).toLongLong();
        if (current) {
            groupStart = start;
            groupCount = g.count;
        }
        start += g.count;
        out.push_back(std::move(g));
    }
    bool placed = !before.isEmpty();
    if (groupReader && groupStart >= 0) {
        join(*groupReader);
        // Read whole, and no record came or went since.
        if (groupReader->row && qint64(groupReader->keys.size()) == groupCount) {
            const auto at =
                std::find(groupReader->keys.begin(), groupReader->keys.end(), current_.toLongLong());
            if (at != groupReader->keys.end()) {
                place = groupStart + (at - groupReader->keys.begin());
                placed = true;
                groupKeys_ = std::move(groupReader->keys);
                groupKeysStart_ = groupStart;
            }
        }
    }
    groups_ = {asked, out};
    grouped_ = true;
    if (placed)
        found_.insert(QString::number(key_) + QLatin1Char(':') + current_.toString(), int(place));
    return out;
}

std::vector<double> GridPagedModel::totals(const QList<int> &summed)
{
    std::vector<double> out;
    if (!db_ || summed.isEmpty())
        return out;
    if (background_ && background_->summed == summed)
        finishBackground();
    // The same rows whatever their order: counted once per statement.
    auto kept = totals_.find(summed);
    if (kept != totals_.end())
        return kept->second;
    const QVariantList row = db_->firstRow(totalsStatement(summed), params_);
    for (int i = 0; i < summed.size(); ++i)
        out.push_back(row.value(i).toDouble());
    totals_[summed] = out;
    return out;
}

QString GridPagedModel::totalsStatement(const QList<int> &summed) const
{
    QStringList sums;
    for (int c : summed)
        sums << QStringLiteral("sum(") + quoted(c) + QLatin1Char(')');
    return QStringLiteral("select ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" from ") + source();
}

void GridPagedModel::setCurrent(int column, const QVariant &value)
{
    if (column == key_)
        current_ = value;
}

int GridPagedModel::rowWhere(int column, const QVariant &value)
{
    if (!db_ || column < 0 || column >= fields_.size() || value.isNull())
        return -1;
    // The grid asks again after every change of its columns; the answer stands until the order changes.
    const QString asked = QString::number(column) + QLatin1Char(':') + value.toString();
    if (column == key_)
        current_ = value;
    auto kept = found_.constFind(asked);
    if (kept != found_.constEnd())
        return *kept;
    int row = column == key_ ? rowInMemory(value) : -1;
    if (row < 0 && column == key_ && !keys_.empty() && !keyReader_ && keys_.size() == size_t(rows_)) {
        const auto at = std::find(keys_.begin(), keys_.end(), value.toLongLong());
        if (at != keys_.end())
            row = int(at - keys_.begin());
    }
    if (row < 0)
        row = findRow(column, value);
    found_.insert(asked, row);
    return row;
}

// A record is most often on the rows shown: on the pages held, or on the first
// one, which the view reads anyway. Counting the rows before it in the engine
// can take a pass over the whole list when the statement's condition walks another index.
int GridPagedModel::rowInMemory(const QVariant &key) const
{
    const auto search = [&](int number, const Page &p) {
        const size_t columns = size_t(fields_.size());
        for (int r = 0; r < p.rows; ++r)
            if (GridModel::compareValues(value(p, p.cells[size_t(r) * columns + size_t(key_)]), key) == 0)
                return number * pageRows_ + r;
        return -1;
    };
    for (const auto &[number, p] : pages_)
        if (const int row = search(number, *p); row >= 0)
            return row;
    // Closed groups show none of their rows.
    if (pages_.count(0) == 0 && !grouped_)
        if (const Page *first = page(0))
            return search(0, *first);
    return -1;
}

int GridPagedModel::findRow(int column, const QVariant &value)
{
    if (column != key_ || natural()) {
        // A record of another list is most often not in this one at all, and
        // its key tells that without numbering the rows.
        if (column == key_ &&
            db_->firstRow(QStringLiteral("select 1 from ") + source() + QStringLiteral(" where ") +
                              quoted(key_) + QStringLiteral(" = ?"),
                          QVariantList(params_) << value)
                .isEmpty())
            return -1;
        // In the statement's own order, or by another column: the engine numbers the rows.
        const QVariant found =
            db_->scalar(QStringLiteral("select n from (select ") + quoted(column) +
                            QStringLiteral(" as v, row_number() over (") + orderClause(false).mid(1) +
                            QStringLiteral(") - 1 as n from ") + source() +
                            QStringLiteral(") w where v = ? order by n limit 1"),
                        QVariantList(params_) << value);
        return found.isNull() ? -1 : found.toInt();
    }
    // By the key: the rows before it in the current order are counted.
    QVariantList params = params_;
    const QString before = rowsBefore(value, params);
    if (before.isEmpty())
        return -1;
    return db_
        ->scalar(QStringLiteral("select count(*) from ") + source() + QStringLiteral(" where ") + before,
                 params)
        .toInt();
}

// The condition of the rows before the record with key `key` in the current
// order, column by column; its parameters go to `params`. Empty: no such record.
QString GridPagedModel::rowsBefore(const QVariant &key, QVariantList &params) const
{
    QStringList columns;
    for (const GridOrder &o : order_)
        columns << quoted(o.column);
    QVariantList at;
    if (!columns.isEmpty()) {
        at = db_->firstRow(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(" from ") + source() + QStringLiteral(" where ") +
                               quoted(key_) + QStringLiteral(" = ?"),
                           QVariantList(params_) << key);
        if (at.isEmpty())
            return {};
    } else if (db_->firstRow(QStringLiteral("select 1 from ") + source() + QStringLiteral(" where ") +
                                 quoted(key_) + QStringLiteral(" = ?"),
                             QVariantList(params_) << key)
                   .isEmpty()) {
        return {};
    }
    QStringList before;
    QString same; // the earlier columns equal to the row's
    QVariantList sameParams;
    for (int i = 0; i < order_.size(); ++i) {
        const QString c = quoted(order_[i].column);
        const QVariant v = at.value(i);
        QString earlier;
        QVariantList earlierParams;
        if (!order_[i].descending) {
            // Empty values first.
            if (!v.isNull()) {
                earlier =
                    QStringLiteral("(") + c + QStringLiteral(" is null or ") + c + QStringLiteral(" < ?)");
                earlierParams << v;
            }
        } else {
            // Empty values last.
            earlier = v.isNull() ? c + QStringLiteral(" is not null") : c + QStringLiteral(" > ?");
            if (!v.isNull())
                earlierParams << v;
        }
        if (!earlier.isEmpty()) {
            before << (same.isEmpty() ? earlier : same + QStringLiteral(" and ") + earlier);
            params += sameParams;
            params += earlierParams;
        }
        const QString equal = v.isNull() ? c + QStringLiteral(" is null") : c + QStringLiteral(" = ?");
        same = same.isEmpty() ? equal : same + QStringLiteral(" and ") + equal;
        if (!v.isNull())
            sameParams << v;
    }
    const QString keyBefore = quoted(key_) + QStringLiteral(" < ?");
    before << (same.isEmpty() ? keyBefore : same + QStringLiteral(" and ") + keyBefore);
    params += sameParams;
    params << key;
    QStringList wrapped;
    for (const QString &b : std::as_const(before))
        wrapped << QStringLiteral("(") + b + QStringLiteral(")");
    return wrapped.join(QStringLiteral(" or "));
}

bool GridPagedModel::integral(int column) const
{
    return column >= 0 && size_t(column) < integral_.size() && integral_[size_t(column)];
}

bool GridPagedModel::deliver(int start, QList<QVariantList> &rows, const std::function<bool(int row)> &visit)
{
    // Page by page into the cache; a part of a page is read again whole on its own.
    int from = 0;
    while (from < rows.size()) {
        const int row = start + from;
        const int number = row / pageRows_;
        const int inPage = std::min<int>(int(rows.size()) - from, (number + 1) * pageRows_ - row);
        const bool whole = row % pageRows_ == 0 && (inPage == pageRows_ || row + inPage == rows_);
        if (whole) {
            keep(number, read(rows.mid(from, inPage)));
        } else {
            pages_.erase(number);
            page(number);
        }
        for (int r = row; r < row + inPage; ++r)
            if (!visit(r))
                return false;
        from += inPage;
    }
    rows.clear();
    return true;
}

void GridPagedModel::scan(int first, int count, const std::function<bool(int row)> &visit)
{
    if (!db_ || count <= 0)
        return;
    takeCount();
    first = std::clamp(first, 0, rows_);
    count = std::min(count, rows_ - first);
    const QString sql = QStringLiteral("select * from ") + source() + orderClause(false) +
                        QStringLiteral(" limit ? offset ?");
    // One statement stepped through: the rows are read once, in order. A
    // server's connection serves one statement at a time and the visitor may
    // ask others, so a run longer than one piece runs there on a connection
    // of its own, unless this one is inside a transaction whose changes that
    // one would not see.
    const int piece = pageRows_ * keptPages_ * 4;
    std::unique_ptr<data::Database> own;
    if (db_->engine() != data::Engine::Sqlite && count > piece && othersSeeRows()) {
        try {
            own = db_->sibling();
        } catch (const data::DbError &) {
            // No second connection: pieces on this one.
        }
    }
    if (db_->engine() == data::Engine::Sqlite || own) {
        QSqlQuery q = (own ? own.get() : db_)->exec(sql, QVariantList(params_) << count << first);
        const int n = int(fields_.size());
        QList<QVariantList> batch;
        int start = first;
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << q.value(c);
            batch << values;
            if ((start + int(batch.size())) % pageRows_ == 0) {
                const int size = int(batch.size());
                if (!deliver(start, batch, visit))
                    return;
                start += size;
            }
        }
        deliver(start, batch, visit);
        return;
    }
    // The rows come in large pieces read whole.
    // In the key's order each piece starts after the last key read, so the
    // server never steps over the rows read before.
    const bool byKey = !natural() && order_.isEmpty() && key_ >= 0;
    QVariant lastKey;
    for (int start = first; start < first + count; start += piece) {
        const int size = std::min(piece, first + count - start);
        QList<QVariantList> rows =
            byKey && lastKey.isValid()
                ? db_->rows(QStringLiteral("select * from ") + source() + QStringLiteral(" where ") +
                                quoted(key_) + QStringLiteral(" > ?") + orderClause(false) +
                                QStringLiteral(" limit ?"),
                            QVariantList(params_) << lastKey << size)
                : db_->rows(sql, QVariantList(params_) << size << start);
        if (rows.isEmpty())
            return;
        lastKey = rows.last().value(key_);
        if (!deliver(start, rows, visit))
            return;
    }
}

} // namespace morlenta
