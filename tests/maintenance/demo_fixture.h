#pragma once

// The demo shops the demo tests fill, and their fixture.

#include "maintenance/demo_database.h"
#include "support/db_fixture.h"

#include <QDate>

namespace morlenta::test {

// Two years across the euro's first day: leva until 31.12.2025, the changeover, then euro.
inline maintenance::DemoOptions smallShop()
{
    maintenance::DemoOptions o;
    o.orders = 3000;
    o.years = 2;
    o.today = QDate(2026, 6, 15);
    o.seed = 7;
    return o;
}

// Two years of leva only: the books are checked against the catalogue's prices,
// which the changeover converts.
inline maintenance::DemoOptions levaShop()
{
    maintenance::DemoOptions o = smallShop();
    o.today = QDate(2025, 12, 20);
    return o;
}

inline const QDate kEuroDay(2026, 1, 1);

class DemoDatabaseTest : public DbTest {
protected:
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
};

} // namespace morlenta::test
