#pragma once

// What a rich-text document asks of its pages beyond its flowing text: the
// paper, the margins, running headers and footers, pictures placed on the
// page. Kept with the document, so that every printing path lays it out alike.

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <optional>

class QTextDocument;

namespace morlenta {

struct PageSetup {
    std::optional<QPageSize> paper; // the printer's paper when the document names none
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{90, 72, 90, 72}; // points: 1.25 in left and right, 1 in top and bottom
    double headerY = 36;               // points from the paper's top to the header
    double footerY = 36;               // points from the paper's bottom to the footer
    bool titlePage = false;            // the first page has its own header and footer
    bool facing = false;               // left (even) and right (odd) pages differ
};

// Running headers and footers: documents owned by the body document.
enum class PagePart {
    Header,
    HeaderFirst,
    HeaderLeft,
    HeaderRight,
    Footer,
    FooterFirst,
    FooterLeft,
    FooterRight
};
inline constexpr int kPagePartCount = 8;
// Stand-ins in a header or footer for the page number and the page count.
inline constexpr char16_t kPageNumberMark = 0xE000;
inline constexpr char16_t kPageCountMark = 0xE001;

// A picture placed on the page rather than in the text, anchored to a block
// of its document (the block format's kFloatAnchorProperty lists its indexes).
struct FloatingPicture {
    enum class From { Margin, Page, Anchor };
    QString image; // the document's image resource
    QRectF box;    // points from the reference corner
    From horizontal = From::Margin;
    From vertical = From::Anchor;
};
inline constexpr int kFloatAnchorProperty = 0x100000 + 71; // QTextFormat::UserProperty + 71
// A table cell's least height (its row's), in document pixels: the layout
// has no row heights, so the printing path pads the cell to it.
inline constexpr int kRowHeightProperty = 0x100000 + 72;
// Set (true) when that height is the row's exact one: what does not fit is cut off.
inline constexpr int kRowHeightExactProperty = 0x100000 + 73;
// Printing: the space of the paragraph before a table, held in the table's top margin.
inline constexpr int kSpaceAboveTableProperty = 0x100000 + 74;

void setPageSetup(QTextDocument &doc, const PageSetup &setup);
void clearPageSetup(QTextDocument &doc);
std::optional<PageSetup> pageSetup(const QTextDocument &doc);
// The part of that kind, created on demand (`create`) as a child of `doc`.
QTextDocument *pagePart(const QTextDocument &doc, PagePart part);
QTextDocument *createPagePart(QTextDocument &doc, PagePart part);
QList<QTextDocument *> pageParts(const QTextDocument &doc);
void setFloatingPictures(QTextDocument &doc, const QList<FloatingPicture> &pictures);
QList<FloatingPicture> floatingPictures(const QTextDocument &doc);

} // namespace morlenta
