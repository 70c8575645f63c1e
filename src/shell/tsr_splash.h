#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;

namespace morlenta::shell {

// The splash window of a start that takes a while: it appears once the
// start has taken longer than `delayMs` (a quick start goes straight to the
// login window) and repaints its progress at most every 50 ms, so that the
// splash itself never slows the start down.
class TsrSplash : public QWidget {
    Q_OBJECT
public:
    explicit TsrSplash(int delayMs = 250, QWidget *parent = nullptr);
    void advance(int steps = 1);
    // Hidden while a dialog of the start-up is up; back afterwards if it was shown.
    void pause(bool paused);
    int progress() const;

private:
    static constexpr int kSteps = 67;
    void build();

    QProgressBar *bar_ = nullptr;
    int progress_ = 0;
    QElapsedTimer started_;
    QElapsedTimer painted_;
    int delayMs_;
    bool paused_ = false;
    bool shown_ = false;
};

} // namespace morlenta::shell
