/*
 * Keeps the discount rows in memory and lets a grid edit them one row at a time. reload fills the
 * rows and the cached brand and type lists from the DiscountTable and the database. A row becomes
 * pending either through startInsert or through setData when a cell really changes; the row as it
 * was stored is kept in saved_. post hands the pending row to DiscountTable::save, and cancel
 * drops or restores it. Every state change goes through setState, which emits stateChanged only
 * when the state really differs.
 */
#include "sales/discounts_model.h"

#include "data/database.h"

namespace morlenta::sales {

namespace {
// Both arrays are indexed by Column, so their order must stay Id, Marka, Type, DiscDlvr, DiscSale;
// headerData gives kNames for Qt::UserRole and kCaptions for display.
const char *const kNames[] = {"id", "Marka", "Type", "discDlvr", "discSale"};
const char *const kCaptions[] = {"№", "Марка", "Тип", "Отстъпка доставка %", "Отстъпка продажба %"};
} // namespace

DiscountsModel::DiscountsModel(DiscountTable &table, data::Database &db, QObject *parent)
    : QAbstractTableModel(parent), table_(table), db_(db)
{
    // Loading here means the grid already has rows and lookups when it first asks for them.
    reload();
}

void DiscountsModel::reload()
{
    // Inside the reset brackets the old rows and any pending edit vanish together; setState
    // follows endResetModel, so listeners of stateChanged see the reloaded rows.
    beginResetModel();
    brands_ = table_.brands();
    types_ = table_.types();
    rows_.clear();
    for (const DiscountRow &r : loadDiscounts(db_))
        rows_.append(r);
    pendingRow_ = -1;
    endResetModel();
    setState(State::Browsing);
}

void DiscountsModel::reloadLookups()
{
    brands_ = table_.brands();
    types_ = table_.types();
    // Rows keep only ids, so only the Marka and Type columns need redrawing; an empty table is
    // skipped because index(-1, …) would be invalid.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, Marka), index(int(rows_.size()) - 1, Type));
}

void DiscountsModel::setState(State s)
{
    // Setting the same state twice emits nothing.
    if (state_ == s)
        return;
    state_ = s;
    Q_EMIT stateChanged(s);
}

int DiscountsModel::startInsert()
{
    // A second insert is never stacked: while any row is pending, editing or inserting, the caller
    // gets that row back.
    if (state_ != State::Browsing)
        return pendingRow_;
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(DiscountRow{});
    endInsertRows();
    pendingRow_ = row;
    // An inserted row has no stored version; cancel removes it instead of restoring saved_.
    saved_ = DiscountRow{};
    setState(State::Inserting);
    return row;
}

bool DiscountsModel::post()
{
    // With nothing pending post succeeds, so the window can call it unconditionally before it
    // closes.
    if (state_ == State::Browsing)
        return true;
    const std::optional<qint64> id = table_.save(rows_[pendingRow_]);
    // On refusal the row and the state stay as they are; save has already told the clerk why.
    if (!id)
        return false;
    // A new row receives the id that save assigned; an edited row gets its own id back.
    rows_[pendingRow_].id = *id;
    const int row = pendingRow_;
    pendingRow_ = -1;
    setState(State::Browsing);
    // The whole row is signalled only now, because setData emits nothing while the row is pending.
    Q_EMIT dataChanged(index(row, 0), index(row, Count - 1));
    return true;
}

void DiscountsModel::cancel()
{
    if (state_ == State::Inserting) {
        const int row = pendingRow_;
        pendingRow_ = -1;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    } else if (state_ == State::Editing) {
        // saved_ puts back the stored values of every column of the edited row.
        rows_[pendingRow_] = saved_;
        const int row = pendingRow_;
        pendingRow_ = -1;
        Q_EMIT dataChanged(index(row, 0), index(row, Count - 1));
    }
    setState(State::Browsing);
}

bool DiscountsModel::removeRow(int row)
{
    // Only stored rows can go, and only while browsing; a row with id 0 was never written.
    if (state_ != State::Browsing || row < 0 || row >= rows_.size() || rows_[row].id == 0)
        return false;
    const DiscountRow &r = rows_[row];
    // The clerk is asked with the text "brand type", built from the cached names; a refusal leaves
    // the rows untouched.
    if (!table_.remove(r.id, nameOf(brands_, r.idMarka) + QLatin1Char(' ') + nameOf(types_, r.idType)))
        return false;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    return true;
}

qint64 DiscountsModel::idAt(int row) const
{
    // An out-of-range row gives 0, the same as an unsaved row.
    return row >= 0 && row < rows_.size() ? rows_[row].id : 0;
}

qint64 DiscountsModel::rowOfId(qint64 id) const
{
    // Linear search; -1 when no row has the id.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].id == id)
            return r;
    return -1;
}

int DiscountsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DiscountsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count;
}

// An id missing from the list, such as 0 for an unset brand, shows as an empty name.
QString DiscountsModel::nameOf(const QList<std::pair<qint64, QString>> &list, qint64 id) const
{
    for (const auto &[key, name] : list)
        if (key == id)
            return name;
    return {};
}

QVariant DiscountsModel::data(const QModelIndex &index, int role) const
{
    // Display and edit roles give the same values, so an editor opens with the name it shows.
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const DiscountRow &r = rows_[index.row()];
    switch (index.column()) {
    case Id: return r.id == 0 ? qint64(-1) : r.id; // the grid keeps a new row current by this key
    case Marka: return nameOf(brands_, r.idMarka);
    case Type: return nameOf(types_, r.idType);
    case DiscDlvr: return r.discDlvr;
    case DiscSale: return r.discSale;
    default: return {};
    }
}

QVariant DiscountsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Count)
        return {};
    if (role == Qt::UserRole)
        return QString::fromLatin1(kNames[section]);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kCaptions[section]);
    return {};
}

Qt::ItemFlags DiscountsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // One row at a time: while a row is pending the others stay as they are.
    if (index.column() != Id && (state_ == State::Browsing || index.row() == pendingRow_))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DiscountsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Going through flags refuses edits to any row but the pending one, and any edit to the Id
    // column.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= rows_.size())
        return false;
    DiscountRow changed = rows_[index.row()];
    // A non-string value, such as a combo box key, is taken as the id itself; a typed name is
    // trimmed and matched case-insensitively, so " bosch " finds "Bosch"; an unknown name gives 0.
    auto idFrom = [&value](const QList<std::pair<qint64, QString>> &list) -> qint64 {
        if (value.typeId() != QMetaType::QString)
            return value.toLongLong();
        for (const auto &[key, name] : list)
            if (name.compare(value.toString().trimmed(), Qt::CaseInsensitive) == 0)
                return key;
        return 0;
    };
    switch (index.column()) {
    case Marka: changed.idMarka = idFrom(brands_); break;
    case Type: changed.idType = idFrom(types_); break;
    case DiscDlvr:
    case DiscSale: {
        // Typed text goes through parsePercent, so "12,5" becomes 12.5; other variants are
        // converted directly; negative values are refused.
        const std::optional<double> p = value.typeId() == QMetaType::QString
                                            ? parsePercent(value.toString())
                                            : std::optional<double>(value.toDouble());
        if (!p || *p < 0)
            return false; // not a percentage: the cell keeps its value
        (index.column() == DiscDlvr ? changed.discDlvr : changed.discSale) = *p;
        break;
    }
    default: return false;
    }
    // An edit that leaves all four values equal does not make the row pending.
    if (state_ == State::Browsing) {
        const DiscountRow &was = rows_[index.row()];
        if (changed.idMarka == was.idMarka && changed.idType == was.idType &&
            changed.discDlvr == was.discDlvr && changed.discSale == was.discSale)
            return true; // nothing changed: the row is not pending
        saved_ = rows_[index.row()];
        pendingRow_ = index.row();
        rows_[index.row()] = changed;
        setState(State::Editing);
    } else {
        // The row is already pending, so saved_ keeps the version from before its first change.
        rows_[index.row()] = changed;
    }
    // No change signal while the row is pending: the grid would rebuild and close
    // the editor of the next cell; the grid reads the values as they are.
    return true;
}

} // namespace morlenta::sales
