/*
 * Shows the Prompt interface's messages and questions as message boxes over the current top
 * window, and its wait message as one small window, made on first use and hidden by an empty text.
 */
#pragma once

// Prompt shown as message boxes, with the wait message as a small window.

#include "common/prompt.h"

#include <QPointer>

class QWidget;

namespace morlenta {

class TfmMess;

class MessagePrompt final : public Prompt {
public:
    explicit MessagePrompt(QWidget *parent = nullptr) : parent_(parent) {}
    ~MessagePrompt() override;
    void setParent(QWidget *parent) { parent_ = parent; }

    void show(const QString &caption, const QString &text, PromptIcon icon) override;
    PromptAnswer ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override;
    PromptAnswer askProposing(const QString &caption, const QString &text, PromptIcon icon,
                              PromptButtons buttons, PromptAnswer proposed) override;
    void waitMessage(const QString &text) override;

private:
    QWidget *owner() const;

    QPointer<QWidget> parent_;
    // Both pointers read as null once their widget is deleted; the wait window is deleted with
    // this object.
    QPointer<TfmMess> wait_;
};

} // namespace morlenta
