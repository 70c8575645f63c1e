/*
 * Holds one query's rows in memory as vectors of variants behind a Qt table model. Loading with a
 * row count reads that many rows at once and leaves the open query in pending_; a zero-delay timer
 * then calls finishLoading, which appends the rest with an insert notice. The other loads read
 * everything, or, for loadAtMost, only within a limit. After reading, restoreDates turns text
 * columns that hold only ISO dates into date values. Every path that replaces the contents resets
 * pending_, so a deferred read never appends to a newer list.
 */
#include "platform/grid_rows_model.h"

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace morlenta {

namespace {

bool digitsAt(const QString &s, std::initializer_list<int> positions)
{
    for (int p : positions)
        if (!s[p].isDigit())
            return false;
    return true;
}

} // namespace

// "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss[.zzz]", as Qt's SQLite driver writes them.
QVariant isoDateValue(const QString &s)
{
    // At least ten characters are needed, with dashes at 4 and 7 and digits at the other eight
    // places; anything else is invalid before Qt parses it.
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') ||
        !digitsAt(s, {0, 1, 2, 3, 5, 6, 8, 9}))
        return {};
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    // A space separator is swapped for 'T' so ISODateWithMs accepts it; lengths 11 to 18 fall
    // through to invalid.
    if (s.size() >= 19 && (s[10] == QLatin1Char('T') || s[10] == QLatin1Char(' '))) {
        QString t = s;
        t[10] = QLatin1Char('T');
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    return {};
}

GridRowsModel::GridRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

GridRowsModel::~GridRowsModel() = default;

void GridRowsModel::readRows(QSqlQuery &query, std::vector<QVariantList> &into, int limit)
{
    // A limit of zero or less reads until next() fails.
    for (int n = 0; limit <= 0 || n < limit; ++n) {
        if (!query.next())
            return;
        QVariantList row;
        // Only as many values as fields_ holds are read, so fields_ must be set before this is
        // called.
        row.reserve(fields_.size());
        for (int i = 0; i < fields_.size(); ++i)
            row << query.value(i);
        into.push_back(std::move(row));
    }
}

void GridRowsModel::load(data::Database &db, const QString &sql, const QVariantList &params, int firstRows)
{
    // A deferred rest of an earlier list is dropped so it cannot be appended to this one.
    pending_.reset();
    if (firstRows <= 0) {
        QSqlQuery q = db.exec(sql, params);
        load(q);
        return;
    }
    auto query = std::make_unique<QSqlQuery>(db.exec(sql, params));
    beginResetModel();
    const QSqlRecord rec = query->record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fields_ << rec.fieldName(i);
    rows_.clear();
    readRows(*query, rows_, firstRows);
    restoreDates();
    // With 200 rows asked and exactly 200 present, `more` is still true; finishLoading then reads
    // nothing and returns without any notice.
    const bool more = int(rows_.size()) == firstRows && query->isActive();
    if (more)
        pending_ = std::move(query);
    endResetModel();
    if (more)
        QTimer::singleShot(0, this, &GridRowsModel::finishLoading);
}

void GridRowsModel::finishLoading()
{
    if (!pending_)
        return;
    // Moving the query out makes loading() false at once, so a second call returns early.
    std::unique_ptr<QSqlQuery> query = std::move(pending_);
    std::vector<QVariantList> rest;
    readRows(*query, rest, 0);
    query.reset();
    if (rest.empty())
        return;
    const int first = int(rows_.size());
    // With 200 rows held and 50 more read, rows 200 to 249 are announced.
    beginInsertRows({}, first, first + int(rest.size()) - 1);
    for (QVariantList &r : rest)
        rows_.push_back(std::move(r));
    // All rows are rescanned; values turned already count as dates.
    restoreDates();
    endInsertRows();
}

void GridRowsModel::load(QSqlQuery &query)
{
    pending_.reset();
    beginResetModel();
    const QSqlRecord rec = query.record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fields_ << rec.fieldName(i);
    rows_.clear();
    // A size is known only for a scrollable query; reserving it avoids regrowth.
    if (query.isForwardOnly() == false && query.size() > 0)
        rows_.reserve(size_t(query.size()));
    readRows(query, rows_, 0);
    restoreDates();
    endResetModel();
}

bool GridRowsModel::loadAtMost(QSqlQuery &query, int limit, std::vector<QVariantList> *over)
{
    // Kept so that a list over the limit leaves the field names unchanged.
    const QStringList before = fields_;
    const QSqlRecord rec = query.record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fields_ << rec.fieldName(i);
    std::vector<QVariantList> rows;
    // Reading one more than the limit shows whether it is exceeded: with a limit of 1000, up to
    // 1001 rows are read.
    readRows(query, rows, limit + 1);
    if (int(rows.size()) > limit) {
        fields_ = before;
        if (over)
            *over = std::move(rows);
        return false;
    }
    pending_.reset();
    beginResetModel();
    rows_ = std::move(rows);
    // Dates are looked for only in a list that stays here.
    restoreDates();
    endResetModel();
    return true;
}

void GridRowsModel::setRows(const QStringList &fields, std::vector<QVariantList> rows)
{
    pending_.reset();
    beginResetModel();
    fields_ = fields;
    rows_ = std::move(rows);
    // Short rows are padded with nulls so that indexing every column stays in range.
    for (QVariantList &r : rows_)
        while (r.size() < fields_.size())
            r << QVariant();
    endResetModel();
}

void GridRowsModel::restoreDates()
{
    // A column turns only if it has at least one non-null value and every non-null value is a date
    // text or already a date.
    for (int c = 0; c < fields_.size(); ++c) {
        bool any = false;
        bool allDates = true;
        for (const QVariantList &r : rows_) {
            const QVariant &v = r[c];
            if (v.isNull())
                continue;
            // Rows of an earlier part of the same list were turned already.
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                any = true;
                continue;
            }
            if (v.typeId() != QMetaType::QString || !isoDateValue(v.toString()).isValid()) {
                allDates = false;
                break;
            }
            any = true;
        }
        if (!any || !allDates)
            continue;
        for (QVariantList &r : rows_)
            if (r[c].typeId() == QMetaType::QString)
                r[c] = isoDateValue(r[c].toString());
    }
}

int GridRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int GridRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant GridRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return rows_[size_t(index.row())][index.column()];
}

QVariant GridRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size() ||
        (role != Qt::DisplayRole && role != Qt::UserRole))
        return {};
    // The user role gives the field name as well.
    return fields_[section];
}

} // namespace morlenta
