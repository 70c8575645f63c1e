#include "maintenance/euro_changeover.h"

#include "common/money.h"
#include "common/preferences.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "maintenance/archive.h"
#include "sales/package_sale.h"
#include "staff/clerks.h"

#include <QDir>

#include <cmath>
#include <vector>

namespace morlenta::maintenance {

namespace {

// Every table whose dated rows move money; none may be left in leva from D on.
struct MoneyDate {
    const char *table;
    const char *column;
};
constexpr MoneyDate kMoneyDates[] = {
    {"kasa", "Data"},       {"pech", "Data"},        {"payments", "Data"},
    {"payClient", "Data"},  {"sprDost", "Data"},     {"sprSales", "Data"},
    {"tmpSales", "Data"},   {"expenses", "data"},    {"prihodi", "data"},
    {"paymClerks", "data"}, {"zaplati", "data"},     {"payNoFact", "data"},
    {"FactData", "data"},   {"porychka", "payDate"}, {"otchet_warranties", "otchDate"},
};

QDate dayOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // A file keeps dates and date-times as ISO text.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDate firstEuroDay()
{
    return {2026, 1, 1};
}

// Builds the rows of one changeover inside its transaction and its protocol.
class Changeover {
public:
    Changeover(const Session &session, const ChangeoverRequest &request)
        : db_(*session.db), session_(session), request_(request)
    {
    }

    void run()
    {
        step(QStringLiteral("Каса"));
        till();
        step(QStringLiteral("Сметки на доставчици"));
        accounts(QStringLiteral("payments"), QStringLiteral("idDost"), QStringLiteral("delivers"),
                 QStringLiteral("id"), QStringLiteral("Доставчик: "));
        step(QStringLiteral("Сметки на клиенти"));
        accounts(QStringLiteral("payClient"), QStringLiteral("idName"), QStringLiteral("firms"),
                 QStringLiteral("ID"), QStringLiteral("Клиент: "));
        step(QStringLiteral("Отворени суми"));
        openAmounts();
        step(QStringLiteral("Ценови листи"));
        priceLists();
        step(QStringLiteral("Протокол"));
        writeProtocol();
    }

private:
    struct Column {
        const char *name;
        const char *caption;
        // Pay is never worth less in euro than it was in leva: rounded up to the cent.
        bool pay = false;
    };

    void step(const QString &name)
    {
        if (request_.step)
            request_.step(name);
    }

    void line(const QString &section, const QString &name, qint64 rows, double oldAmount, double newAmount)
    {
        ProtocolLine l;
        l.ord = int(lines_.size()) + 1;
        l.section = section;
        l.name = name;
        l.rows = rows;
        l.oldAmount = Money::rounded(oldAmount);
        l.newAmount = Money::rounded(newAmount);
        l.difference = Money::rounded(newAmount - levaToEuro(oldAmount)) + 0.0; // never "-0.00"
        lines_.push_back(l);
    }

    QDateTime made() const { return request_.made.isValid() ? request_.made : QDateTime::currentDateTime(); }
    QDateTime when() const { return QDateTime(request_.day, made().time()); }

    // The till's leva goes out and the same money comes in as euro.
    void till()
    {
        const QVariantList r = db_.firstRow(
            QStringLiteral("select count(*), sum(Suma) from kasa where idVal = ?"), {int(CurLeva)});
        const qint64 rows = r.value(0).toLongLong();
        const double balance = r.value(1).toDouble();
        const double euro = levaToEuro(balance);
        if (rows > 0 && balance != 0) {
            finance::postCash(
                db_, session_.clerkId,
                {.amount = Money::fromAmount(-balance), .currency = CurLeva, .notes = changeoverNote()},
                when());
            if (euro != 0)
                finance::postCash(
                    db_, session_.clerkId,
                    {.amount = Money::fromAmount(euro), .currency = CurEur, .notes = changeoverNote()},
                    when());
        }
        line(sectionBalances(), QStringLiteral("Каса"), rows, balance, euro);
    }

    // Each holder's leva balance: a row taking it out, a row bringing it back in euro.
    void accounts(const QString &table, const QString &holder, const QString &holders,
                  const QString &holderKey, const QString &prefix)
    {
        const QList<QVariantList> sums = db_.rows(
            QStringLiteral("select a.%2, count(*), sum(a.Suma), min(h.Name) from %1 a left join %3 h "
                           "on h.%4 = a.%2 where a.idVal = ? group by a.%2 order by a.%2")
                .arg(table, holder, holders, holderKey),
            {int(CurLeva)});
        const QTime t = made().time();
        for (const QVariantList &s : sums) {
            const double balance = s.value(2).toDouble();
            const double euro = levaToEuro(balance);
            if (std::abs(balance) > 1e-9) // a balance of float dust is no balance
                for (const auto &[amount, currency] : {std::pair{-balance, CurLeva}, std::pair{euro, CurEur}})
                    db_.insert(table, {{QStringLiteral("Data"), request_.day},
                                       {QStringLiteral("Chas"), QTime(t.hour(), t.minute(), t.second())},
                                       {QStringLiteral("Suma"), amount},
                                       {QStringLiteral("idVal"), int(currency)},
                                       {QStringLiteral("Notes"), changeoverNote()},
                                       {holder, s.value(0)}});
            const QString name = s.value(3).isNull()
                                     ? QStringLiteral("№ %1 (изтрит)").arg(s.value(0).toLongLong())
                                     : s.value(3).toString();
            line(sectionBalances(), prefix + name, s.value(1).toLongLong(), balance, euro);
        }
    }

    // Converts `columns` of the rows of `table` that match `where`, row by
    // row; a currency column given is set to the euro. One protocol line per column.
    void convertRows(const QString &section, const QString &table, const QString &key,
                     std::initializer_list<Column> columns, const QString &where,
                     const QVariantList &params = {}, const QString &currencyColumn = {})
    {
        QStringList names;
        for (const Column &c : columns)
            names << QLatin1String(c.name);
        const QList<QVariantList> rows =
            db_.rows(QStringLiteral("select %1, %2 from %3 where %4")
                         .arg(key, names.join(QStringLiteral(", ")), table, where),
                     params);
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral(" = ?");
        if (!currencyColumn.isEmpty())
            sets << currencyColumn + QStringLiteral(" = ?");
        const QString update =
            QStringLiteral("update %1 set %2 where %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key);
        std::vector<double> oldSum(names.size(), 0.0), newSum(names.size(), 0.0);
        for (const QVariantList &r : rows) {
            QVariantList values;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QVariant v = r.value(i + 1);
                if (v.isNull()) {
                    values << v;
                    continue;
                }
                const Money leva = Money::fromAmount(v.toDouble());
                const double euro =
                    (columns.begin()[i].pay ? leva.levaToEuroNotLess() : leva.levaToEuro()).amount();
                oldSum[size_t(i)] += v.toDouble();
                newSum[size_t(i)] += euro;
                values << euro;
            }
            if (!currencyColumn.isEmpty())
                values << int(CurEur);
            values << r.value(0);
            db_.execute(update, values);
        }
        size_t i = 0;
        for (const Column &c : columns) {
            line(section, QString::fromUtf8(c.caption), rows.size(), oldSum[i], newSum[i]);
            ++i;
        }
    }

    void openAmounts()
    {
        const QString s = QStringLiteral("Отворени суми");
        const QString openOrders =
            QStringLiteral("idPor in (select idPor from porychka where payed = false or "
                           "payed is null)");
        convertRows(s, QStringLiteral("payNoFact"), QStringLiteral("id"), {{"suma", "Суми за фактуриране"}},
                    QStringLiteral("idVal is null or idVal = ?"), {int(CurLeva)}, QStringLiteral("idVal"));
        convertRows(s, QStringLiteral("paymClerks"), QStringLiteral("id"),
                    {{"suma", "Неизплатени заработки, аванси, удръжки и награди", true}},
                    QStringLiteral("payed = false or payed is null"));
        convertRows(s, QStringLiteral("paycontracts"), QStringLiteral("id"),
                    {{"suma", "Неплатени вноски по абонаментни договори"}},
                    QStringLiteral("payed = false or payed is null"));
        convertRows(s, QStringLiteral("porychka"), QStringLiteral("idPor"),
                    {{"taksa", "Отворени поръчки: такса"},
                     {"sumTrud", "Отворени поръчки: труд"},
                     {"sumParts", "Отворени поръчки: части"},
                     {"Transport", "Отворени поръчки: транспорт"},
                     {"sumAll", "Отворени поръчки: общо"},
                     {"Pech", "Отворени поръчки: печалба"}},
                    QStringLiteral("payed = false or payed is null"));
        convertRows(s, QStringLiteral("PartsInPor"), QStringLiteral("id"),
                    {{"priceLV", "Части в отворени поръчки (цена за брой)"}}, openOrders);
        convertRows(
            s, QStringLiteral("Jobs_In_Por"), QStringLiteral("id"),
            {{"Pr1", "Труд в отворени поръчки: цена"}, {"Pr2", "Труд в отворени поръчки: дял на техника"}},
            openOrders);
        keepOrderSumsOfTheirLines();
        convertRows(s, QStringLiteral("externals"), QStringLiteral("id"),
                    {{"Price", "Неплатени външни ремонти"}},
                    QStringLiteral("idVal = ? and (payed = false or payed is null)"), {int(CurLeva)},
                    QStringLiteral("idVal"));
        // A claim to a warranty giver not yet settled is settled in euro against its converted debt.
        convertRows(s, QStringLiteral("otchet_warranties"), QStringLiteral("id"),
                    {{"sumParts", "Неотчетени гаранционни поръчки: части"},
                     {"sumTrud", "Неотчетени гаранционни поръчки: труд"},
                     {"Transport", "Неотчетени гаранционни поръчки: транспорт"}},
                    QStringLiteral("ready = false or ready is null"));
        convertRows(s, QStringLiteral("tmpSales"), QStringLiteral("id"),
                    {{"Price", "Незавършени продажби към клиенти (цена за брой)"}},
                    QStringLiteral("idVal = ?"), {int(CurLeva)}, QStringLiteral("idVal"));
    }

    // An open order's labour and parts stay the sums of its converted lines
    // (each line rounds on its own); the cents this moves go into its total too.
    void keepOrderSumsOfTheirLines()
    {
        const QList<QVariantList> orders = db_.rows(
            QStringLiteral("select p.idPor, p.sumTrud, p.sumParts, p.sumAll, "
                           "(select count(*) from Jobs_In_Por j where j.idPor = p.idPor), "
                           "(select coalesce(sum(j.Pr1), 0) from Jobs_In_Por j where j.idPor = p.idPor), "
                           "(select count(*) from PartsInPor l where l.idPor = p.idPor) "
                           "from porychka p where p.payed = false or p.payed is null"));
        for (const QVariantList &o : orders) {
            double trud = o.value(1).toDouble(), parts = o.value(2).toDouble();
            const double before = trud + parts;
            if (o.value(4).toLongLong() > 0)
                trud = Money::rounded(o.value(5).toDouble());
            if (o.value(6).toLongLong() > 0) {
                parts = 0;
                for (const QVariantList &l :
                     db_.rows(QStringLiteral("select priceLV, amnt from PartsInPor where idPor = ?"),
                              {o.value(0)}))
                    parts += Money::rounded(l.value(0).toDouble() * l.value(1).toDouble());
                parts = Money::rounded(parts);
            }
            const double moved = trud + parts - before;
            if (moved == 0)
                continue;
            db_.execute(
                QStringLiteral("update porychka set sumTrud = ?, sumParts = ?, sumAll = ? where idPor = ?"),
                {trud, parts, Money::rounded(o.value(3).toDouble() + moved), o.value(0)});
        }
    }

    void priceLists()
    {
        const QString s = QStringLiteral("Ценови листи");
        convertRows(s, QStringLiteral("parts"), QStringLiteral("id"),
                    {{"inPrice", "Номенклатура: доставна (средна) цена"}}, QStringLiteral("ipVal = ?"),
                    {int(CurLeva)}, QStringLiteral("ipVal"));
        convertRows(
            s, QStringLiteral("parts"), QStringLiteral("id"),
            {{"salePrice", "Номенклатура: продажна цена"}, {"outPrice", "Номенклатура: цена в поръчки"}},
            QStringLiteral("opVal = ?"), {int(CurLeva)}, QStringLiteral("opVal"));
        convertRows(s, QStringLiteral("Operations"), QStringLiteral("id"),
                    {{"clientPrice", "Работни операции: цена към клиента"},
                     {"fromGarant", "Работни операции: цена към гаранта"},
                     {"workerPrice", "Работни операции: дял на техника"},
                     {"warrantyPrice", "Работни операции: дял на техника по гаранция"}},
                    QStringLiteral("1 = 1"));
        convertRows(s, QStringLiteral("short_service"), QStringLiteral("id"),
                    {{"pr1", "Кратки услуги: цена"}, {"pr2", "Кратки услуги: дял на техника"}},
                    QStringLiteral("1 = 1"));
        convertRows(s, QStringLiteral("clerks"), QStringLiteral("id"),
                    {{"Pay", "Служители: основна заплата", true}}, QStringLiteral("1 = 1"));
        // The fee and the technicians' fixed amounts kept among the preferences.
        Preferences prefs(db_);
        prefs.load();
        for (const auto &[key, caption] :
             {std::pair{Pref::Taksa, "Настройки: такса"},
              std::pair{Pref::SumAllJobs, "Настройки: фиксиран дял на техника за платена работа"},
              std::pair{Pref::SumWarJobs, "Настройки: фиксиран дял на техника за гаранционна работа"}}) {
            const QString k = QLatin1String(key);
            if (!prefs.contains(k))
                continue;
            const double old = prefs.num(k);
            const double euro = levaToEuro(old);
            if (euro != old)
                prefs.setNum(k, euro);
            line(s, QString::fromUtf8(caption), 1, old, euro);
        }
        // A contract still running bills its next instalments in euro; an ended one keeps its history.
        convertRows(s, QStringLiteral("contracts"), QStringLiteral("id"),
                    {{"Taksa", "Абонаментни договори: месечна вноска"}},
                    QStringLiteral("AnulDate is null and (endDate is null or endDate >= ?)"), {request_.day});
    }

    void writeProtocol()
    {
        for (const ProtocolLine &l : lines_)
            db_.insert(QStringLiteral("changeover_lines"), {{QStringLiteral("Ord"), l.ord},
                                                            {QStringLiteral("Section"), l.section},
                                                            {QStringLiteral("Name"), l.name},
                                                            {QStringLiteral("Rows"), l.rows},
                                                            {QStringLiteral("OldAmount"), l.oldAmount},
                                                            {QStringLiteral("NewAmount"), l.newAmount},
                                                            {QStringLiteral("Difference"), l.difference}});
    }

    static QString sectionBalances() { return QStringLiteral("Салда"); }

    data::Database &db_;
    const Session &session_;
    const ChangeoverRequest &request_;
    QList<ProtocolLine> lines_;
};

QString dayRefusal(data::Database &db, const QDate &day)
{
    const QDate earliest = earliestChangeoverDay(db);
    if (day.isValid() && day >= earliest)
        return {};
    const QDate last = lastMoneyDay(db);
    if (last.isValid() && last >= firstEuroDay())
        return QStringLiteral("Датата на преминаване към евро не може да бъде преди %1: последното плащане в "
                              "лева е от %2.")
            .arg(dateText(earliest), dateText(last));
    return QStringLiteral("Датата на преминаване към евро не може да бъде преди %1.").arg(dateText(earliest));
}

QString secondChangeoverText(data::Database &db)
{
    return QStringLiteral("Магазинът вече работи в евро от %1. Второ преминаване към евро не е възможно.")
        .arg(dateText(finance::euroFrom(db)));
}

} // namespace

QString changeoverNote()
{
    return QStringLiteral("Преминаване към евро");
}

QDate lastMoneyDay(data::Database &db)
{
    QDate last;
    for (const MoneyDate &m : kMoneyDates) {
        const QDate d = dayOf(db.scalar(
            QStringLiteral("select max(%1) from %2").arg(QLatin1String(m.column), QLatin1String(m.table))));
        if (d.isValid() && (!last.isValid() || d > last))
            last = d;
    }
    return last;
}

QDate earliestChangeoverDay(data::Database &db)
{
    const QDate last = lastMoneyDay(db);
    return last.isValid() && last >= firstEuroDay() ? last.addDays(1) : firstEuroDay();
}

std::optional<QString> changeoverRefusal(const Session &session, const QDate &day, bool salaryWindowOpen)
{
    if (session.clerkId != staff::kAdministratorId)
        return QStringLiteral("Преминаването към евро може да се направи само от администратора.");
    data::Database &db = *session.db;
    if (finance::euroFrom(db).isValid())
        return secondChangeoverText(db);
    if (session.saleVisible)
        return QStringLiteral("Затворете прозореца за продажба преди преминаването към евро.");
    if (salaryWindowOpen)
        return QStringLiteral("Затворете прозореца за заплати преди преминаването към евро.");
    if (!session.pcId.isEmpty() && sales::unfinishedPackageClient(db, session.pcId))
        return QStringLiteral(
            "Има незавършена продажба към клиент! Завършете я преди преминаването към евро.");
    if (const QString why = dayRefusal(db, day); !why.isEmpty())
        return why;
    return std::nullopt;
}

QString changeoverQuestion(const QDate &day, const QString &archivePath)
{
    QString text =
        QStringLiteral(
            "ВНИМАНИЕ! Магазинът ще премине към евро от %1 по фиксирания курс %2\n\n"
            "- салдото на касата и сметките на доставчиците и клиентите в лева ще бъдат превърнати в "
            "евро с двойка редове от %1 с бележка \"Преминаване към евро\";\n"
            "- сумите за фактуриране, неизплатените заработки, неплатените вноски по договори, "
            "отворените поръчки и незавършените продажби към клиенти ще бъдат превърнати в евро;\n"
            "- цените в номенклатурата, работните операции, кратките услуги, основните заплати и "
            "месечните вноски по договорите ще бъдат превърнати в евро;\n"
            "- плащания с дата преди %1 повече няма да могат да бъдат записвани.\n\n"
            "Преминаването не може да бъде отменено.")
            .arg(dateText(day), fixedRateText());
    if (!archivePath.isEmpty())
        text += QStringLiteral("\nПреди това програмата ще направи архив на базата данни в\n") +
                QDir::toNativeSeparators(archivePath);
    return text + QStringLiteral("\n\nЖелаете ли да продължите?");
}

QString changeoverArchiveName(const QDateTime &now)
{
    return QStringLiteral("Преди евро ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
           archiveExtension();
}

ChangeoverOutcome changeOver(const Session &session, const ChangeoverRequest &request)
{
    ChangeoverOutcome out;
    if (const auto why = changeoverRefusal(session, request.day, request.salaryWindowOpen)) {
        out.message = *why;
        return out;
    }
    data::Database &db = *session.db;
    if (!request.skipArchive) {
        out.message = archiveBeforeChange(db, request.templatesFolder, request.archivePath,
                                          QStringLiteral("Магазинът не е преминал към евро."));
        if (!out.message.isEmpty())
            return out;
        out.archived = true;
    }
    try {
        data::Transaction tx(db);
        // Postings on other computers read the changeover row inside their
        // transactions: they wait for this one, then take the euro.
        // (A file's write transaction is exclusive already.)
        if (db.engine() == data::Engine::Postgres)
            db.execute(QStringLiteral("lock table changeover in access exclusive mode"));
        // Checked again under the lock: another computer may have changed over or posted meanwhile.
        if (finance::euroFrom(db).isValid()) {
            out.message = secondChangeoverText(db);
            return out;
        }
        if (const QString why = dayRefusal(db, request.day); !why.isEmpty()) {
            out.message = why;
            return out;
        }
        Changeover(session, request).run();
        db.insert(
            QStringLiteral("changeover"),
            {{QStringLiteral("id"), 1},
             {QStringLiteral("Day"), request.day},
             {QStringLiteral("Made"), request.made.isValid() ? request.made : QDateTime::currentDateTime()},
             {QStringLiteral("idUser"), session.clerkId},
             {QStringLiteral("Kind"), 1},
             {QStringLiteral("Archive"), request.skipArchive ? QString() : request.archivePath}});
        tx.commit();
        // This computer's preferences in memory follow the converted ones.
        if (session.prefs)
            session.prefs->load();
    } catch (const data::DbError &e) {
        out.message =
            QStringLiteral("Преминаването към евро не успя. Данните не са променени.\n\n") + e.message();
        return out;
    } catch (const std::exception &e) {
        out.message = QStringLiteral("Преминаването към евро не успя. Данните не са променени.\n\n") +
                      QString::fromUtf8(e.what());
        return out;
    }
    out.ok = true;
    return out;
}

ChangeoverOutcome changeOverDemo(data::Database &db, const QDate &day, const QDateTime &made)
{
    Session session;
    session.db = &db;
    session.clerkId = staff::kAdministratorId;
    session.rights = administratorRights();
    ChangeoverRequest request;
    request.day = day;
    request.skipArchive = true;
    request.made = made;
    return changeOver(session, request);
}

std::optional<ChangeoverRecord> changeoverRecord(data::Database &db)
{
    const QVariantList r = db.firstRow(QStringLiteral("select c.Day, c.Made, k.Name, c.Archive, c.Kind from "
                                                      "changeover c left join clerks k on k.id = c.idUser "
                                                      "where c.id = 1"));
    if (r.isEmpty())
        return std::nullopt;
    ChangeoverRecord rec;
    rec.day = dayOf(r.value(0));
    rec.made = r.value(1).toDateTime();
    rec.clerk = r.value(2).toString();
    rec.archive = r.value(3).toString();
    rec.kind = r.value(4).toInt();
    return rec;
}

QList<ProtocolLine> changeoverProtocol(data::Database &db)
{
    QList<ProtocolLine> out;
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("select Ord, Section, Name, Rows, OldAmount, NewAmount, Difference from "
                               "changeover_lines order by Ord"));
    for (const QVariantList &r : rows) {
        ProtocolLine l;
        l.ord = r.value(0).toInt();
        l.section = r.value(1).toString();
        l.name = r.value(2).toString();
        l.rows = r.value(3).toLongLong();
        l.oldAmount = r.value(4).toDouble();
        l.newAmount = r.value(5).toDouble();
        l.difference = r.value(6).toDouble();
        out << l;
    }
    return out;
}

} // namespace morlenta::maintenance
