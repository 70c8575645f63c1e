/*
 * Keeps the shop's preferences in memory as a list of keyed rows and round-trips the whole list
 * through one CSV text held in connect.Special of row 1. loadAtStart is meant to run first: it
 * moves rows from an old prefs table or reads the memo, and fills defaults when nothing is there.
 * Reads search the list linearly by key. Each setter finds or appends the row and writes the whole
 * list back through save, which updates row 1 or inserts it.
 */
#include "common/preferences.h"

#include "data/database.h"
#include "data/transaction.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>

namespace morlenta {

namespace {

QString quoted(const QString &field)
{
    // Only a field holding a comma, a quote or a line break is wrapped in quotes, with its quotes
    // doubled: a"b becomes "a""b", while plain text is written as it is.
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString s = field;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Splits the text into records of fields; quoted fields may hold commas,
// quotes (doubled) and line breaks.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    // `any` marks that the current record has begun even when its last field is empty, so "a,"
    // gives the fields "a" and "" while a blank line gives no record.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one literal quote and the second quote
                // is skipped; a single quote ends the quoted part.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Either break character ends a record; in a CRLF pair the \n finds nothing begun and
            // adds no empty record.
            if (any || !field.isEmpty()) {
                fields << field;
                records << fields;
            }
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last record needs no closing line break.
    if (any || !field.isEmpty()) {
        fields << field;
        records << fields;
    }
    return records;
}

const QString kHeader = QStringLiteral("id,key,str,num,int,reg");

} // namespace

QString Preferences::toText(const QList<PreferenceRow> &rows)
{
    QString out = kHeader + QLatin1Char('\n');
    for (const PreferenceRow &r : rows) {
        // Seventeen significant digits are enough for a double to read back to the same value.
        out += QString::number(r.id) + QLatin1Char(',') + quoted(r.key) + QLatin1Char(',') + quoted(r.str) +
               QLatin1Char(',') + QString::number(r.num, 'g', 17) + QLatin1Char(',') +
               QString::number(r.intValue) + QLatin1Char(',') + quoted(r.reg) + QLatin1Char('\n');
    }
    return out;
}

QList<PreferenceRow> Preferences::fromText(const QString &text)
{
    QList<PreferenceRow> rows;
    const QList<QStringList> records = parseCsv(text);
    for (const QStringList &f : records) {
        // The header record and records with fewer than two fields are skipped; fields missing at
        // the end read as empty text, so their numbers read as zero.
        if (f.join(QLatin1Char(',')) == kHeader || f.size() < 2)
            continue;
        PreferenceRow r;
        r.id = f.value(0).toInt();
        r.key = f.value(1);
        r.str = f.value(2);
        r.num = f.value(3).toDouble();
        r.intValue = f.value(4).toInt();
        r.reg = f.value(5);
        // A row without a key is dropped, since every lookup goes by key.
        if (!r.key.isEmpty())
            rows << r;
    }
    return rows;
}

void Preferences::load()
{
    // The list is replaced whole; when row 1 or its text is missing, the text is empty and the
    // list becomes empty.
    rows_ = fromText(db_.scalar(QStringLiteral("select Special from connect where id = 1")).toString());
}

void Preferences::save()
{
    const QString text = toText(rows_);
    data::Transaction tx(db_);
    // The update changes nothing when row 1 does not exist yet, and the row is then inserted with
    // the text.
    if (db_.execute(QStringLiteral("update connect set Special = ? where id = 1"), {text}) < 1)
        db_.insert(QStringLiteral("connect"), {{QStringLiteral("id"), 1}, {QStringLiteral("Special"), text}});
    tx.commit();
}

void Preferences::loadAtStart(const QDate &today)
{
    if (db_.hasTable(QStringLiteral("prefs"))) {
        rows_.clear();
        // Rows are read in id order so the memo keeps the old table's order.
        QSqlQuery q = db_.exec(QStringLiteral("select * from prefs order by id"));
        while (q.next()) {
            PreferenceRow r;
            r.id = q.value(QStringLiteral("id")).toInt();
            r.key = q.value(QStringLiteral("key")).toString();
            r.str = q.value(QStringLiteral("str")).toString();
            r.num = q.value(QStringLiteral("num")).toDouble();
            r.intValue = q.value(QStringLiteral("int")).toInt();
            r.reg = q.value(QStringLiteral("reg")).toString();
            rows_ << r;
        }
        // The query's result set is released before the same database is written and the table is
        // dropped.
        q.finish();
        // The values live on in the store before the old table goes.
        data::Transaction tx(db_);
        save();
        db_.dropTable(QStringLiteral("prefs"));
        tx.commit();
    } else {
        load();
    }
    // Defaults are filled only when the list is still empty after loading.
    if (rows_.isEmpty())
        fillDefaults(today);
}

void Preferences::fillDefaults(const QDate &today)
{
    // Appends the keys filled at start that are missing; a value already set is
    // never put back to its default. The store is written once.
    const std::pair<const char *, QVariant> defaults[] = {
        {Pref::FirstTimeMonth, today.month()},
        {Pref::FirstTimeYear, today.year()},
        {Pref::PrintSize, 9},
        {Pref::AutoArchive, 0},
        {Pref::Printer, QStringLiteral("Windows Printer")},
        {Pref::PrintFont, QStringLiteral("Arial")},
        {Pref::Taksa, 0.0},
        {Pref::Prices, 0},
        {Pref::Currency, 0},
    };
    bool added = false;
    for (const auto &[key, value] : defaults) {
        if (contains(QLatin1String(key)))
            continue;
        PreferenceRow &r = row(QLatin1String(key));
        // The default's type picks the field: text goes to str, a double to num, and anything
        // else, such as month and year, to intValue.
        switch (value.typeId()) {
        case QMetaType::QString: r.str = value.toString(); break;
        case QMetaType::Double: r.num = value.toDouble(); break;
        default: r.intValue = value.toInt(); break;
        }
        added = true;
    }
    // The store is written only when at least one key was appended.
    if (added)
        save();
}

const PreferenceRow *Preferences::find(const QString &key) const
{
    for (const PreferenceRow &r : rows_)
        if (r.key == key)
            return &r;
    return nullptr;
}

PreferenceRow &Preferences::row(const QString &key)
{
    for (PreferenceRow &r : rows_)
        if (r.key == key)
            return r;
    // A new row gets an id one past the largest present: ids 1, 4 and 2 give 5, and an empty list
    // gives 1.
    int next = 0;
    for (const PreferenceRow &r : rows_)
        next = std::max(next, r.id);
    PreferenceRow r;
    r.id = next + 1;
    r.key = key;
    rows_ << r;
    // The reference points into rows_ and stays good only until the list changes again.
    return rows_.last();
}

QString Preferences::str(const QString &key, const QString &fallback) const
{
    const PreferenceRow *r = find(key);
    // The fallback is returned only for a missing key; a row that exists returns its field even
    // when that field was never set, as empty text or zero.
    return r ? r->str : fallback;
}

double Preferences::num(const QString &key, double fallback) const
{
    const PreferenceRow *r = find(key);
    return r ? r->num : fallback;
}

int Preferences::intValue(const QString &key, int fallback) const
{
    const PreferenceRow *r = find(key);
    return r ? r->intValue : fallback;
}

void Preferences::setStr(const QString &key, const QString &value)
{
    // Every setter writes the whole list to the database right away.
    row(key).str = value;
    save();
}

void Preferences::setNum(const QString &key, double value)
{
    row(key).num = value;
    save();
}

void Preferences::setInt(const QString &key, int value)
{
    row(key).intValue = value;
    save();
}

} // namespace morlenta
