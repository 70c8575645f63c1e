// The yardstick of bench/startup_bench: a bare Qt window, shown the way the
// program shows its login window, telling when it is up.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(360, 120);
    w.setWindowTitle(QStringLiteral("Вход в програмата"));
    w.show();
    QTimer::singleShot(0, &w, [] {
        std::fputs("window shown\n", stdout);
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}
