#pragma once

// The discount table as the window edits it: the rows as stored, and at most
// one row being edited or added. A pending row is written by post() (with the
// table's checks) or dropped by cancel(); until then the window may not close.

#include "sales/discounts.h"

#include <QAbstractTableModel>

namespace morlenta::sales {

class DiscountsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Marka, Type, DiscDlvr, DiscSale, Count };
    enum class State { Browsing, Editing, Inserting };

    DiscountsModel(DiscountTable &table, data::Database &db, QObject *parent = nullptr);

    // The rows and the brand and type lists as stored now; a pending row is dropped.
    void reload();
    // The brand and type lists again (after the brands or types window).
    void reloadLookups();
    const QList<std::pair<qint64, QString>> &brands() const { return brands_; }
    const QList<std::pair<qint64, QString>> &types() const { return types_; }

    State state() const { return state_; }
    int pendingRow() const { return pendingRow_; }
    // Appends an empty row to be filled; returns its row (the pending one when a row is pending).
    int startInsert();
    // Writes the pending row; false (the row stays pending) when the table refused it.
    bool post();
    void cancel();
    // Asks, then deletes the stored row; false when declined or nothing to delete.
    bool removeRow(int row);
    // The stored id of a row (0 for a new one).
    qint64 idAt(int row) const;
    qint64 rowOfId(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Brand and type take a name of their list (or an id), the percentages a
    // number from 0 to 100; the row becomes pending.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void stateChanged(State state);

private:
    void setState(State s);
    QString nameOf(const QList<std::pair<qint64, QString>> &list, qint64 id) const;

    DiscountTable &table_;
    data::Database &db_;
    QList<DiscountRow> rows_;
    QList<std::pair<qint64, QString>> brands_, types_;
    State state_ = State::Browsing;
    int pendingRow_ = -1;
    DiscountRow saved_; // the pending row as it was stored
};

} // namespace morlenta::sales
