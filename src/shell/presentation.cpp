#include "shell/presentation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>

// Resources of a static library are registered by hand.
static void initPresentationResources()
{
    Q_INIT_RESOURCE(presentation);
}

namespace morlenta::shell {

QString presentationHtml()
{
    initPresentationResources();
    QFile f(QStringLiteral(":/presentation/presentation.html"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool writePresentationPdf(const QString &path)
{
    const QString html = presentationHtml();
    if (html.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A viewer may still hold the previous copy open: the new one replaces it whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter pdf(&out);
        pdf.setTitle(QStringLiteral("Морлента — представяне на програмата"));
        pdf.setCreator(QStringLiteral("Морлента"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // The document keeps its own 2 cm margin inside the page.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QTextDocument doc;
        doc.setHtml(html);
        doc.print(&pdf);
    }
    return out.commit();
}

QString presentationPdfPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/presentation.pdf");
}

} // namespace morlenta::shell
