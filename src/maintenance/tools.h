#pragma once

// The register of the shop's devices and tools (Instruments): who holds each
// one, and whether it is in use or scrapped.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::maintenance {

inline constexpr int kToolInUse = 0;
inline constexpr int kToolScrapped = 1;

struct Tool {
    qint64 id = 0;  // 0 for a new one
    QString name;   // Ured
    QString serial; // "-", "/", "\", digits and Latin letters
    double price = 0;
    int idClerk = 0; // 0: the shop as a whole
    int amount = 1;
    QDate date;
    int onStock = kToolInUse;
    QString notes;
};

struct ToolHolder {
    int id = 0;
    QString name;
};

// " --- Общ за сервиза --- ", the holder choice's first item.
QString wholeShopHolder();
// The active clerks, in table order: the rest of the holder choice.
QList<ToolHolder> toolHolders(data::Database &db);

bool toolSerialCharAllowed(QChar c);

// The list: every tool with its holder's name (the shop's for 0).
QString toolsStatement();
std::optional<Tool> loadTool(data::Database &db, qint64 id);

// The holder an edit starts with: a clerk who has left gives way to the shop.
struct HolderOnEdit {
    int idClerk = 0;
    bool clerkLeft = false;
};
HolderOnEdit holderOnEdit(data::Database &db, int idClerk);
QString holderLeftText(); // "Служителят, на който се води уреда е напуснал!"
QString toolNameMissingText(); // "Въведете уреда!"
QString scrapQuestionText();   // "Потвърдете бракуването на уреда!"

enum class ToolResult { Saved, NotAllowed, NameMissing, Gone };
QString toolGoneText(); // the tool was deleted while it was being edited

// Trims the name, serial and notes, then inserts or updates the tool.
ToolResult saveTool(const Session &session, Tool &tool);
// Marks a tool in use as scrapped; false when it was scrapped already (or is gone).
bool scrapTool(const Session &session, qint64 id);

} // namespace morlenta::maintenance
