#pragma once

// Help topics: HTML pages shipped inside the program, shown in a browser window.

#include <QString>

class QWidget;

namespace morlenta {

// True when the topic has a page.
bool hasHelpTopic(const QString &topic);
// Shows the topic's page (or the contents page when it has none).
void showHelpTopic(const QString &topic, QWidget *parent = nullptr);
// Shows the topic without blocking `window`: beside it where the screen has room,
// otherwise behind it; `window` keeps the focus. The viewer closes with `window`.
QWidget *showHelpBeside(const QString &topic, QWidget *window);
// F1 anywhere in `window` shows the topic.
void bindHelpKey(QWidget *window, const QString &topic);

} // namespace morlenta
