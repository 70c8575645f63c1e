// The yardsticks of bench/startup_bench: a bare Qt window, and with "--text"
// a plain dialog with two labelled fields and a button (what any login
// window costs: fonts, style), shown the way the program shows its login
// window, telling when it is up.

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog w;
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        auto *form = new QFormLayout(&w);
        form->addRow(QStringLiteral("Потребител:"), new QLineEdit(&w));
        form->addRow(QStringLiteral("Парола:"), new QLineEdit(&w));
        form->addRow(new QPushButton(QStringLiteral("Вход"), &w));
    } else {
        w.resize(360, 120);
    }
    w.setWindowTitle(QStringLiteral("Вход в програмата"));
    QTimer::singleShot(0, &w, [&w] {
        std::fputs("window shown\n", stdout);
        std::fflush(stdout);
        w.reject();
    });
    w.exec();
    return 0;
}
