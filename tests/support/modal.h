#pragma once

// Working inside the dialogs a window opens, as a clerk does.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace morlenta::test {

// Runs `step` on the modal dialog of class T as soon as it is up. A dialog
// that never comes fails the test and the one in the way is closed, so that
// the test ends instead of waiting.
template <class T> void onDialog(std::function<void(T *)> step)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, step] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // The window system activates a new window a moment after showing it;
        // the step waits for that, so that the focus it checks is the dialog's.
        const bool up = w && w->isVisible();
        if (!up || !w->isActiveWindow()) {
            if (++*tries < 500)
                return;
        }
        if (!up) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " opened";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        timer->stop();
        timer->deleteLater();
        step(w);
    });
    timer->start();
}

// Presses a button the clerk can see and use; a hidden or disabled one fails the test.
inline void click(QPushButton *b)
{
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types `text` key by key into the widget, Cyrillic too (QTest::keyClicks
// knows ASCII only).
inline void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types over a field's text, as a clerk who selects it first.
inline void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    typeKeys(e, text);
}

} // namespace morlenta::test
