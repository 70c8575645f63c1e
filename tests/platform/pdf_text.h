#pragma once

// The text of a PDF page by page, through pdftotext (poppler-utils).

#include "platform/grid_table.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace morlenta::test {

inline QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) failed on " << path.toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Every figure, date and time of a printed list (each word of a cell that
// starts with a digit), each found whole, as a word of its own, in the text.
inline void expectEveryFigurePrinted(const GridTable &table, const QString &printed)
{
    EXPECT_FALSE(printed.contains(QChar(0x2026))) << "an elided text";
    int figures = 0;
    for (const GridTableLine &line : table.lines)
        for (const QString &cell : line.cells)
            for (const QString &figure : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!figure.front().isDigit())
                    continue;
                ++figures;
                const QRegularExpression whole(QStringLiteral("(^|\\s)") +
                                               QRegularExpression::escape(figure) +
                                               QStringLiteral("($|\\s)"));
                EXPECT_TRUE(whole.match(printed).hasMatch()) << figure.toStdString();
            }
    EXPECT_GT(figures, 0);
}

} // namespace morlenta::test
