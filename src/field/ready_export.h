#pragma once

// The lists of ready, unpaid orders written to HTML or XML files for a web
// server: one list of all such orders or one per client firm. Every value is
// escaped; a file is written beside its old one and renamed over it, so a
// reader never sees half a list.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace morlenta {
class LocalSettings;
}
namespace morlenta::data {
class Database;
}

namespace morlenta::field {

struct ReadyOrder {
    qint64 idPor = 0;
    QString art, marka, model, serial;
    double sumAll = 0;
    QDate readyDate;
};
// Ready and unpaid; only the firm's when one is named.
QList<ReadyOrder> readyOrders(data::Database &db, const std::optional<QString> &firm = std::nullopt);

enum class ExportFormat { None, Html, Xml };
ExportFormat formatOf(const QString &path); // by extension, any letter case
// A file chosen with the HTML filter keeps ".htm" or ".html"; any other extension becomes ".html".
QString withHtmlExtension(const QString &path);
// The captions of the seven columns, in order.
QStringList exportCaptions();
QByteArray ordersHtml(const QList<ReadyOrder> &orders, const QString &title);
QByteArray ordersXml(const QList<ReadyOrder> &orders, const QString &title);

// The folder of `path` exists and a file can be written in it; otherwise the message why not.
std::optional<QString> folderProblem(const QString &path);

// One client firm's line of the per-client list.
struct ClientExport {
    QString client;
    QString path;
    bool exportOn = false;
};
QString clientListFileName();                          // "export_html.json"
QString clientListFile(const QString &databaseFolder); // that file there
QList<ClientExport> loadClientList(const QString &file);
// False, with the reason, when the file could not be written (the old one stays).
bool saveClientList(const QString &file, const QList<ClientExport> &list, QString *error = nullptr);
// The list against the firms: a firm not yet in it is added with export off, a
// line whose folder is gone has export off. Firms in name order after the known ones.
QList<ClientExport> mergeFirms(data::Database &db, QList<ClientExport> list);

struct ExportSettings {
    bool all = false;
    bool clients = false;
    int schedule = 0; // 1: at 12 and 18 o'clock
    QString allPath;
};
// The four values, written with their defaults when missing; a path whose folder is gone is cleared.
ExportSettings loadExportSettings(LocalSettings &settings);
void saveExportSettings(LocalSettings &settings, const ExportSettings &s);

struct ExportReport {
    int written = 0;      // files written
    QStringList problems; // one line per file that could not be written
};
// Writes the chosen lists. A list without rows leaves its old file as it was.
ExportReport runExport(data::Database &db, const ExportSettings &s, const QList<ClientExport> &clients);
// All the problems of one run in one message; empty when there are none.
QString exportProblemsText(const ExportReport &report);

} // namespace morlenta::field
