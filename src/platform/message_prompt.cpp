#include "platform/message_prompt.h"

#include "platform/wait_window.h"

#include <QApplication>
#include <QMessageBox>

namespace morlenta {

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Shows one box and returns the button pressed.
int runBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton proposed)
{
    // On the heap: a window closed while its message is open deletes the box
    // with its other children, and a box on the stack would then be deleted twice.
    QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, buttons, owner);
    if (proposed != QMessageBox::NoButton)
        box->setDefaultButton(proposed);
    const int answer = box->exec();
    if (!box)
        return QMessageBox::Cancel;
    delete box.data();
    return answer;
}

} // namespace

QWidget *MessagePrompt::owner() const
{
    // A message belongs to the dialog that asks, so that it opens above it and
    // the focus goes back there: the modal dialog on top first (the program may
    // have no active window at all, behind another program), then the active
    // window (a sale window beside the main window keeps it), then the main window.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w != wait_.data())
            return w;
    return parent_.data();
}

MessagePrompt::~MessagePrompt()
{
    delete wait_.data();
}

void MessagePrompt::show(const QString &caption, const QString &text, PromptIcon icon)
{
    runBox(owner(), boxIcon(icon), caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

PromptAnswer MessagePrompt::ask(const QString &caption, const QString &text, PromptIcon icon,
                                PromptButtons buttons)
{
    return askProposing(caption, text, icon, buttons, firstButton(buttons));
}

PromptAnswer MessagePrompt::askProposing(const QString &caption, const QString &text, PromptIcon icon,
                                         PromptButtons buttons, PromptAnswer proposed)
{
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case PromptButtons::Ok: set = QMessageBox::Ok; break;
    case PromptButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    switch (proposed) {
    case PromptAnswer::Ok: def = QMessageBox::Ok; break;
    case PromptAnswer::Cancel: def = QMessageBox::Cancel; break;
    case PromptAnswer::Yes: def = QMessageBox::Yes; break;
    case PromptAnswer::No: def = QMessageBox::No; break;
    case PromptAnswer::Retry: def = QMessageBox::Retry; break;
    }
    if (!(set & def))
        def = QMessageBox::NoButton;
    switch (runBox(owner(), boxIcon(icon), caption, text, set, def)) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    default: return PromptAnswer::Cancel;
    }
}

void MessagePrompt::waitMessage(const QString &text)
{
    if (text.isEmpty()) {
        if (wait_)
            wait_->hide();
        return;
    }
    if (!wait_)
        wait_ = new TfmMess(parent_);
    wait_->showMessage(text);
}

} // namespace morlenta
