/*
 * Shows a splash window only when start-up lasts longer than delayMs. advance counts steps towards
 * kSteps. Once the delay has passed, the first call builds and shows the window, and later calls
 * let it repaint at most about every 50 ms. pause hides the window and stops that repainting until
 * it is resumed.
 */
#include "shell/tsr_splash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace morlenta::shell {

TsrSplash::TsrSplash(int delayMs, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), delayMs_(delayMs)
{
    started_.start();
    setObjectName(QStringLiteral("TsrSplash"));
}

void TsrSplash::build()
{
    // Made when first shown: a quick start never pays for the window.
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Сервизи"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *sub = new QLabel(QStringLiteral("Програма за сервизи - зареждане, моля изчакайте ..."), this);
    sub->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pbProgress"));
    bar_->setRange(0, kSteps);
    bar_->setValue(progress_);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(sub);
    layout->addStretch();
    layout->addWidget(bar_);
    setStyleSheet(QStringLiteral("#TsrSplash { border: 2px solid palette(dark); }"));
    resize(420, 220);
}

void TsrSplash::advance(int steps)
{
    // The count is capped, so extra steps leave a full bar. bar_ stays null until build, which
    // then starts the bar from the count so far.
    progress_ = std::min(kSteps, progress_ + steps);
    if (bar_)
        bar_->setValue(progress_);
    if (paused_)
        return;
    if (!shown_) {
        // With delayMs 500, a call at 300 ms only counts its steps. The first call at 500 ms or
        // later builds and shows the window.
        if (started_.elapsed() < delayMs_)
            return;
        shown_ = true;
        build();
        show();
    } else if (painted_.isValid() && painted_.elapsed() < 50) {
        return;
    }
    // Only paint and other non-input events run here, so clicks and keys are not handled in the
    // middle of start-up.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    painted_.start();
}

void TsrSplash::pause(bool paused)
{
    paused_ = paused;
    // A window never shown stays hidden, so pausing before the delay builds nothing.
    setVisible(shown_ && !paused);
    if (isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TsrSplash::progress() const
{
    return progress_;
}

} // namespace morlenta::shell
