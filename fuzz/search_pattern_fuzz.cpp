// The clerk's search text on any input: the like pattern made of it finds
// the text itself (its `*` standing for nothing) inside any value, and no
// character of the text but `*` acts as a wildcard.

#include "data/dialect.h"
#include "fuzz_check.h"

#include <QString>

#include <vector>

namespace {

struct Token {
    enum Kind { Literal, AnyRun, AnyOne } kind;
    QChar ch;
};

// The engines' like with the program's escape character, letter case kept.
std::vector<Token> tokens(const QString &pattern)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QChar(morlenta::data::kLikeEscape)) {
            MORLENTA_FUZZ_EXPECT(i + 1 < pattern.size()); // a dangling escape is an engine error
            out.push_back({Token::Literal, pattern[++i]});
        } else if (c == QLatin1Char('%')) {
            out.push_back({Token::AnyRun, c});
        } else if (c == QLatin1Char('_')) {
            out.push_back({Token::AnyOne, c});
        } else {
            out.push_back({Token::Literal, c});
        }
    }
    return out;
}

bool like(const QString &value, const std::vector<Token> &pattern)
{
    // Classic two-pointer match with backtracking to the last run.
    size_t p = 0, star = size_t(-1);
    qsizetype v = 0, mark = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p].kind == Token::AnyRun) {
            star = p++;
            mark = v;
        } else if (p < pattern.size() && (pattern[p].kind == Token::AnyOne || pattern[p].ch == value[v])) {
            ++p;
            ++v;
        } else if (star != size_t(-1)) {
            p = star + 1;
            v = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Token::AnyRun)
        ++p;
    return p == pattern.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace morlenta;
    const QString typed = QString::fromUtf8(fuzz::bytes(data, size)).left(200);
    const std::vector<Token> pattern = tokens(data::searchPattern(typed));

    int runs = 0;
    for (const Token &t : pattern) {
        MORLENTA_FUZZ_EXPECT(t.kind != Token::AnyOne);
        runs += t.kind == Token::AnyRun;
    }
    MORLENTA_FUZZ_EXPECT(runs <= typed.count(QLatin1Char('*')) + 2);

    QString plain = typed;
    plain.remove(QLatin1Char('*'));
    MORLENTA_FUZZ_EXPECT(like(plain, pattern));
    MORLENTA_FUZZ_EXPECT(like(QStringLiteral("ab") + plain + QStringLiteral("_%"), pattern));
    if (!typed.contains(QLatin1Char('*')) && !typed.isEmpty()) {
        // Taken literally: one character changed is no longer found.
        QString other = typed;
        other[0] = QChar(other[0].unicode() ^ 1);
        if (!other.contains(typed))
            MORLENTA_FUZZ_EXPECT(!like(other, pattern));
    }
    return 0;
}
