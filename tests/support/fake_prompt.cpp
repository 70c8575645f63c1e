/*
 * Replays scripted answers to questions and records every message and question in the order they
 * arrive. askProposing is the only method that takes answers from the script; ask forwards to it,
 * proposing the first of its buttons. The destructor fails the test for any scripted answer left
 * unused. Wait messages are tracked apart from the records, together with whether one is showing
 * now.
 */
#include "support/fake_prompt.h"

#include <gtest/gtest.h>

namespace morlenta::test {

FakePrompt::~FakePrompt()
{
    // Runs when the prompt is destroyed, so unused expectations are reported at the end of the
    // test that made the prompt.
    for (const Expected &e : script_)
        ADD_FAILURE() << "expected question never asked: " << e.textPart.toStdString();
}

void FakePrompt::expectQuestion(const QString &textPart, PromptAnswer answer,
                                std::optional<PromptAnswer> proposed)
{
    script_.append({textPart, answer, proposed});
}

void FakePrompt::show(const QString &caption, const QString &text, PromptIcon icon)
{
    records_.append({caption, text, icon, false, PromptAnswer::Ok});
}

PromptAnswer FakePrompt::ask(const QString &caption, const QString &text, PromptIcon icon,
                             PromptButtons buttons)
{
    return askProposing(caption, text, icon, buttons, firstButton(buttons));
}

PromptAnswer FakePrompt::askProposing(const QString &caption, const QString &text, PromptIcon icon,
                                      PromptButtons, PromptAnswer proposed)
{
    records_.append({caption, text, icon, true, proposed});
    // With the script used up, the question is still recorded, the test fails and the question is
    // answered Cancel.
    if (script_.isEmpty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return PromptAnswer::Cancel;
    }
    const Expected e = script_.takeFirst();
    EXPECT_TRUE(text.contains(e.textPart))
        << "question \"" << text.toStdString() << "\" instead of \"" << e.textPart.toStdString() << "\"";
    if (e.proposed) {
        EXPECT_EQ(int(proposed), int(*e.proposed))
            << "the button proposed by \"" << text.toStdString() << "\"";
    }
    return e.answer;
}

void FakePrompt::waitMessage(const QString &text)
{
    // An empty text hides the wait message and is not added to waits_.
    waitVisible_ = !text.isEmpty();
    if (waitVisible_)
        waits_ << text;
}

QStringList FakePrompt::texts() const
{
    QStringList out;
    for (const PromptRecord &r : records_)
        out << r.text;
    return out;
}

} // namespace morlenta::test
