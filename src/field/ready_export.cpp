/*
 * Builds the list of ready, unpaid orders from the porychka table and writes it as an HTML or XML
 * file, either one file for all orders or one per client firm. runExport takes the export settings
 * and the per-client list, and for each file it checks the folder and the format, reads the orders
 * and writes them through QSaveFile. The per-client list is kept as a JSON array beside the
 * database. mergeFirms keeps that list in step with the firms table. loadExportSettings fills in
 * missing settings keys and clears a stale path before anyone reads it.
 */
#include "field/ready_export.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "data/database.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

namespace morlenta::field {

QList<ReadyOrder> readyOrders(data::Database &db, const std::optional<QString> &firm)
{
    // The two placeholders take payed = false and ready = true, in that order; a firm filter adds
    // a third placeholder after them.
    QString sql = QStringLiteral("select idPor, Art, Marka, Model, Serial, sumAll, readyDate from porychka "
                                 "where payed = ? and ready = ?");
    QVariantList params{false, true};
    // The firm is matched exactly against clientnames; nullopt leaves out the filter, so every
    // firm's ready unpaid orders are listed.
    if (firm) {
        sql += QStringLiteral(" and clientnames = ?");
        params << *firm;
    }
    sql += QStringLiteral(" order by idPor");
    QList<ReadyOrder> out;
    QSqlQuery q = db.exec(sql, params);
    // The value indices follow the column order of the select, and that order matches the field
    // order of ReadyOrder.
    while (q.next())
        out << ReadyOrder{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(),   q.value(4).toString(), q.value(5).toDouble(),
                          q.value(6).toDate()};
    return out;
}

ExportFormat formatOf(const QString &path)
{
    // For example "list.Xml" gives Xml, "a.htm" gives Html, and "a.txt" or a name without an
    // extension gives None.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("XML"))
        return ExportFormat::Xml;
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
        return ExportFormat::Html;
    return ExportFormat::None;
}

QString withHtmlExtension(const QString &path)
{
    if (formatOf(path) == ExportFormat::Html)
        return path;
    const QFileInfo info(path);
    // "out.txt" becomes "out.html", "out" (no suffix) becomes "out.html", and "a.b.txt" keeps
    // "a.b" and becomes "a.b.html"; the folder is kept.
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(info.path()).filePath(stem + QStringLiteral(".html"));
}

QStringList exportCaptions()
{
    return {QStringLiteral("Поръчка №"), QStringLiteral("Артикул"),      QStringLiteral("Марка"),
            QStringLiteral("Модел"),     QStringLiteral("Сериен номер"), QStringLiteral("Сума"),
            QStringLiteral("Готова на")};
}

namespace {

// The cell order must match exportCaptions and kNames in ordersXml, which pair with the cells by
// index.
QStringList cells(const ReadyOrder &o)
{
    return {QString::number(o.idPor), o.art, o.marka, o.model, o.serial, moneyText(o.sumAll),
            dateText(o.readyDate)};
}

// Characters XML 1.0 cannot carry at all are left out rather than written broken.
QString xmlSafe(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == 0x9 || u == 0xA || u == 0xD || u >= 0x20)
            out += c;
    }
    return out;
}

} // namespace

QByteArray ordersHtml(const QList<ReadyOrder> &orders, const QString &title)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"bg\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    // The title and every cell go through xmlSafe first, so control codes are gone before the HTML
    // escaping of <, >, & and quotes.
    h += xmlSafe(title).toHtmlEscaped();
    h += QStringLiteral("</title>\n</head>\n<body>\n<h1>") + xmlSafe(title).toHtmlEscaped() +
         QStringLiteral("</h1>\n<table border=\"1\">\n<thead><tr>");
    for (const QString &c : exportCaptions())
        h += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    h += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const ReadyOrder &o : orders) {
        h += QStringLiteral("<tr>");
        for (const QString &c : cells(o))
            h += QStringLiteral("<td>") + xmlSafe(c).toHtmlEscaped() + QStringLiteral("</td>");
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    // Encoded as UTF-8 to agree with the meta charset written in the head.
    return h.toUtf8();
}

QByteArray ordersXml(const QList<ReadyOrder> &orders, const QString &title)
{
    // Element names by column index, parallel to exportCaptions and cells; all three have seven
    // entries.
    static const char *const kNames[] = {"idPor", "Art", "Marka", "Model", "Serial", "sumAll", "readyDate"};
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("orders"));
    w.writeAttribute(QStringLiteral("title"), xmlSafe(title));
    const QStringList captions = exportCaptions();
    w.writeStartElement(QStringLiteral("columns"));
    for (int i = 0; i < captions.size(); ++i) {
        w.writeStartElement(QStringLiteral("column"));
        w.writeAttribute(QStringLiteral("name"), QLatin1String(kNames[i]));
        // The writer escapes the caption text itself, and the name attribute carries the matching
        // element name used in each order.
        w.writeCharacters(captions[i]);
        w.writeEndElement();
    }
    w.writeEndElement();
    for (const ReadyOrder &o : orders) {
        w.writeStartElement(QStringLiteral("order"));
        const QStringList c = cells(o);
        for (int i = 0; i < c.size(); ++i)
            w.writeTextElement(QLatin1String(kNames[i]), xmlSafe(c[i]));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

std::optional<QString> folderProblem(const QString &path)
{
    // A blank or whitespace-only path gets its own message before any folder check.
    if (path.trimmed().isEmpty())
        return QStringLiteral("Не е избран файл за експорта!");
    const QFileInfo info(path);
    // The folder is taken from the absolute path, so a relative path is resolved against the
    // current directory.
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists() || !folder.isDir())
        return QStringLiteral("Папката ") + QDir::toNativeSeparators(folder.filePath()) +
               QStringLiteral(" не съществува!");
    // Tried rather than judged by the permission bits, which a network share may not tell.
    QTemporaryFile probe(QDir(folder.filePath()).filePath(QStringLiteral(".morlenta-XXXXXX")));
    // The probe file is removed again when it goes out of scope, so a successful check leaves
    // nothing behind in the folder.
    if (!probe.open())
        return QStringLiteral("В папката ") + QDir::toNativeSeparators(folder.filePath()) +
               QStringLiteral(" не може да се записва!");
    return std::nullopt;
}

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and renames it over the target only on commit; a short
    // write also counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        // Discards the temporary file so the previous file stays untouched.
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

QString clientListFileName()
{
    return QStringLiteral("export_html.json");
}

QString clientListFile(const QString &databaseFolder)
{
    return QDir(databaseFolder).filePath(clientListFileName());
}

QList<ClientExport> loadClientList(const QString &file)
{
    QFile f(file);
    QList<ClientExport> out;
    // A missing or unreadable file gives an empty list. Invalid JSON also gives one, because
    // array() of a failed parse is empty. A missing key reads as an empty string or false.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        out << ClientExport{o.value(QLatin1String("client")).toString(),
                            o.value(QLatin1String("path")).toString(),
                            o.value(QLatin1String("export")).toBool()};
    }
    return out;
}

bool saveClientList(const QString &file, const QList<ClientExport> &list, QString *error)
{
    QJsonArray rows;
    for (const ClientExport &c : list)
        rows.append(QJsonObject{{QStringLiteral("client"), c.client},
                                {QStringLiteral("path"), c.path},
                                {QStringLiteral("export"), c.exportOn}});
    return writeWhole(file, QJsonDocument(rows).toJson(), error);
}

QList<ClientExport> mergeFirms(data::Database &db, QList<ClientExport> list)
{
    QSqlQuery q = db.exec(QStringLiteral("select Name from firms order by Name, id"));
    QStringList known;
    for (const ClientExport &c : list)
        known << c.client;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Names already in the list, and repeated firm names, are skipped. For example, a list [A]
        // against firms A, B gives [A, B] with B's export off.
        if (!known.contains(name)) {
            list << ClientExport{name, QString(), false};
            known << name;
        }
    }
    // Every line, old or new, whose path is empty or whose folder no longer exists has its export
    // turned off.
    for (ClientExport &c : list)
        if (c.exportOn && (c.path.isEmpty() || !QFileInfo(QFileInfo(c.path).absolutePath()).isDir()))
            c.exportOn = false;
    return list;
}

ExportSettings loadExportSettings(LocalSettings &settings)
{
    // Only missing keys are written, so the first run stores the defaults and later runs keep the
    // stored values.
    auto ensure = [&](const char *name, const QVariant &fallback) {
        if (!settings.contains(QLatin1String(name)))
            settings.setValue(QLatin1String(name), fallback);
    };
    ensure(Local::ExportAllOrders, false);
    ensure(Local::ExportClientOrders, false);
    ensure(Local::ExportSchedule, 0);
    ensure(Local::PathToExportAll, QString());
    ExportSettings s;
    s.all = settings.flag(QLatin1String(Local::ExportAllOrders));
    s.clients = settings.flag(QLatin1String(Local::ExportClientOrders));
    s.schedule = settings.value(QLatin1String(Local::ExportSchedule), 0).toInt();
    s.allPath = settings.text(QLatin1String(Local::PathToExportAll));
    // A path whose folder is gone is cleared in the returned value and in the stored settings too.
    if (!s.allPath.isEmpty() && !QFileInfo(QFileInfo(s.allPath).absolutePath()).isDir()) {
        s.allPath.clear();
        settings.setValue(QLatin1String(Local::PathToExportAll), QString());
    }
    return s;
}

void saveExportSettings(LocalSettings &settings, const ExportSettings &s)
{
    settings.setValue(QLatin1String(Local::ExportAllOrders), s.all);
    settings.setValue(QLatin1String(Local::ExportClientOrders), s.clients);
    settings.setValue(QLatin1String(Local::ExportSchedule), s.schedule);
    settings.setValue(QLatin1String(Local::PathToExportAll), s.allPath);
}

namespace {

void exportOne(data::Database &db, const QString &path, const std::optional<QString> &firm,
               ExportReport &report)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The checks run in order: folder, extension, rows, write. Each failed check adds one problem
    // line and leaves the file alone.
    if (const auto problem = folderProblem(path)) {
        report.problems << *problem;
        return;
    }
    const ExportFormat format = formatOf(path);
    if (format == ExportFormat::None) {
        report.problems << shown + QStringLiteral(": файлът трябва да е .html, .htm или .xml");
        return;
    }
    const QList<ReadyOrder> orders = readyOrders(db, firm);
    // With no rows, nothing is written and nothing is counted, so the old file stays as it was.
    if (orders.isEmpty())
        return;
    const QString title =
        firm ? QStringLiteral("Готови поръчки на ") + *firm : QStringLiteral("Готови поръчки");
    QString error;
    if (!writeWhole(path, format == ExportFormat::Xml ? ordersXml(orders, title) : ordersHtml(orders, title),
                    &error))
        report.problems << shown + QStringLiteral(": ") + error;
    else
        ++report.written;
}

} // namespace

ExportReport runExport(data::Database &db, const ExportSettings &s, const QList<ClientExport> &clients)
{
    ExportReport report;
    // The all-orders file takes precedence: when it is on, the per-client files are not written in
    // this run.
    if (s.all) {
        exportOne(db, s.allPath, std::nullopt, report);
        return report;
    }
    if (s.clients)
        for (const ClientExport &c : clients)
            if (c.exportOn)
                exportOne(db, c.path, c.client, report);
    return report;
}

QString exportProblemsText(const ExportReport &report)
{
    // An empty string tells the caller there is nothing to show.
    if (report.problems.isEmpty())
        return {};
    return QStringLiteral("Експортът на готовите поръчки не е завършен:\n") +
           report.problems.join(QLatin1Char('\n'));
}

} // namespace morlenta::field
