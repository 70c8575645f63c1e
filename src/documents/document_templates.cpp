/*
 * Finds the print template for each document kind, as a .txt file in matrix-printer mode or an
 * .rtf file otherwise, then reads it and fills its placeholders. Kinds marked in the spec table
 * must contain %servicename%. Every failure is reported through the Prompt and returns a
 * FilledDocument whose ok stays false. Success yields either filled text or a filled
 * QTextDocument, plus the prn file name and footer that outputDocument needs. The Session overload
 * reads the mode from local settings and adds today's conditioner price.
 */
#include "documents/document_templates.h"

#include "common/local_settings.h"
#include "common/page_setup.h"
#include "common/prompt.h"
#include "common/session.h"
#include "documents/cp1251.h"
#include "documents/document_values.h"
#include "documents/rtf_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace morlenta::documents {

namespace {

// One row per kind holds the template base name, the prn file handed on with matrix output, and
// whether the template must hold %servicename%.
struct Spec {
    const char *base;
    const char *prn;
    bool needsServiceName;
};

const Spec &spec(DocumentKind kind)
{
    // Rows are indexed by DocumentKind's integer value, so they must stay in the enum's order.
    // Conditioners and ChangeSn share one prn file.
    static const Spec specs[] = {
        {"serv_order", "order.prn", true},      {"protocol", "protokol.prn", false},
        {"ready_card", "readycard.prn", false}, {"conditioners", "clima.prn", true},
        {"change_sn", "clima.prn", true},
    };
    return specs[static_cast<int>(kind)];
}

// Callers may pass the folder with or without a trailing slash: "C:/t" and "C:/t/" both become
// "C:/t/".
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// ReadyCard's message names the expected file and folder itself, while the others show the full
// path. Conditioners and ChangeSn use a captioned show instead of error.
void reportMissing(DocumentKind kind, const QString &folder, const QString &path, bool matrix, Prompt &prompt)
{
    switch (kind) {
    case DocumentKind::ServiceCard:
        prompt.error(QStringLiteral("Не е намерен файла за печат на сервизната карта!\nФалът трябва да е ") +
                     path);
        return;
    case DocumentKind::Protocol:
        prompt.error(QStringLiteral("Не е намерен файла за печат на протокола!\nФайлът трябва да е ") + path);
        return;
    case DocumentKind::ReadyCard:
        prompt.error(QStringLiteral("Не е намерен файлът за печат на ремонтната карта!\nТози файл е ") +
                     (matrix ? QStringLiteral("READY_CARD.TXT") : QStringLiteral("READY_CARD.RTF")) +
                     QStringLiteral(" и трябва да се намира в директория \n") + withSlash(folder));
        return;
    case DocumentKind::Conditioners:
    case DocumentKind::ChangeSn:
        prompt.show(Prompt::messageCaption(),
                    QStringLiteral("Не е намерен файла с поръчката за печат!\nФайлът трябва да е ") + path,
                    PromptIcon::Error);
        return;
    }
}

} // namespace

FilledDocument::FilledDocument() = default;
FilledDocument::FilledDocument(FilledDocument &&) noexcept = default;
FilledDocument &FilledDocument::operator=(FilledDocument &&) noexcept = default;
FilledDocument::~FilledDocument() = default;

// Matrix mode holds only when the printer setting is exactly "Matrix"; any other or empty value
// selects the RTF path.
bool matrixMode(const LocalSettings &settings)
{
    return settings.text(QLatin1String(Local::Printer)) == QLatin1String("Matrix");
}

// For example, Protocol with folder "C:/t" gives "C:/t/protocol.rtf", or "C:/t/protocol.txt" in
// matrix mode.
QString templatePath(DocumentKind kind, const QString &folder, bool matrix)
{
    return withSlash(folder) + QLatin1String(spec(kind).base) +
           (matrix ? QStringLiteral(".txt") : QStringLiteral(".rtf"));
}

QString prnFileName(DocumentKind kind)
{
    return QLatin1String(spec(kind).prn);
}

QString conditionerFooter()
{
    return QStringLiteral("Отпечатано от “Morlenta”, Dravik, www.dravik.bg");
}

FilledDocument fillTemplate(DocumentKind kind, const QString &folder, bool matrix, const Placeholders &values,
                            Prompt &prompt, const QString &printFooter)
{
    FilledDocument out;
    out.matrix = matrix;
    out.prnFile = prnFileName(kind);
    // Conditioners always carry their own footer and ignore the one passed in.
    out.footer = kind == DocumentKind::Conditioners ? conditionerFooter() : printFooter;
    const QString path = templatePath(kind, folder, matrix);
    if (!QFileInfo(path).isFile()) {
        reportMissing(kind, folder, path, matrix, prompt);
        return out;
    }
    // Only the protocol has a fixed message for an unreadable file; other kinds show the
    // underlying error text.
    const QString unreadable = kind == DocumentKind::Protocol
                                   ? QStringLiteral("Грешка при отваряне на файла за печат на протокола!")
                                   : QString();
    const QString serviceName = QStringLiteral("%servicename%");
    const QString noServiceName = QStringLiteral(
        "Не е намерена променливата за името на сервиза!\nНе можете да отпечатате сервизна карта");
    if (matrix) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            prompt.error(unreadable.isEmpty() ? f.errorString() : unreadable);
            return out;
        }
        QString text = decodeTextFile(f.readAll());
        if (spec(kind).needsServiceName && !text.contains(serviceName)) {
            prompt.warning(noServiceName);
            return out;
        }
        out.text = fillText(text, values);
    } else {
        // The document is created first so the RTF reader can fill it in place. It is dropped on
        // each later failure, so a failed result never holds a half-read document.
        out.doc = std::make_unique<QTextDocument>();
        const RtfResult read = readRtfFile(path, out.doc.get());
        if (!read.ok) {
            prompt.error(unreadable.isEmpty() ? read.error : unreadable);
            out.doc.reset();
            return out;
        }
        // The placeholder counts if it appears in the body or in any header or footer part.
        const QList<QTextDocument *> parts = pageParts(*out.doc);
        const bool hasServiceName = containsPlaceholder(*out.doc, serviceName) ||
                                    std::any_of(parts.cbegin(), parts.cend(), [&](const QTextDocument *part) {
                                        return containsPlaceholder(*part, serviceName);
                                    });
        if (spec(kind).needsServiceName && !hasServiceName) {
            prompt.warning(noServiceName);
            out.doc.reset();
            return out;
        }
        fillDocument(*out.doc, values);
        // Headers and footers are filled like the body.
        for (QTextDocument *part : parts)
            fillDocument(*part, values);
    }
    out.ok = true;
    return out;
}

FilledDocument fillTemplate(DocumentKind kind, const Session &session,
                            const std::function<Placeholders(bool matrix)> &values)
{
    const bool matrix = matrixMode(*session.settings);
    // Values are built only after the mode is known, so the caller can shape them for text or rich
    // output.
    Placeholders filled = values(matrix);
    // The card given to the client today: its price blank in today's own currency.
    if (kind == DocumentKind::Conditioners && session.db)
        setConditionerPrice(filled, documentMoney(*session.db, session.prefs, QDate::currentDate()));
    return fillTemplate(kind, session.templatesFolder, matrix, filled, *session.prompt, session.printFooter);
}

} // namespace morlenta::documents
