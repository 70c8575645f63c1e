#pragma once

// What a clerk reads in one column of a list: the column found by its caption.

#include "platform/data_grid.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace morlenta::test {

// The texts of the visible column captioned `caption`, data rows in the order
// shown; a column that is not shown fails the test.
inline QStringList shownColumn(const DataGrid &grid, const QString &caption)
{
    const GridTable t = grid.flatTable();
    int at = -1;
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].caption == caption)
            at = i;
    if (at < 0) {
        ADD_FAILURE() << "no column \"" << caption.toStdString() << "\" shown";
        return {};
    }
    QStringList out;
    for (const GridTableLine &l : t.lines)
        out << l.cells.value(at);
    return out;
}

} // namespace morlenta::test
