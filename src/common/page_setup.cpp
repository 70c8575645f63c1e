/*
 * Stores a document's page setup and its floating pictures as dynamic Qt properties on the
 * QTextDocument itself, and keeps running headers and footers as child QTextDocument objects found
 * by object name. Each reader checks that the property is set and that it holds exactly the
 * expected meta type, so a missing or foreign value reads as no setup or as no pictures. Parts
 * exist only after createPagePart makes them, and lookups search direct children only.
 */
#include "common/page_setup.h"

#include <QTextDocument>
#include <QTextOption>
#include <QVariant>

namespace morlenta {

namespace {

constexpr const char *kSetupProperty = "morlentaPageSetup";
constexpr const char *kFloatsProperty = "morlentaFloatingPictures";

QString partName(PagePart part)
{
    // Each part kind gets its own object name from its enum value: HeaderLeft, value 2, gives
    // "morlentaPagePart2".
    return QStringLiteral("morlentaPagePart%1").arg(int(part));
}

} // namespace

void setPageSetup(QTextDocument &doc, const PageSetup &setup)
{
    doc.setProperty(kSetupProperty, QVariant::fromValue(setup));
}

void clearPageSetup(QTextDocument &doc)
{
    doc.setProperty(kSetupProperty, QVariant());
}

std::optional<PageSetup> pageSetup(const QTextDocument &doc)
{
    const QVariant v = doc.property(kSetupProperty);
    if (!v.isValid() || v.metaType() != QMetaType::fromType<PageSetup>())
        return std::nullopt;
    return v.value<PageSetup>();
}

QTextDocument *pagePart(const QTextDocument &doc, PagePart part)
{
    return doc.findChild<QTextDocument *>(partName(part), Qt::FindDirectChildrenOnly);
}

QTextDocument *createPagePart(QTextDocument &doc, PagePart part)
{
    // Returning the part that already exists keeps each name unique among the children, so
    // pagePart always finds the one part there is.
    if (QTextDocument *existing = pagePart(doc, part))
        return existing;
    // The body document is the QObject parent and owns the part, which goes when the body document
    // goes.
    auto *d = new QTextDocument(&doc);
    d->setObjectName(partName(part));
    // With no margin of its own, and with the body's font and text option, a part's text starts
    // out looking like the body's text.
    d->setDocumentMargin(0);
    d->setDefaultFont(doc.defaultFont());
    d->setDefaultTextOption(doc.defaultTextOption());
    return d;
}

QList<QTextDocument *> pageParts(const QTextDocument &doc)
{
    QList<QTextDocument *> parts;
    // The list follows enum order, Header first and FooterRight last, and skips kinds that were
    // never created.
    for (int i = 0; i < kPagePartCount; ++i) {
        if (QTextDocument *d = pagePart(doc, PagePart(i)))
            parts.append(d);
    }
    return parts;
}

void setFloatingPictures(QTextDocument &doc, const QList<FloatingPicture> &pictures)
{
    // An empty list clears the property instead of storing an empty value; floatingPictures reads
    // back an empty list either way.
    doc.setProperty(kFloatsProperty, pictures.isEmpty() ? QVariant() : QVariant::fromValue(pictures));
}

QList<FloatingPicture> floatingPictures(const QTextDocument &doc)
{
    const QVariant v = doc.property(kFloatsProperty);
    if (!v.isValid() || v.metaType() != QMetaType::fromType<QList<FloatingPicture>>())
        return {};
    return v.value<QList<FloatingPicture>>();
}

} // namespace morlenta
