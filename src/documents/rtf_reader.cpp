/*
 * Reads an RTF byte stream into a QTextDocument, with its headers, footers, tables, pictures and
 * page layout. Reader::run scans the bytes once. Each "{" pushes a copy of the enclosing Group, so
 * formatting set inside a group ends at its "}". Control words go through controlWord to word(),
 * and text bytes go through textByte to appendChar, which gathers runs of equal character state in
 * the current Sink until flushText inserts them. Tables are tracked as a stack of TableLevel in
 * the Sink; a header or footer swaps in a Sink of its own until its group closes. readRtf clears
 * the document first, and again when reading fails, so a failed read leaves no partial content.
 */
#include "documents/rtf_reader.h"

#include "common/page_setup.h"
#include "documents/cp1251.h"
#include "documents/font_substitutes.h"
#include "documents/rtf_words.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morlenta::documents {

namespace {

using rtf::Kw;

// Groups nested deeper than this end the read with errTooDeep.
constexpr int kMaxDepth = 1000;
// Cell definitions beyond this many in a row are dropped, and no table grows past this many
// columns.
constexpr int kMaxColumns = 63;
// Tables inside tables: deeper levels join the innermost one as text, so that
// a hostile file cannot make the layout recurse without end.
constexpr int kMaxTableDepth = 6;
// readRtfFile refuses larger files before reading any of them.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// QTextDocument lengths are pixels at 96 dpi; RTF lengths are twips (1/1440 inch).
constexpr double kTwipsPerPixel = 15.0;

// Example: 1440 twips (one inch) give 96 px.
double px(int twips)
{
    return twips / kTwipsPerPixel;
}

QString errNotRtf()
{
    return QStringLiteral("Файлът не е във формат RTF.");
}
QString errUnclosed()
{
    return QStringLiteral("Файлът RTF е повреден: незатворени групи (файлът е непълен).");
}
QString errExtraClose()
{
    return QStringLiteral("Файлът RTF е повреден: излишни затварящи скоби.");
}
QString errTooDeep()
{
    return QStringLiteral("Файлът RTF е повреден: твърде дълбоко вложени групи.");
}
QString errBinary()
{
    return QStringLiteral("Файлът RTF е повреден: двоичните данни излизат извън края на файла.");
}

// Where the current group's bytes go: Text into the document, Skip nowhere, the two tables into
// font or colour entries, Picture into picture data, and the shape and field kinds into short
// strings read when their group ends.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture, ShapeName, ShapeValue, FieldInst };

// Copied with each group; appendChar compares two states with == to decide where a text run ends.
struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int foreground = 0; // colour table index; 0 is "auto"
    int background = 0;
    int vertical = 0; // 1 superscript, -1 subscript
    bool operator==(const CharState &) const = default;
};

// \pard resets all of it, including the table flags.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int firstLine = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
    int depth = -1; // \itap: 0 the body, 1 a table, 2 a table in a table...; -1 from \intbl
    QList<int> tabs;
    // \itap wins when given; otherwise \intbl means depth 1. Example: depth -1 with inTable true
    // gives 1.
    int tableDepth() const { return depth >= 0 ? depth : inTable ? 1 : 0; }
};

// Pushed on "{" as a copy of the enclosing group and popped on "}".
struct Group {
    Dest dest = Dest::Text;
    CharState chr;
    ParaState para;
    int uc = 1;
    bool inShape = false;
    bool nestProps = false; // inside \nesttableprops: the row defined is a nested table's
};

// nameDone stops the name growing after its ";" or the end of its own group.
struct FontInfo {
    QString name;
    int charset = -1;
    int pitch = 0;
    QFont::StyleHint hint = QFont::AnyStyle;
    bool nameDone = false;
};

enum class Merge { None, First, Next };

// 15 twips is one pixel.
struct Border {
    bool on = false;
    int width = 15; // twips
    int color = 0;
};

struct CellDef {
    int right = 0;
    int width = 0;     // \clwWidth, in the unit below
    int widthUnit = 0; // \clftsWidth: 2 fiftieths of a percent of the row, 3 twips
    bool bordered = false;
    Merge across = Merge::None;      // with the cells to its right
    Merge down = Merge::None;        // with the cells below
    std::array<Border, 4> borders{}; // top, left, bottom, right
    int shading = 0;
    QTextCharFormat::VerticalAlignment valign = QTextCharFormat::AlignTop;
};

// Built by \trowd, the row keywords and each \cellx; endRow and the table code read it.
struct RowDef {
    QList<CellDef> cells;
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;
    int padding = -1;  // left and right, from \trgaph or \trpaddl
    int padRight = -1; // \trpaddr when given
    int padTop = 0, padBottom = 0;
    // Kept clamped to ±31680 twips; formatRowCells turns it into the cell row-height properties.
    int height = 0; // \trrh: at least, or exactly when negative
    int width = 0, widthUnit = 0; // \trwWidth and \trftsWidth
    int gap = -1;   // \trgaph
    bool bordered = false;
    int borderColor = 0;
};

// A table being read; a cell of it may hold the next level's table.
struct TableLevel {
    QTextTable *table = nullptr;
    bool bordered = false;
    bool widthsGiven = false; // from a row definition; a nested table's comes after its first row
    int row = 0, col = 0;
    bool rowEnded = false, cellEnded = false;
    QList<int> mergeDownFrom;
    QList<int> gridRights; // the table's column edges, from its first row
    QList<int> cellStart;  // per cell of the current row, its first column
    int cellIndex = 0;
};

// Where the text goes: the body, or a header or footer while its group lasts.
struct Sink {
    QTextCursor cursor;
    // Text not inserted yet; all of it has pendingState.
    QString pending;
    CharState pendingState;
    // Set when a paragraph ends. The next text inserts the new block first, so a final \par leaves
    // no empty block and a table can start right after a paragraph.
    bool needBlock = false;
    std::vector<TableLevel> tables; // the table the text is in, innermost last
    // The side an inline picture of a shape asked for; setBlockFormat applies it if the picture is
    // alone in its paragraph.
    std::optional<Qt::Alignment> shapeAlign;
    QList<FloatingPicture> floats;
    QVariantList blockAnchors; // floating pictures anchored to the current block
    // The size of the group stack when \header or \footer was read; when that group closes,
    // closeGroup ends the part.
    size_t depth = 0;          // the group that holds a header or footer
};

// Hex text and \bin bytes are both collected; finishPicture uses the binary when there is any.
struct Picture {
    QByteArray hex;
    QByteArray binary;
    const char *format = nullptr;
    int goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    bool inShape = false;
};

enum class BorderTarget { None, Cell, Row, Para };

// Coordinates in twips. wrap stays -1 when \shpwr is not given.
struct ShapeDef {
    int left = 0, top = 0, right = 0, bottom = 0;
    int wrap = -1;
    bool belowText = false;
    FloatingPicture::From horizontal = FloatingPicture::From::Margin;
    FloatingPicture::From vertical = FloatingPicture::From::Anchor;
};

// Used once per document by readRtf; run does all the work.
class Reader {
public:
    Reader(const QByteArray &data, QTextDocument *doc) : m_data(data), m_doc(doc)
    {
        m_s.cursor = QTextCursor(doc);
    }

    QString run(); // empty when the file was read

private:
    Group &top() { return m_groups.back(); }
    const Group &top() const { return m_groups.back(); }
    QString controlWord();
    void controlSymbol(char c);
    void word(Kw kw, bool hasParam, int param);
    void textByte(uchar b);
    void appendChar(QChar c);
    void appendFontChar(QChar c);
    QChar decodeByte(uchar b) const;
    bool closeGroup();

    void flushText();
    void ensureParagraph(int depth = -1);
    void enterTable();
    void advanceTable();
    void leaveTable();
    void endCell(int depth);
    void endRow(const RowDef &row);
    void mergeCells(const RowDef &row);
    void endParagraph(bool pageBreak = false);
    void setBlockFormat(QTextBlockFormat f);
    QTextCharFormat charFormat(const CharState &s) const;
    QTextBlockFormat blockFormat(const ParaState &p) const;
    QTextTableFormat tableFormat(const RowDef &row, bool bordered, bool nested) const;
    QColor color(int index) const;
    void finishPicture();
    void storePageLayout();
    void openPart(PagePart part);
    void closePart();
    void finishBlocks();
    void applyShapeProperty();
    void formatRowCells(const RowDef &row);
    void placeRowCells(const RowDef &row);
    int gridColumn(int cell) const;
    int preferredWidth(const CellDef &cell) const;

    // A reference: the byte array must outlive the Reader.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
    QTextDocument *m_doc;
    Sink m_s;
    std::vector<Sink> m_outer; // the body's sink while a header or footer is read
    std::vector<Group> m_groups;
    // Cleared by the next brace, text byte or control word, so it only affects the word right
    // after "\*".
    bool m_ignorable = false; // "\*" seen, the next control word names the destination
    int m_skipFallback = 0;   // characters of a \u fallback still to drop

    // Codepage 1251 decodes every 8-bit byte as Cyrillic, whatever the font.
    int m_codePage = 1252;
    int m_defaultFont = 0;
    int m_defaultTab = 720;
    QHash<int, FontInfo> m_fonts;
    int m_fontInTable = -1;
    // Index 0 is the automatic colour, an invalid QColor, so color() never applies it.
    QList<QColor> m_colors;
    // -1 means the component was not given; a colour entry with none of them is the automatic one.
    int m_red = -1, m_green = -1, m_blue = -1;

    RowDef m_row;
    CellDef m_cell;    // the cell being defined, until its \cellx
    // Filled when a \nesttableprops group closes; \nestrow uses it after its cells.
    RowDef m_nestRow;  // the last nested row's definition
    RowDef m_outerRow; // the table's own, kept while a nested row is defined
    CellDef m_outerCell;
    // Says whether the border words that follow describe a cell side, the row or a paragraph.
    BorderTarget m_borderTarget = BorderTarget::None;
    int m_borderSide = -1; // of a cell border: 0 top, 1 left, 2 bottom, 3 right

    Picture m_pict;
    QString m_shapeProperty;
    QString m_shapeValue;
    ShapeDef m_shape;
    int m_imageCount = 0;
    QString m_fieldInst;

    // Twips. The paper goes to the page setup only when the file gives a size or margin; margins
    // and text width are used either way.
    int m_paperW = 12240, m_paperH = 15840;
    int m_margL = 1800, m_margR = 1800, m_margT = 1440, m_margB = 1440;
    bool m_landscape = false;
    bool m_pageGiven = false;
    int m_headerY = 720, m_footerY = 720;
    bool m_titlePage = false, m_facing = false;
};

// Returns an empty string on success, or the first error found.
QString Reader::run()
{
    qsizetype start = 0;
    // Leading spaces and line breaks before "{\rtf" are allowed.
    while (start < m_data.size() &&
           (m_data[start] == ' ' || m_data[start] == '\r' || m_data[start] == '\n' || m_data[start] == '\t'))
        ++start;
    if (!m_data.mid(start, 5).startsWith("{\\rtf"))
        return errNotRtf();
    m_pos = start;
    // The automatic colour at index 0, for files without a colour table.
    m_colors.append(QColor());
    QTextOption option = m_doc->defaultTextOption();
    option.setTabStopDistance(px(m_defaultTab));
    m_doc->setDefaultTextOption(option);

    const qsizetype size = m_data.size();
    // One byte per step; control words and \bin move m_pos further themselves.
    while (m_pos < size) {
        const char c = m_data[m_pos++];
        switch (c) {
        case '{':
            if (m_groups.size() >= size_t(kMaxDepth))
                return errTooDeep();
            // The outermost group starts from defaults; every other group copies its parent.
            m_groups.push_back(m_groups.empty() ? Group{} : Group(top()));
            m_ignorable = false;
            m_skipFallback = 0;
            break;
        case '}':
            if (m_groups.empty())
                return errExtraClose();
            m_ignorable = false;
            m_skipFallback = 0;
            // The outermost group closing ends the document.
            if (!closeGroup()) {
                // The document's own group is closed. What follows is ignored,
                // but a closing brace there means the braces do not match.
                for (; m_pos < size; ++m_pos) {
                    if (m_data[m_pos] == '}')
                        return errExtraClose();
                }
                // Headers or footers left open by a broken file are closed so the body sink
                // returns before the layout is stored.
                while (!m_outer.empty())
                    closePart();
                finishBlocks();
                storePageLayout();
                return {};
            }
            break;
        case '\\': {
            if (m_groups.empty())
                return errNotRtf();
            const QString error = controlWord();
            if (!error.isEmpty())
                return error;
            break;
        }
        // Raw line breaks are formatting only; paragraphs end with \par.
        case '\r':
        case '\n':
        case '\0': break;
        default:
            if (m_groups.empty())
                return errNotRtf();
            m_ignorable = false;
            textByte(uchar(c));
        }
    }
    // The data ended with the document's group still open.
    return errUnclosed();
}

// Pops a group; false when it was the document's own.
bool Reader::closeGroup()
{
    // The destination is read before the pop, so the checks below can tell whether that
    // destination just ended.
    const Dest closed = top().dest;
    if (m_groups.size() == 1)
        return false;
    // The header's group is the one that was on top when \header was read; closing it returns to
    // the body sink.
    if (!m_outer.empty() && m_groups.size() == m_s.depth)
        closePart();
    const bool nestProps = top().nestProps;
    m_groups.pop_back();
    // Leaving the \nesttableprops group: the nested row just defined moves to m_nestRow, and the
    // outer table's definition, saved when the group began, comes back.
    if (nestProps && !top().nestProps) {
        m_nestRow = std::exchange(m_row, m_outerRow);
        m_cell = m_outerCell;
    }
    const Dest parent = top().dest;
    // Nested groups inside a value share its destination; only the outermost end applies it, once.
    if (closed == Dest::ShapeValue && parent != Dest::ShapeValue)
        applyShapeProperty();
    if (closed == Dest::Picture && parent != Dest::Picture)
        finishPicture();
    if (closed == Dest::FontTable && m_fontInTable >= 0 && parent == Dest::FontTable) {
        // a font entry in braces ends here even without its ';'
        m_fonts[m_fontInTable].nameDone = true;
    }
    return true;
}

// Reads the name and numeric parameter after a backslash; a non-letter makes it a control symbol.
// Errors come only from truncated data or a \bin past the end.
QString Reader::controlWord()
{
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return errUnclosed();
    const char first = m_data[m_pos];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!letter) {
        ++m_pos;
        controlSymbol(first);
        return {};
    }
    const qsizetype nameStart = m_pos;
    while (m_pos < size &&
           ((m_data[m_pos] >= 'a' && m_data[m_pos] <= 'z') || (m_data[m_pos] >= 'A' && m_data[m_pos] <= 'Z')))
        ++m_pos;
    const std::string_view name(m_data.constData() + nameStart, size_t(m_pos - nameStart));
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    if (m_pos < size && m_data[m_pos] == '-') {
        negative = true;
        ++m_pos;
    }
    while (m_pos < size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
        hasParam = true;
        // cap the value, keep reading the digits
        if (value < (qint64(1) << 31))
            value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    // One space after the word is its delimiter, not text.
    if (m_pos < size && m_data[m_pos] == ' ')
        ++m_pos;
    // Example: "\fs-99999999999" gives -2^30, so later arithmetic on params stays within int.
    const int param = int(std::clamp<qint64>(negative ? -value : value, -(qint64(1) << 30), qint64(1) << 30));
    // Names over 32 letters count as unknown without a lookup.
    const Kw kw = name.size() > 32 ? Kw::Unknown : rtf::keyword(name);

    // Exactly `count` raw bytes follow. They are kept only inside a picture, and in any case m_pos
    // jumps over them so they are never read as RTF.
    if (kw == Kw::Bin) {
        // The real count, not the capped parameter: it must stay inside the file.
        const qint64 count = negative ? 0 : value;
        if (count > size - m_pos)
            return errBinary();
        if (top().dest == Dest::Picture)
            m_pict.binary.append(m_data.mid(m_pos, count));
        m_pos += count;
        if (m_skipFallback > 0)
            --m_skipFallback;
        return {};
    }
    // Only these starred destinations are understood; any other one is skipped with all its
    // groups.
    if (m_ignorable) {
        m_ignorable = false;
        if (kw != Kw::ShpInst && kw != Kw::ShpPict && kw != Kw::FldInst && kw != Kw::NestTableProps) {
            top().dest = Dest::Skip;
            return {};
        }
    }
    if (top().dest == Dest::Skip)
        return {};
    // A fallback is made of characters; a control word ends it.
    m_skipFallback = 0;
    word(kw, hasParam, param);
    return {};
}

void Reader::controlSymbol(char c)
{
    if (c == '*') {
        m_ignorable = true;
        return;
    }
    m_ignorable = false;
    if (top().dest == Dest::Skip)
        return;
    switch (c) {
    // \'hh gives one byte. With a missing or bad digit nothing is consumed beyond the quote, and
    // what follows is read as text.
    case '\'': {
        const auto digit = [this](qsizetype at) {
            if (at >= m_data.size())
                return -1;
            const char d = m_data[at];
            if (d >= '0' && d <= '9')
                return d - '0';
            if (d >= 'a' && d <= 'f')
                return d - 'a' + 10;
            if (d >= 'A' && d <= 'F')
                return d - 'A' + 10;
            return -1;
        };
        const int high = digit(m_pos);
        const int low = digit(m_pos + 1);
        if (high < 0 || low < 0)
            return; // the broken escape itself shows nothing
        m_pos += 2;
        textByte(uchar(high * 16 + low));
        return;
    }
    // Non-breaking space, soft hyphen and non-breaking hyphen.
    case '~': appendChar(QChar(0x00A0)); return;
    case '-': appendChar(QChar(0x00AD)); return;
    case '_': appendChar(QChar(0x2011)); return;
    case '{':
    case '}':
    // Escaped braces and backslash are literal text.
    case '\\': textByte(uchar(c)); return;
    // A backslash before a line break ends a paragraph, like \par, but only in text.
    case '\r':
    case '\n':
        if (top().dest == Dest::Text)
            endParagraph();
        return;
    case '\t': appendChar(QLatin1Char('\t')); return;
    default: return;
    }
}

// Inside the font table the entry being defined gives the charset; elsewhere the run's font, or
// \deff when none. Example: a font with \fcharset204 decodes 0xE0 through cp1251 even in a 1252
// document.
QChar Reader::decodeByte(uchar b) const
{
    int font = top().chr.font;
    if (top().dest == Dest::FontTable)
        font = m_fontInTable;
    if (font < 0)
        font = m_defaultFont;
    const auto it = m_fonts.constFind(font);
    const int charset = it == m_fonts.cend() ? -1 : it->charset;
    if (charset == 204 || m_codePage == 1251)
        return cp1251ToUnicode(b);
    return rtf::cp1252ToUnicode(b);
}

void Reader::textByte(uchar b)
{
    const Dest dest = top().dest;
    if ((dest == Dest::Text || dest == Dest::FontTable) && m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    switch (dest) {
    case Dest::Skip: return;
    case Dest::FontTable:
        if (m_fontInTable < 0)
            return;
        // ";" ends the font's name; later bytes up to the next \f are not added.
        if (b == ';')
            m_fonts[m_fontInTable].nameDone = true;
        else
            appendFontChar(decodeByte(b));
        return;
    case Dest::ColorTable:
        // Each ";" closes one colour. Example: "\red255;" gives (255, 0, 0), since the missing
        // components clamp from -1 to 0.
        if (b == ';') {
            const bool given = m_red >= 0 || m_green >= 0 || m_blue >= 0;
            m_colors.append(given ? QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                                           std::clamp(m_blue, 0, 255))
                                  : QColor());
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::Picture: {
        // Hex digits only; spaces and line breaks in the picture data are skipped.
        const bool hex = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
        if (hex)
            m_pict.hex.append(char(b));
        return;
    }
    case Dest::ShapeName: m_shapeProperty.append(QLatin1Char(char(b))); return;
    case Dest::ShapeValue:
        // Only short values are read (numbers); a picture of a fill is not kept.
        if (m_shapeValue.size() < 64)
            m_shapeValue.append(QLatin1Char(char(b)));
        return;
    case Dest::FieldInst:
        if (m_fieldInst.size() < 256)
            m_fieldInst.append(QLatin1Char(char(b)));
        return;
    case Dest::Text: break;
    }
    // A raw tab byte counts as a tab in the text.
    if (b == '\t') {
        appendChar(QLatin1Char('\t'));
        return;
    }
    // ASCII stays as it is; only bytes of 0x80 and above depend on the charset.
    appendChar(b < 0x80 ? QLatin1Char(char(b)) : decodeByte(b));
}

void Reader::appendFontChar(QChar c)
{
    FontInfo &font = m_fonts[m_fontInTable];
    if (!font.nameDone)
        font.name.append(c);
}

void Reader::appendChar(QChar c)
{
    const Dest dest = top().dest;
    if (dest == Dest::FontTable) {
        if (m_fontInTable >= 0)
            appendFontChar(c);
        return;
    }
    if (dest != Dest::Text)
        return;
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    if (top().chr.hidden)
        return;
    // Moves into the right table cell or a new block before the text is kept.
    ensureParagraph();
    if (!m_s.pending.isEmpty() && !(m_s.pendingState == top().chr))
        flushText();
    if (m_s.pending.isEmpty())
        m_s.pendingState = top().chr;
    m_s.pending.append(c);
}

// Inserts the whole run in one format; called before anything that moves the cursor or changes
// structure.
void Reader::flushText()
{
    if (m_s.pending.isEmpty())
        return;
    m_s.cursor.insertText(m_s.pending, charFormat(m_s.pendingState));
    m_s.pending.clear();
}

// Index 0, negative or out-of-range indexes give an invalid colour, and callers then leave the
// default.
QColor Reader::color(int index) const
{
    return index > 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
}

QTextCharFormat Reader::charFormat(const CharState &s) const
{
    QTextCharFormat f;
    const auto font = m_fonts.constFind(s.font < 0 ? m_defaultFont : s.font);
    if (font != m_fonts.cend() && !font->name.trimmed().isEmpty()) {
        f.setFontFamilies(printFamilies(font->name.trimmed()));
        // A fixed-pitch font (\fprq1) forces the typewriter hint; otherwise the family's
        // \froman-style hint is used.
        if (font->pitch == 1) {
            f.setFontFixedPitch(true);
            f.setFontStyleHint(QFont::TypeWriter);
        } else if (font->hint != QFont::AnyStyle) {
            f.setFontStyleHint(font->hint);
        }
    }
    // Half-points clamped to 2..3276, so 1 to 1638 pt; the default 24 gives 12 pt.
    f.setFontPointSize(std::clamp(s.halfPoints, 2, 3276) / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    if (const QColor c = color(s.foreground); c.isValid())
        f.setForeground(c);
    if (const QColor c = color(s.background); c.isValid())
        f.setBackground(c);
    if (s.vertical != 0)
        f.setVerticalAlignment(s.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                              : QTextCharFormat::AlignSubScript);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState &p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    f.setLeftMargin(px(p.left));
    f.setRightMargin(px(p.right));
    f.setTextIndent(px(p.firstLine));
    f.setTopMargin(px(p.before));
    f.setBottomMargin(px(p.after));
    // \sl with \slmult is a multiple of 240 twips: \sl360\slmult1 gives 150 %. Without it a
    // positive value is a minimum height and a negative one an exact height.
    if (p.lineSpacing != 0) {
        if (p.lineMultiple)
            f.setLineHeight(std::abs(p.lineSpacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(px(p.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(px(-p.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    // Every tab stop is a left tab.
    if (!p.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const int t : p.tabs)
            tabs.append(QTextOption::Tab(px(t), QTextOption::LeftTab));
        f.setTabPositions(tabs);
    }
    return f;
}

// Zero spacing and collapsed borders, one line around the table when bordered, and fixed column
// widths from the cell edges.
QTextTableFormat Reader::tableFormat(const RowDef &row, bool bordered, bool nested) const
{
    QTextTableFormat f;
    f.setCellSpacing(0);
    // Without \trgaph or \trpaddl the padding is 108 twips.
    f.setCellPadding(px(row.padding >= 0 ? row.padding : 108));
    f.setAlignment(row.align);
    // \trleft places the first cell's text; its border is the padding further
    // out. A nested table's border starts where its cell's text does.
    const int edge = nested ? row.left : row.left - std::max(row.gap, 0);
    if (row.align == Qt::AlignLeft && edge != 0)
        f.setLeftMargin(px(std::clamp(edge, -1440, 31680)));
    f.setBorderCollapse(true);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    const QColor border = color(row.borderColor);
    f.setBorderBrush(border.isValid() ? border : QColor(Qt::black));
    f.setBorder(bordered ? 1 : 0);
    QList<QTextLength> widths;
    int left = row.left;
    for (const CellDef &cell : row.cells) {
        if (widths.size() == kMaxColumns)
            break;
        // Each width is the edge minus the furthest edge so far, at least 15 twips. Example:
        // \trleft0, \cellx2000, \cellx5000 give 133.3 and 200 px; an edge at or behind the
        // previous one gives 1 px.
        widths.append(QTextLength(QTextLength::FixedLength, px(std::max(cell.right - left, 15))));
        left = std::max(left, cell.right);
    }
    f.setColumnWidthConstraints(widths);
    return f;
}

namespace {

// A row counts as bordered when the row or any of its cells has a border style.
bool rowBordered(const RowDef &row)
{
    return row.bordered ||
           std::any_of(row.cells.cbegin(), row.cells.cend(), [](const CellDef &c) { return c.bordered; });
}

} // namespace

// Brings the insertion point to a paragraph at that table depth (the
// paragraph's own when -1): out of deeper tables, on to the next cell or row
// of the innermost one, into new tables inside its cell.
void Reader::ensureParagraph(int depth)
{
    // Depths beyond kMaxTableDepth stay in the deepest table allowed.
    if (depth < 0)
        depth = top().para.tableDepth();
    depth = std::min(depth, kMaxTableDepth);
    // Leaving must come first: advancing or entering would otherwise act on a table the paragraph
    // is not in.
    while (int(m_s.tables.size()) > depth)
        leaveTable();
    if (!m_s.tables.empty())
        advanceTable();
    while (int(m_s.tables.size()) < depth)
        enterTable();
    // The paragraph end that was held back now becomes a new block, in the cell or body just
    // reached.
    if (m_s.needBlock) {
        flushText();
        m_s.cursor.insertBlock();
        m_s.needBlock = false;
        m_s.shapeAlign.reset();
    }
}

// A new table at the insertion point. The body's table takes the row defined
// before it; a nested table's rows are defined after their cells, so it
// starts with one column and gets its widths at the end of its first row.
void Reader::enterTable()
{
    flushText();
    // The paragraph before stays as it is: inserting the table starts a block of its own.
    m_s.needBlock = false;
    // Empty definition for nested tables, whose rows are defined only after their cells.
    static const RowDef none;
    const RowDef &row = m_s.tables.empty() ? m_row : none;
    TableLevel t;
    t.bordered = rowBordered(row);
    t.widthsGiven = !row.cells.isEmpty();
    // A table always has at least one column, even when no \cellx came before its text.
    const int columns = std::clamp(int(row.cells.size()), 1, kMaxColumns);
    t.table = m_s.cursor.insertTable(1, columns, tableFormat(row, t.bordered, !m_s.tables.empty()));
    for (const CellDef &c : row.cells)
        t.gridRights.append(c.right);
    m_s.tables.push_back(t);
    placeRowCells(row);
    // Text goes to the first cell of the new table.
    m_s.cursor = t.table->cellAt(0, 0).firstCursorPosition();
}

// The innermost table after a cell or row ended: the next cell, or a new row.
void Reader::advanceTable()
{
    TableLevel &t = m_s.tables.back();
    if (t.rowEnded) {
        flushText();
        t.table->appendRows(1);
        t.row = t.table->rows() - 1;
        t.col = 0;
        t.rowEnded = t.cellEnded = false;
        // A nested row is defined after its cells; its cells come one by one.
        const RowDef none;
        // Nested tables get the empty definition: their columns grow one cell at a time below.
        const RowDef &row = m_s.tables.size() == 1 ? m_row : none;
        const int wanted = std::min(int(row.cells.size()), kMaxColumns);
        if (wanted > t.table->columns())
            t.table->appendColumns(wanted - t.table->columns());
        // A later row that has borders turns them on for the whole table.
        if (!t.bordered && rowBordered(row)) {
            t.bordered = true;
            QTextTableFormat f = t.table->format();
            f.setBorder(1);
            t.table->setFormat(f);
        }
        placeRowCells(row);
        m_s.cursor = t.table->cellAt(t.row, 0).firstCursorPosition();
        m_s.needBlock = false;
    } else if (t.cellEnded) {
        flushText();
        t.cellEnded = false;
        ++t.cellIndex;
        // cellStart gives the grid column of each cell of a row with fewer cells; beyond it the
        // next column is taken.
        if (t.cellIndex < t.cellStart.size()) {
            t.col = t.cellStart[t.cellIndex];
        } else {
            if (t.col + 1 >= t.table->columns() && t.table->columns() < kMaxColumns)
                t.table->appendColumns(1);
            // Beyond the last column the text joins the last cell rather than being lost.
            t.col = std::min(t.col + 1, t.table->columns() - 1);
        }
        m_s.cursor = t.table->cellAt(t.row, t.col).lastCursorPosition();
        // A cell reached again, such as the last one taking extra cells' text, starts a new
        // paragraph after the text already there.
        m_s.needBlock = m_s.cursor.block().length() > 1;
    }
}

// A row with fewer, wider cells than the table's first row: each cell spans
// the columns its edges enclose.
void Reader::placeRowCells(const RowDef &row)
{
    TableLevel &t = m_s.tables.back();
    t.cellIndex = 0;
    t.cellStart.clear();
    const int columns = t.table->columns();
    const qsizetype cells = row.cells.size();
    // When the row has as many cells as the table has columns, or the grid is not known, cell i
    // goes to column i, and extra cells to the last column.
    if (cells >= columns || t.gridRights.size() != columns) {
        for (int i = 0; i < cells; ++i)
            t.cellStart.append(std::min(i, columns - 1));
        return;
    }
    // The grid edge closest to a cell's right edge.
    const auto nearest = [&t](int edge) {
        int best = 0;
        for (int c = 1; c < t.gridRights.size(); ++c) {
            if (std::abs(t.gridRights[c] - edge) < std::abs(t.gridRights[best] - edge))
                best = c;
        }
        return best;
    };
    // Example: grid edges 2000, 4000, 6000 and a row with \cellx4100 and \cellx6000. Cell 0 ends
    // at the edge nearest 4100, column 1, so columns 0 and 1 merge; cell 1 is last and takes
    // column 2. cellStart is then [0, 2].
    int next = 0;
    for (qsizetype i = 0; i < cells; ++i) {
        const int start = std::min(next, columns - 1);
        // The last cell always reaches the last column, so no column is left without a cell.
        const int end =
            i + 1 == cells ? columns - 1 : std::clamp(nearest(row.cells[i].right), start, columns - 1);
        t.cellStart.append(start);
        if (end > start)
            t.table->mergeCells(t.row, start, 1, end - start + 1);
        next = end + 1;
    }
}

// A cell's preferred width in twips: given in twips, or in fiftieths of a
// percent of the row's preferred width (else of the text width); 0 when none.
int Reader::preferredWidth(const CellDef &cell) const
{
    // Unit 3 is twips; unit 2 is fiftieths of a percent; anything else gives 0.
    if (cell.widthUnit == 3)
        return cell.width;
    if (cell.widthUnit != 2)
        return 0;
    // Example with no row width: paper 12240 less margins of 1800 each gives 8640, and a width of
    // 2500 (half) gives 4320 twips. Widths above 5000 count as 100 %.
    const int row = m_row.widthUnit == 3 && m_row.width > 0 ? m_row.width
                                                             : std::max(m_paperW - m_margL - m_margR, 1);
    return int(qint64(row) * std::min(cell.width, 5000) / 5000);
}

int Reader::gridColumn(int cell) const
{
    const TableLevel &t = m_s.tables.back();
    // Cells beyond cellStart use their own index.
    return cell < t.cellStart.size() ? t.cellStart[cell] : cell;
}

// The cells of the row just ended: their padding, shading, vertical alignment
// and own borders.
void Reader::formatRowCells(const RowDef &row)
{
    const TableLevel &t = m_s.tables.back();
    QTextTable *table = t.table;
    const int columns = std::min(int(row.cells.size()), table->columns());
    const double side = px(row.padding >= 0 ? row.padding : 108);
    const double right = row.padRight >= 0 ? px(row.padRight) : side;
    for (int i = 0; i < columns; ++i) {
        QTextTableCell cell = table->cellAt(t.row, gridColumn(i));
        // A position covered by a merge returns the spanning cell, whose row or column differs;
        // that cell is left as it is.
        if (!cell.isValid() || cell.row() != t.row || cell.column() != gridColumn(i))
            continue;
        const CellDef &def = row.cells[i];
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        f.setLeftPadding(side);
        f.setRightPadding(right);
        f.setTopPadding(px(row.padTop));
        f.setBottomPadding(px(row.padBottom));
        if (const QColor c = color(def.shading); c.isValid())
            f.setBackground(c);
        f.setVerticalAlignment(def.valign);
        // The row height is kept as cell properties in pixels, with the exact flag when \trrh was
        // negative.
        if (row.height != 0) {
            f.setProperty(kRowHeightProperty, px(std::abs(row.height)));
            if (row.height < 0)
                f.setProperty(kRowHeightExactProperty, true);
        }
        const bool own =
            std::any_of(def.borders.cbegin(), def.borders.cend(), [](const Border &b) { return b.on; });
        // Once any side has a style, all four sides are set: sides without one get no width and no
        // style, and sides with one are at least half a pixel wide.
        if (own) {
            const auto set = [&](int sideIndex, auto width, auto brush, auto style) {
                const Border &b = def.borders[size_t(sideIndex)];
                const QColor c = color(b.color);
                (f.*width)(b.on ? std::max(px(b.width), 0.5) : 0.0);
                (f.*brush)(QBrush(c.isValid() ? c : QColor(Qt::black)));
                (f.*style)(b.on ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
            };
            set(0, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderBrush,
                &QTextTableCellFormat::setTopBorderStyle);
            set(1, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderBrush,
                &QTextTableCellFormat::setLeftBorderStyle);
            set(2, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderBrush,
                &QTextTableCellFormat::setBottomBorderStyle);
            set(3, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderBrush,
                &QTextTableCellFormat::setRightBorderStyle);
        }
        cell.setFormat(f);
    }
}

// Merges the row just ended as its cell definitions ask.
void Reader::mergeCells(const RowDef &row)
{
    TableLevel &t = m_s.tables.back();
    const int columns = std::min(int(row.cells.size()), t.table->columns());
    int from = -1;
    for (int i = 0; i <= columns; ++i) {
        const Merge across = i < columns ? row.cells[i].across : Merge::None;
        if (across == Merge::Next && from >= 0)
            continue;
        if (from >= 0 && i - from > 1)
            t.table->mergeCells(t.row, from, 1, i - from);
        from = across == Merge::First ? i : -1;
    }
    t.mergeDownFrom.resize(t.table->columns(), -1);
    // A vertical First records its row. A later Next merges from that row down to this one,
    // keeping the start cell's column span. Any other value ends the run.
    for (int i = 0; i < columns; ++i) {
        const Merge down = row.cells[i].down;
        if (down == Merge::First) {
            t.mergeDownFrom[i] = t.row;
        } else if (down == Merge::Next && t.mergeDownFrom[i] >= 0) {
            const int start = t.mergeDownFrom[i];
            t.table->mergeCells(start, i, t.row - start + 1, t.table->cellAt(start, i).columnSpan());
        } else {
            t.mergeDownFrom[i] = -1;
        }
    }
}

// \cell (depth 1) or \nestcell (deeper).
void Reader::endCell(int depth)
{
    ensureParagraph(depth);
    flushText();
    setBlockFormat(blockFormat(top().para));
    m_s.tables.back().cellEnded = true;
    // The cell's end is not a paragraph end; advanceTable moves to the next cell when text comes.
    m_s.needBlock = false;
}

// The innermost table's row ends; a table whose widths were not known yet
// takes them from this row.
void Reader::endRow(const RowDef &row)
{
    flushText();
    TableLevel &t = m_s.tables.back();
    if (!t.widthsGiven && !row.cells.isEmpty()) {
        t.widthsGiven = true;
        const int wanted = std::min(int(row.cells.size()), kMaxColumns);
        if (wanted > t.table->columns())
            t.table->appendColumns(wanted - t.table->columns());
        t.bordered = t.bordered || rowBordered(row);
        t.table->setFormat(tableFormat(row, t.bordered, m_s.tables.size() > 1));
        t.gridRights.clear();
        for (const CellDef &c : row.cells)
            t.gridRights.append(c.right);
    }
    formatRowCells(row);
    mergeCells(row);
    // The next text opens a new row through advanceTable.
    t.rowEnded = true;
    t.cellEnded = false;
}

// Moves the cursor to the block right after the table's frame.
void Reader::leaveTable()
{
    flushText();
    m_s.cursor.setPosition(m_s.tables.back().table->lastPosition() + 1);
    m_s.tables.pop_back();
    m_s.needBlock = false;
}

// Ends the current paragraph: format set now, and the new block inserted only when more text
// comes.
void Reader::endParagraph(bool pageBreak)
{
    ensureParagraph();
    flushText();
    QTextBlockFormat f = blockFormat(top().para);
    if (pageBreak)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    setBlockFormat(f);
    // An empty paragraph takes the current character format, so its height follows the font size
    // of the file.
    if (m_s.cursor.block().length() <= 1)
        m_s.cursor.setBlockCharFormat(charFormat(top().chr));
    m_s.needBlock = true;
}

// Every block format goes through here, so pending shape alignment and anchors land on the block
// just finished.
void Reader::setBlockFormat(QTextBlockFormat f)
{
    // A floating picture alone in its paragraph keeps its side of the page,
    // as far as an inline picture can.
    if (m_s.shapeAlign) {
        const QString text = m_s.cursor.block().text();
        if (std::all_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c == QChar::ObjectReplacementCharacter; }))
            f.setAlignment(*m_s.shapeAlign);
        m_s.shapeAlign.reset();
    }
    if (!m_s.blockAnchors.isEmpty()) {
        // The indexes into the sink's floats of pictures anchored here.
        f.setProperty(kFloatAnchorProperty, m_s.blockAnchors);
        m_s.blockAnchors.clear();
    }
    m_s.cursor.setBlockFormat(f);
}

// Decodes the picture collected since \pict and places it. Only PNG and JPEG are shown; other
// formats, empty data and undecodable data are dropped.
void Reader::finishPicture()
{
    const Picture p = std::exchange(m_pict, Picture{});
    if (!p.format)
        return;
    QByteArray bytes = p.binary;
    if (bytes.isEmpty()) {
        QByteArray hex = p.hex;
        // An odd count of hex digits loses its last half-byte.
        if (hex.size() % 2)
            hex.chop(1);
        bytes = QByteArray::fromHex(hex);
    }
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes, p.format) || image.isNull())
        return;
    // The shown size: the goal size, else the shape's box, else the pixels at
    // 96 dpi; a missing side keeps the picture's proportions.
    const ShapeDef &shape = m_shape;
    double w = p.goalW > 0 ? px(p.goalW) : 0;
    double h = p.goalH > 0 ? px(p.goalH) : 0;
    const bool boxed = p.inShape && shape.right > shape.left && shape.bottom > shape.top;
    if (boxed) {
        if (w <= 0)
            w = px(shape.right - shape.left);
        if (h <= 0)
            h = px(shape.bottom - shape.top);
    }
    if (w <= 0 && h <= 0) {
        w = image.width();
        h = image.height();
    } else if (w <= 0) {
        // A single missing side keeps the picture's proportions. Example: \picwgoal2880 gives 192
        // px, and a 400×200 image then gets 96 px high.
        w = h * image.width() / image.height();
    } else if (h <= 0) {
        h = w * image.height() / image.width();
    }
    // Scales clamp to 1–1000 % and sizes to 1–10000 px.
    w = std::clamp(w * std::clamp(p.scaleX, 1, 1000) / 100.0, 1.0, 10000.0);
    h = std::clamp(h * std::clamp(p.scaleY, 1, 1000) / 100.0, 1.0, 10000.0);

    // Names are numbered per read, so every picture of the document has its own resource.
    const QString name = QStringLiteral("rtfimage:%1").arg(++m_imageCount);
    QTextDocument *target = m_s.cursor.document();
    target->addResource(QTextDocument::ImageResource, QUrl(name), image);
    ensureParagraph();
    flushText();
    // A shape in front of or behind the text is placed where the file puts it
    // and moves no text; the page painting draws it.
    if (boxed && (shape.wrap == 3 || shape.belowText)) {
        FloatingPicture f;
        f.image = name;
        f.box = QRectF(shape.left / 20.0, shape.top / 20.0, (shape.right - shape.left) / 20.0,
                       (shape.bottom - shape.top) / 20.0);
        f.horizontal = shape.horizontal;
        f.vertical = shape.vertical;
        m_s.blockAnchors.append(int(m_s.floats.size()));
        m_s.floats.append(f);
        return;
    }
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    // The centre of the shape as a fraction of the text width. Example: a shape from 0 to 2880 on
    // an 8640 text width gives 1440 / 8640 = 0.17.
    const int textWidth = std::max(m_paperW - m_margL - m_margR, 1);
    const double centre = (shape.left + shape.right) / 2.0 / textWidth;
    // Wraps 2, 4 and 5 let text run around the picture: right of the centre it floats right, else
    // left.
    if (p.inShape && (shape.wrap == 2 || shape.wrap == 4 || shape.wrap == 5)) {
        // Text around the picture: it floats to its side of the column.
        m_s.cursor.insertImage(f, centre > 0.5 ? QTextFrameFormat::FloatRight : QTextFrameFormat::FloatLeft);
        return;
    }
    m_s.cursor.insertImage(f);
    // A shape's inline picture remembers its third of the column: left of one third, right of two
    // thirds, else centred.
    if (p.inShape) {
        m_s.shapeAlign = centre < 1 / 3.0   ? Qt::AlignLeft
                         : centre > 2 / 3.0 ? Qt::AlignRight
                                            : Qt::AlignHCenter;
    }
}

// Only integer values are applied. posrelh 1 means the page, else the margin; posrelv 0 means the
// margin, 1 the page, else the anchor paragraph.
void Reader::applyShapeProperty()
{
    const QString name = m_shapeProperty.trimmed();
    bool ok = false;
    const int value = m_shapeValue.trimmed().toInt(&ok);
    if (!ok)
        return;
    using From = FloatingPicture::From;
    if (name == QLatin1String("posrelh"))
        m_shape.horizontal = value == 1 ? From::Page : From::Margin;
    else if (name == QLatin1String("posrelv"))
        m_shape.vertical = value == 0 ? From::Margin : value == 1 ? From::Page : From::Anchor;
    else if (name == QLatin1String("fBehindDocument") && value)
        m_shape.belowText = true;
}

// The body sink is saved, and text goes to a freshly cleared page-part document until the group
// now on top closes.
void Reader::openPart(PagePart part)
{
    flushText();
    m_outer.push_back(std::exchange(m_s, Sink{}));
    QTextDocument *d = createPagePart(*m_doc, part);
    d->clear();
    m_s.cursor = QTextCursor(d);
    m_s.depth = m_groups.size();
}

// The part's floating pictures go to its own document before the body sink returns.
void Reader::closePart()
{
    finishBlocks();
    QTextDocument *d = m_s.cursor.document();
    setFloatingPictures(*d, m_s.floats);
    m_s = std::move(m_outer.back());
    m_outer.pop_back();
}

// The end of the body or of a header: the last paragraph keeps its format.
void Reader::finishBlocks()
{
    flushText();
    if (!m_s.needBlock && m_s.tables.empty())
        setBlockFormat(blockFormat(top().para));
}

// Width and height are swapped so that w ≤ h; wider paper or \landscape means landscape. Example:
// \paperw16838\paperh11906 gives landscape with w = 11906, h = 16838.
void Reader::storePageLayout()
{
    PageSetup setup;
    int w = m_paperW, h = m_paperH;
    const bool landscape = m_landscape || w > h;
    if (w > h)
        std::swap(w, h);
    // The paper is stored only when the file gave page values and they are within range; otherwise
    // the layout has no paper and rtfPageLayout returns nothing.
    const bool paperOk = m_pageGiven && w >= 1440 && h <= 31680 * 2;
    if (paperOk)
        setup.paper = QPageSize(QSizeF(w / 20.0, h / 20.0), QPageSize::Point);
    setup.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    QMarginsF margins(std::max(m_margL, 0) / 20.0, std::max(m_margT, 0) / 20.0, std::max(m_margR, 0) / 20.0,
                      std::max(m_margB, 0) / 20.0);
    if (paperOk) {
        const double pageW = (landscape ? h : w) / 20.0;
        const double pageH = (landscape ? w : h) / 20.0;
        // Margins that leave no room on the page fall back to the default PageSetup margins.
        if (margins.left() + margins.right() >= pageW || margins.top() + margins.bottom() >= pageH)
            margins = PageSetup{}.margins;
    }
    setup.margins = margins;
    setup.headerY = std::clamp(m_headerY, 0, 31680) / 20.0;
    setup.footerY = std::clamp(m_footerY, 0, 31680) / 20.0;
    setup.titlePage = m_titlePage;
    setup.facing = m_facing;
    setPageSetup(*m_doc, setup);
    setFloatingPictures(*m_doc, m_s.floats);
}

// The group's destination is checked first: font table, colour table, field instruction, shape
// value and picture each take only their own words. Everything else reaches the main switch.
void Reader::word(Kw kw, bool hasParam, int param)
{
    Group &g = top();
    CharState &c = g.chr;
    ParaState &p = g.para;
    // "\b" and "\b1" switch on, "\b0" off.
    const bool on = !hasParam || param != 0;

    if (g.dest == Dest::FontTable) {
        switch (kw) {
        case Kw::F:
            m_fontInTable = param;
            // Each \f starts a fresh entry, replacing an earlier one with the same number.
            m_fonts[param] = FontInfo{};
            return;
        case Kw::Fcharset:
            if (m_fontInTable >= 0)
                m_fonts[m_fontInTable].charset = param;
            return;
        case Kw::Fprq:
            if (m_fontInTable >= 0)
                m_fonts[m_fontInTable].pitch = param;
            return;
        case Kw::Froman:
        case Kw::Fswiss:
        case Kw::Fmodern:
        case Kw::Fscript:
        case Kw::Fdecor:
            if (m_fontInTable >= 0) {
                static const QHash<int, QFont::StyleHint> hints = {{int(Kw::Froman), QFont::Serif},
                                                                   {int(Kw::Fswiss), QFont::SansSerif},
                                                                   {int(Kw::Fmodern), QFont::TypeWriter},
                                                                   {int(Kw::Fscript), QFont::Cursive},
                                                                   {int(Kw::Fdecor), QFont::Decorative}};
                m_fonts[m_fontInTable].hint = hints.value(int(kw));
            }
            return;
        case Kw::U:
        case Kw::Uc:
        case Kw::SkipDest: break;
        default: return;
        }
    }
    if (g.dest == Dest::ColorTable) {
        switch (kw) {
        case Kw::Red: m_red = param; return;
        case Kw::Green: m_green = param; return;
        case Kw::Blue: m_blue = param; return;
        default: return;
        }
    }
    if (g.dest == Dest::FieldInst || g.dest == Dest::ShapeValue)
        return;
    if (g.dest == Dest::Picture) {
        switch (kw) {
        case Kw::PngBlip: m_pict.format = "PNG"; return;
        case Kw::JpegBlip: m_pict.format = "JPG"; return;
        // Other picture kinds clear the format, so finishPicture drops them.
        case Kw::OtherBlip: m_pict.format = nullptr; return;
        case Kw::PicWGoal: m_pict.goalW = param; return;
        case Kw::PicHGoal: m_pict.goalH = param; return;
        case Kw::PicScaleX: m_pict.scaleX = param; return;
        case Kw::PicScaleY: m_pict.scaleY = param; return;
        default: return;
        }
    }

    switch (kw) {
    case Kw::Unknown: return;
    case Kw::SkipDest: g.dest = Dest::Skip; return;
    case Kw::FontTable:
        g.dest = Dest::FontTable;
        m_fontInTable = -1;
        return;
    case Kw::ColorTable:
        g.dest = Dest::ColorTable;
        // The table's first ";" adds the automatic colour again at index 0.
        m_colors.clear();
        return;
    case Kw::Pict:
        // Text before the picture is inserted first; the picture itself is placed when its group
        // closes.
        flushText();
        m_pict = Picture{};
        m_pict.inShape = g.inShape;
        g.dest = Dest::Picture;
        return;
    case Kw::Shp:
        g.inShape = true;
        m_shape = ShapeDef{};
        return;
    case Kw::ShpInst:
    case Kw::ShpPict: return;
    case Kw::Sp: m_shapeProperty.clear(); return;
    case Kw::Sn:
        m_shapeProperty.clear();
        g.dest = Dest::ShapeName;
        return;
    case Kw::Sv:
        // Only the shape's own picture is shown; fills, lines and the like are not.
        m_shapeValue.clear();
        // The value of the property named "pib" is read as text, so the \pict inside it is shown;
        // other values are collected as numbers.
        g.dest = m_shapeProperty.trimmed() == QStringLiteral("pib") ? Dest::Text : Dest::ShapeValue;
        return;
    case Kw::ShpLeft: m_shape.left = param; return;
    case Kw::ShpTop: m_shape.top = param; return;
    case Kw::ShpRight: m_shape.right = param; return;
    case Kw::ShpBottom: m_shape.bottom = param; return;
    case Kw::ShpWr: m_shape.wrap = param; return;
    case Kw::ShpBelowText: m_shape.belowText = on; return;
    case Kw::ShpBxPage: m_shape.horizontal = FloatingPicture::From::Page; return;
    case Kw::ShpBxMargin: m_shape.horizontal = FloatingPicture::From::Margin; return;
    case Kw::ShpByPage: m_shape.vertical = FloatingPicture::From::Page; return;
    case Kw::ShpByMargin: m_shape.vertical = FloatingPicture::From::Margin; return;
    case Kw::ShpByPara: m_shape.vertical = FloatingPicture::From::Anchor; return;

    case Kw::Header: openPart(PagePart::Header); return;
    case Kw::HeaderL: openPart(PagePart::HeaderLeft); return;
    case Kw::HeaderR: openPart(PagePart::HeaderRight); return;
    case Kw::HeaderF: openPart(PagePart::HeaderFirst); return;
    case Kw::Footer: openPart(PagePart::Footer); return;
    case Kw::FooterL: openPart(PagePart::FooterLeft); return;
    case Kw::FooterR: openPart(PagePart::FooterRight); return;
    case Kw::FooterF: openPart(PagePart::FooterFirst); return;
    case Kw::TitlePg: m_titlePage = on; return;
    case Kw::FacingP: m_facing = on; return;
    case Kw::HeaderY: m_headerY = param; return;
    case Kw::FooterY: m_footerY = param; return;
    case Kw::Field: m_fieldInst.clear(); return;
    case Kw::FldInst:
        m_fieldInst.clear();
        g.dest = Dest::FieldInst;
        return;
    // In a header or footer, PAGE becomes the page-number mark and NUMPAGES or SECTIONPAGES the
    // page-count mark, and the stored result is skipped. In the body the stored result is always
    // shown.
    case Kw::FldRslt: {
        // Page numbers are known when the page is printed; every other field
        // shows the result the word processor stored.
        const QString name = m_fieldInst.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (!m_outer.empty() && (name == QLatin1String("PAGE") || name == QLatin1String("NUMPAGES") ||
                                 name == QLatin1String("SECTIONPAGES"))) {
            appendChar(QChar(name == QLatin1String("PAGE") ? kPageNumberMark : kPageCountMark));
            g.dest = Dest::Skip;
        }
        m_fieldInst.clear();
        return;
    }

    case Kw::Ansicpg: m_codePage = param; return;
    case Kw::Deff: m_defaultFont = param; return;
    // Zero or negative values are ignored; values are capped at 31680 twips.
    case Kw::Deftab:
        if (param > 0) {
            m_defaultTab = std::min(param, 31680);
            QTextOption option = m_doc->defaultTextOption();
            option.setTabStopDistance(px(m_defaultTab));
            m_doc->setDefaultTextOption(option);
        }
        return;
    // The comma operator: both the value and m_pageGiven are set.
    case Kw::PaperW: m_paperW = param, m_pageGiven = true; return;
    case Kw::PaperH: m_paperH = param, m_pageGiven = true; return;
    case Kw::MargL: m_margL = param, m_pageGiven = true; return;
    case Kw::MargR: m_margR = param, m_pageGiven = true; return;
    case Kw::MargT: m_margT = param, m_pageGiven = true; return;
    case Kw::MargB: m_margB = param, m_pageGiven = true; return;
    case Kw::Landscape: m_landscape = true; return;
    case Kw::U: {
        // Code points above 32767 come as negative values: -4064 gives 61472. Values outside
        // 1..0xFFFF add nothing, but their fallback is still skipped.
        const int code = param < 0 ? param + 65536 : param;
        if (code > 0 && code <= 0xFFFF)
            appendChar(QChar(char16_t(code)));
        m_skipFallback = g.uc;
        return;
    }
    case Kw::Uc: g.uc = std::clamp(param, 0, 16); return;

    case Kw::Plain: c = CharState{}; return;
    case Kw::F: c.font = param; return;
    // \fs without a parameter, or with 0, returns to 12 pt.
    case Kw::Fs: c.halfPoints = hasParam && param > 0 ? param : 24; return;
    case Kw::B: c.bold = on; return;
    case Kw::I: c.italic = on; return;
    case Kw::Ul: c.underline = on; return;
    case Kw::UlNone: c.underline = false; return;
    case Kw::Strike: c.strike = on; return;
    case Kw::Cf: c.foreground = param; return;
    case Kw::Cb:
    // A highlight takes its colour from the colour table, as \cb does.
    case Kw::Highlight: c.background = param; return;
    case Kw::V: c.hidden = on; return;
    case Kw::Super: c.vertical = 1; return;
    case Kw::Sub: c.vertical = -1; return;
    case Kw::NoSuperSub: c.vertical = 0; return;

    case Kw::Pard: p = ParaState{}; return;
    case Kw::Ql: p.align = Qt::AlignLeft; return;
    case Kw::Qc: p.align = Qt::AlignHCenter; return;
    case Kw::Qr: p.align = Qt::AlignRight; return;
    case Kw::Qj: p.align = Qt::AlignJustify; return;
    case Kw::Li: p.left = std::clamp(param, -31680, 31680); return;
    case Kw::Ri: p.right = std::clamp(param, -31680, 31680); return;
    case Kw::Fi: p.firstLine = std::clamp(param, -31680, 31680); return;
    case Kw::Sb: p.before = std::clamp(param, 0, 31680); return;
    case Kw::Sa: p.after = std::clamp(param, 0, 31680); return;
    case Kw::Sl: p.lineSpacing = std::clamp(param, -31680, 31680); return;
    case Kw::SlMult: p.lineMultiple = on; return;
    case Kw::Tx:
        if (p.tabs.size() < 64)
            p.tabs.append(std::clamp(param, 0, 31680));
        return;
    case Kw::InTbl: p.inTable = true; return;
    case Kw::Par: endParagraph(); return;
    case Kw::Page: endParagraph(true); return;
    case Kw::Line: appendChar(QChar::LineSeparator); return;
    case Kw::Tab: appendChar(QLatin1Char('\t')); return;

    // A new row definition; the table already shown keeps its own format.
    case Kw::Trowd:
        m_row = RowDef{};
        m_cell = CellDef{};
        m_borderTarget = BorderTarget::None;
        m_borderSide = -1;
        return;
    // A cell beyond the 63rd is dropped, yet the cell being defined still resets.
    case Kw::Cellx:
        if (m_row.cells.size() < kMaxColumns) {
            CellDef cell = m_cell;
            cell.right = param;
            // A writer that leaves the edge out (or behind the previous one)
            // still gives the cell's preferred width.
            const int previous = m_row.cells.isEmpty() ? m_row.left : m_row.cells.last().right;
            // Example: previous edge 3000 and \cellx0 with \clwWidth1500 and \clftsWidth3 give an
            // edge at 4500.
            if (cell.right <= previous) {
                if (const int width = preferredWidth(cell); width > 0)
                    cell.right = previous + width;
            }
            m_row.cells.append(cell);
        }
        m_cell = CellDef{};
        m_borderTarget = BorderTarget::None;
        m_borderSide = -1;
        return;
    case Kw::Trql: m_row.align = Qt::AlignLeft; return;
    case Kw::Trqc: m_row.align = Qt::AlignHCenter; return;
    case Kw::Trqr: m_row.align = Qt::AlignRight; return;
    case Kw::Trleft: m_row.left = param; return;
    // \trgaph sets the padding only when \trpaddl has not set it already.
    case Kw::Trgaph:
        m_row.gap = std::clamp(param, 0, 1440);
        if (m_row.padding < 0)
            m_row.padding = std::clamp(param, 0, 1440);
        return;
    // A cell's \clpadl is its top padding and \clpadt its left one: so Word
    // writes and reads them, and so the word processors that follow it.
    case Kw::Trpaddl:
    case Kw::Clpadt: m_row.padding = std::clamp(param, 0, 1440); return;
    case Kw::Trpaddr:
    case Kw::Clpadr: m_row.padRight = std::clamp(param, 0, 1440); return;
    case Kw::Trpaddt:
    case Kw::Clpadl: m_row.padTop = std::clamp(param, 0, 1440); return;
    case Kw::Trpaddb:
    case Kw::Clpadb: m_row.padBottom = std::clamp(param, 0, 1440); return;
    case Kw::Trrh: m_row.height = std::clamp(param, -31680, 31680); return;
    case Kw::Trwwidth: m_row.width = std::clamp(param, 0, 31680); return;
    case Kw::Trftswidth: m_row.widthUnit = param; return;
    case Kw::Clwwidth: m_cell.width = std::clamp(param, 0, 31680); return;
    case Kw::Clftswidth: m_cell.widthUnit = param; return;
    case Kw::Clcbpat: m_cell.shading = param; return;
    case Kw::ClVertTop: m_cell.valign = QTextCharFormat::AlignTop; return;
    case Kw::ClVertCenter: m_cell.valign = QTextCharFormat::AlignMiddle; return;
    case Kw::ClVertBottom: m_cell.valign = QTextCharFormat::AlignBottom; return;
    case Kw::CellBorderTop:
    case Kw::CellBorderLeft:
    case Kw::CellBorderBottom:
    case Kw::CellBorderRight:
        m_borderTarget = BorderTarget::Cell;
        // The side comes from the order of the four keywords in Kw: 0 top, 1 left, 2 bottom, 3
        // right.
        m_borderSide = int(kw) - int(Kw::CellBorderTop);
        m_cell.borders[size_t(m_borderSide)] = Border{};
        return;
    case Kw::BorderWidth:
        // A width is only kept for cell sides; row and paragraph borders use none.
        if (m_borderTarget == BorderTarget::Cell && m_borderSide >= 0)
            m_cell.borders[size_t(m_borderSide)].width = std::clamp(param, 0, 300);
        return;
    case Kw::RowBorder: m_borderTarget = BorderTarget::Row; return;
    case Kw::ParaBorder: m_borderTarget = BorderTarget::Para; return;
    // Any border style switches the border on for the cell side or the row.
    case Kw::BorderStyle:
        if (m_borderTarget == BorderTarget::Cell) {
            m_cell.bordered = true;
            if (m_borderSide >= 0)
                m_cell.borders[size_t(m_borderSide)].on = true;
        } else if (m_borderTarget == BorderTarget::Row)
            m_row.bordered = true;
        return;
    case Kw::BorderNone: return;
    case Kw::BorderColor:
        // A colour given for a cell side also becomes the table's border colour.
        if (m_borderTarget == BorderTarget::Cell || m_borderTarget == BorderTarget::Row)
            m_row.borderColor = param;
        if (m_borderTarget == BorderTarget::Cell && m_borderSide >= 0)
            m_cell.borders[size_t(m_borderSide)].color = param;
        return;
    case Kw::Cell: endCell(1); return;
    // \row ends the outermost table's row; nested tables still open are left first.
    case Kw::Row:
        if (!m_s.tables.empty()) {
            flushText();
            while (m_s.tables.size() > 1)
                leaveTable();
            endRow(m_row);
        }
        return;
    // Nesting beyond the limit turns the cell end into a tab in the innermost allowed table.
    case Kw::NestCell:
        if (p.tableDepth() > kMaxTableDepth)
            appendChar(QLatin1Char('\t'));
        else
            endCell(std::max(p.tableDepth(), 2));
        return;
    // Beyond the limit the row end becomes a line break. Otherwise the definition is m_row while
    // still inside the \nesttableprops group, or the one saved when that group closed.
    case Kw::NestRow:
        if (p.tableDepth() > kMaxTableDepth) {
            appendChar(QChar::LineSeparator);
        } else if (m_s.tables.size() >= 2) {
            flushText();
            while (int(m_s.tables.size()) > std::max(p.tableDepth(), 2))
                leaveTable();
            endRow(g.nestProps ? m_row : m_nestRow);
        }
        return;
    case Kw::NestTableProps:
        // The nested row's definition; the table's own stays for its \row.
        if (!g.nestProps) {
            // A second \nesttableprops in the same group keeps the outer definition already saved.
            g.nestProps = true;
            m_outerRow = m_row;
            m_outerCell = m_cell;
            m_row = RowDef{};
            m_cell = CellDef{};
        }
        return;
    // Depths are capped at 1000; ensureParagraph then limits them to kMaxTableDepth.
    case Kw::Itap: p.depth = std::clamp(param, 0, 1000); return;
    case Kw::Clmgf: m_cell.across = Merge::First; return;
    case Kw::Clmrg: m_cell.across = Merge::Next; return;
    case Kw::Clvmgf: m_cell.down = Merge::First; return;
    case Kw::Clvmrg: m_cell.down = Merge::Next; return;

    case Kw::Emdash: appendChar(QChar(0x2014)); return;
    case Kw::Endash: appendChar(QChar(0x2013)); return;
    case Kw::Bullet: appendChar(QChar(0x2022)); return;
    case Kw::Lquote: appendChar(QChar(0x2018)); return;
    case Kw::Rquote: appendChar(QChar(0x2019)); return;
    case Kw::Ldblquote: appendChar(QChar(0x201C)); return;
    case Kw::Rdblquote: appendChar(QChar(0x201D)); return;
    case Kw::Emspace: appendChar(QChar(0x2003)); return;
    case Kw::Enspace: appendChar(QChar(0x2002)); return;

    default: return;
    }
}

} // namespace

// Undo is off while the document is built and restored afterwards. Old page parts, page setup and
// floating pictures are removed before reading, and again after an error, so a failed read leaves
// an empty document.
RtfResult readRtf(const QByteArray &rtf, QTextDocument *doc)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    qDeleteAll(pageParts(*doc));
    // The file's margins are the page's; no extra margin around the text.
    doc->setDocumentMargin(0);
    clearPageSetup(*doc);
    setFloatingPictures(*doc, {});
    RtfResult result;
    {
        Reader reader(rtf, doc);
        result.error = reader.run();
    }
    // ok is true exactly when run returned no message.
    result.ok = result.error.isEmpty();
    if (!result.ok) {
        doc->clear();
        qDeleteAll(pageParts(*doc));
        clearPageSetup(*doc);
        setFloatingPictures(*doc, {});
    }
    doc->setUndoRedoEnabled(undo);
    return result;
}

// File errors name only the file, not its folder. The size is checked before any byte is read.
RtfResult readRtfFile(const QString &path, QTextDocument *doc)
{
    QFile file(path);
    const QString shown = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Файлът %1 не може да бъде отворен.").arg(shown)};
    if (file.size() > kMaxFileSize)
        return {false, QStringLiteral("Файлът %1 е твърде голям за шаблон.").arg(shown)};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, QStringLiteral("Файлът %1 не може да бъде прочетен.").arg(shown)};
    return readRtf(data, doc);
}

// No layout when the file gave no page values, or values out of range.
std::optional<QPageLayout> rtfPageLayout(const QTextDocument &doc)
{
    const std::optional<PageSetup> setup = pageSetup(doc);
    if (!setup || !setup->paper)
        return std::nullopt;
    return QPageLayout(*setup->paper, setup->orientation, setup->margins, QPageLayout::Point);
}

} // namespace morlenta::documents
