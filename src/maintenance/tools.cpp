/*
 * Keeps the shop's tool register in the Instruments table. A holder id of 0 stands for the shop as
 * a whole, and both the grid query and holderOnEdit map onto it; active clerks fill the rest of
 * the holder choice. The read helpers take the database directly and check no right. saveTool and
 * scrapTool check the Tools right on the session before they write. The text functions return the
 * fixed messages shown for each outcome.
 */
#include "maintenance/tools.h"

#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"

namespace morlenta::maintenance {

QString wholeShopHolder()
{
    return QStringLiteral(" --- Общ за сервиза --- ");
}

QList<ToolHolder> toolHolders(data::Database &db)
{
    // Each row gives the clerk id and name, and ordering by id keeps the choice the same between
    // openings.
    QList<ToolHolder> out;
    for (const QVariantList &r :
         db.rows(QStringLiteral("select id, Name from clerks where Active = ? order by id"), {true}))
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

bool toolSerialCharAllowed(QChar c)
{
    // Only ASCII digits, Latin letters and the three separators pass, so a Cyrillic letter or a
    // space is refused.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-' ||
           u == u'/' || u == u'\\';
}

QString toolsStatement()
{
    // The left join keeps tools whose idClerk is 0, null or matches no clerk. The case turns 0 and
    // null into the shop label, while an unknown nonzero id leaves Holder null. idClerk comes last
    // so the grid can still reach the raw holder id.
    return QStringLiteral(
        "select i.id, i.Ured, i.serial, i.Price, i.amnt, "
        "case when coalesce(i.idClerk, 0) = 0 then 'Общ за сервиза' else c.Name end as Holder, "
        "i.Data, i.OnStock, i.notes, i.idClerk "
        "from Instruments i left join clerks c on c.id = i.idClerk order by i.id");
}

std::optional<Tool> loadTool(data::Database &db, qint64 id)
{
    const QVariantList r = db.firstRow(
        QStringLiteral(
            "select Ured, serial, Price, idClerk, amnt, Data, OnStock, notes from Instruments where id = ?"),
        {id});
    // No row for the id gives nullopt rather than an empty tool.
    if (r.isEmpty())
        return std::nullopt;
    Tool t;
    t.id = id;
    t.name = r[0].toString();
    t.serial = r[1].toString();
    t.price = r[2].toDouble();
    t.idClerk = r[3].toInt();
    t.amount = r[4].toInt();
    t.date = r[5].toDate();
    t.onStock = r[6].toInt();
    t.notes = r[7].toString();
    return t;
}

HolderOnEdit holderOnEdit(data::Database &db, int idClerk)
{
    // The shop itself never leaves, so 0 needs no lookup and keeps the default of 0 and false.
    if (idClerk == 0)
        return {};
    const QVariantList r = db.firstRow(QStringLiteral("select Active from clerks where id = ?"), {idClerk});
    // A clerk removed from the list counts as one who has left.
    if (r.isEmpty() || !r[0].toBool())
        return {0, true};
    return {idClerk, false};
}

QString holderLeftText()
{
    return QStringLiteral("Служителят, на който се води уреда е напуснал!");
}

QString toolNameMissingText()
{
    return QStringLiteral("Въведете уреда!");
}

QString toolGoneText()
{
    return QStringLiteral("Този уред вече не е в списъка!");
}

QString scrapQuestionText()
{
    return QStringLiteral("Потвърдете бракуването на уреда!");
}

ToolResult saveTool(const Session &session, Tool &tool)
{
    // The right is checked before trimming, so a refused call leaves the tool untouched.
    if (!session.hasRight(Right::Tools))
        return ToolResult::NotAllowed;
    tool.name = tool.name.trimmed();
    tool.serial = tool.serial.trimmed();
    tool.notes = tool.notes.trimmed();
    if (tool.name.isEmpty())
        return ToolResult::NameMissing;
    data::Database &db = *session.db;
    // An id of 0 marks a new tool. The inserted row's id is written back into tool, so saving the
    // same object again updates instead of inserting twice.
    if (tool.id == 0) {
        tool.id = db.insert(QStringLiteral("Instruments"), {{QStringLiteral("Ured"), tool.name},
                                                            {QStringLiteral("serial"), tool.serial},
                                                            {QStringLiteral("Price"), tool.price},
                                                            {QStringLiteral("idClerk"), tool.idClerk},
                                                            {QStringLiteral("amnt"), tool.amount},
                                                            {QStringLiteral("Data"), tool.date.startOfDay()},
                                                            {QStringLiteral("OnStock"), tool.onStock},
                                                            {QStringLiteral("notes"), tool.notes}});
        return ToolResult::Saved;
    }
    const int changed =
        db.execute(QStringLiteral("update Instruments set Ured = ?, serial = ?, Price = ?, idClerk = ?, "
                                  "amnt = ?, Data = ?, OnStock = ?, notes = ? where id = ?"),
                   {tool.name, tool.serial, tool.price, tool.idClerk, tool.amount, tool.date.startOfDay(),
                    tool.onStock, tool.notes, tool.id});
    // An update that matched no row means the tool was deleted meanwhile; it is reported as Gone
    // and not inserted anew.
    return changed > 0 ? ToolResult::Saved : ToolResult::Gone;
}

bool scrapTool(const Session &session, qint64 id)
{
    if (!session.hasRight(Right::Tools))
        return false;
    // The OnStock condition makes a second scrap change nothing and return false. coalesce lets a
    // null OnStock count as in use.
    return session.db->execute(QStringLiteral("update Instruments set OnStock = ? where id = ? and "
                                              "coalesce(OnStock, 0) <> ?"),
                               {kToolScrapped, id, kToolScrapped}) > 0;
}

} // namespace morlenta::maintenance
