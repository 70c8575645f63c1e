// Writes the demo shop into a new SQLite file:
// make_demo_db <file> <orders> [seed] [years] [today as yyyy-MM-dd]

#include "data/database.h"
#include "maintenance/demo_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace morlenta;

// Parses the arguments in order (file, orders, then the optional seed, years and day) and returns
// 2 on any bad argument, 1 when building the database throws a DbError, and 0 once the file is
// written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_demo_db <file> <orders> [seed] [years] [today as yyyy-MM-dd]\n");
        return 2;
    }
    maintenance::DemoOptions options;
    bool ok = false;
    options.orders = args[2].toInt(&ok);
    // Text that does not parse as a number clears ok, and a negative count is refused; zero orders
    // is accepted.
    if (!ok || options.orders < 0) {
        std::fprintf(stderr, "the number of orders must be a whole number\n");
        return 2;
    }
    // A seed that does not parse becomes 0, and years that do not parse become 0, which the check
    // below then refuses.
    if (args.size() > 3)
        options.seed = args[3].toULongLong();
    if (args.size() > 4)
        options.years = args[4].toInt();
    if (args.size() > 5)
        options.today = QDate::fromString(args[5], Qt::ISODate);
    if (options.years < 1 || !options.today.isValid()) {
        std::fprintf(stderr, "the years must be a whole number above 0 and the day yyyy-MM-dd\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        // The callback rewrites one stderr line through the carriage return and always returns
        // true.
        maintenance::createDemoDatabase(args[1], options, [&](int done, int total) {
            std::fprintf(stderr, "\r%d / %d orders, %.1f s", done, total, double(timer.elapsed()) / 1000.0);
            return true;
        });
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "\n%s\n", e.what());
        return 1;
    }
    // The size is divided as an integer, so a file under 1 MB is printed as 0 MB.
    std::fprintf(stderr, "\n%s: %lld MB in %.1f s\n", qPrintable(args[1]),
                 QFileInfo(args[1]).size() / (1024 * 1024), double(timer.elapsed()) / 1000.0);
    return 0;
}
