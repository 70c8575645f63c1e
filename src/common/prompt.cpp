#include "common/prompt.h"

namespace morlenta {

// Supplies the fixed Bulgarian captions and the short calls that route messages and questions to
// the virtual show, ask and askProposing of the concrete prompt.
QString Prompt::messageCaption()
{
    return QStringLiteral("Съобщение");
}
QString Prompt::errorCaption()
{
    return QStringLiteral("Грешка");
}
QString Prompt::warningCaption()
{
    return QStringLiteral("Внимание");
}

void Prompt::info(const QString &text)
{
    show(messageCaption(), text, PromptIcon::Information);
}
void Prompt::warning(const QString &text)
{
    show(messageCaption(), text, PromptIcon::Warning);
}
void Prompt::error(const QString &text)
{
    show(errorCaption(), text, PromptIcon::Error);
}

bool Prompt::yesNo(const QString &text, const QString &caption)
{
    // Only a Yes answer gives true; No or any other answer gives false.
    return ask(caption, text, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

bool Prompt::yesNoProposingNo(const QString &text, const QString &caption)
{
    // No is proposed, so Enter answers No and the call returns false.
    return askProposing(caption, text, PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No) ==
           PromptAnswer::Yes;
}

PromptAnswer Prompt::firstButton(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::Yes;
    case PromptButtons::RetryCancel: return PromptAnswer::Retry;
    }
    // Reached only for a value outside the enum; OK is returned then.
    return PromptAnswer::Ok;
}

} // namespace morlenta
