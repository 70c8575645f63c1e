#include "shell/own_firm.h"

#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace morlenta::shell {

bool isTaxNumber(const QString &text)
{
    auto digits = [](QStringView s) {
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        return true;
    };
    if (text.isEmpty() || (text.size() == 10 && digits(text)))
        return true;
    // A VAT number: "BG" and the firm's 9- or 13-digit code, or a person's 10 digits.
    const QStringView rest = QStringView(text).mid(2);
    return text.startsWith(QLatin1String("BG")) &&
           (rest.size() == 9 || rest.size() == 10 || rest.size() == 13) && digits(rest);
}

OwnFirmCheck checkOwnFirm(OwnFirm &f)
{
    for (QString *s : {&f.name, &f.address, &f.mol, &f.serviceName, &f.serviceAddress, &f.servicePhones})
        *s = s->trimmed();
    // Firms registered since 2007 have no 10-digit tax number, only their code
    // (and with VAT its "BG" form): the number may stay empty or be a VAT number.
    f.taxNumber = f.taxNumber.trimmed();
    if (f.taxNumber.startsWith(QLatin1String("bg"), Qt::CaseInsensitive))
        f.taxNumber.replace(0, 2, QStringLiteral("BG"));
    if (f.name.isEmpty())
        return {OwnFirmField::Name, QStringLiteral("Внимание - не сте въвели име на фирмата!")};
    if (!isTaxNumber(f.taxNumber))
        return {OwnFirmField::TaxNumber,
                QStringLiteral("Внимание - грешно въведен данъчен номер на фирмата!\n"
                               "Данъчният номер е 10 цифри или ДДС номер: BG и 9, 10 или 13 цифри.\n"
                               "Фирма без такъв номер оставя полето празно.")};
    if (f.bulstat.size() != 9 && f.bulstat.size() != 13)
        return {OwnFirmField::Bulstat, QStringLiteral("Внимание - грешно въведен БУЛСТАТ на фирмата!\n"
                                                      "БУЛСТАТ (ЕИК) е 9 или 13 цифри.")};
    if (f.address.isEmpty())
        return {OwnFirmField::Address, QStringLiteral("Внимание - не сте въвели адрес на фирмата!")};
    if (f.mol.isEmpty())
        return {OwnFirmField::Mol,
                QStringLiteral("Внимание - не сте въвели материално отговорно лице на фирмата!")};
    if (f.serviceName.isEmpty())
        return {OwnFirmField::ServiceName, QStringLiteral("Внимание - не сте въвели име на сервиза!")};
    if (f.serviceAddress.isEmpty())
        return {OwnFirmField::ServiceAddress, QStringLiteral("Внимание - не сте въвели адрес на сервиза!")};
    if (f.servicePhones.isEmpty())
        return {OwnFirmField::ServicePhones,
                QStringLiteral("Внимание - не сте въвели телефоните на сервиза!")};
    return {};
}

bool hasOwnFirm(data::Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from myinfo")).toInt() > 0;
}

OwnFirm loadOwnFirm(data::Database &db)
{
    OwnFirm f;
    QSqlQuery q =
        db.exec(QStringLiteral("select Name, ndr, bulstat, Adres, MOL, ServiceName, ServiceAddress, "
                               "ServicePhones from myinfo order by ID"));
    if (q.next()) {
        f.name = q.value(0).toString();
        f.taxNumber = q.value(1).toString();
        f.bulstat = q.value(2).toString();
        f.address = q.value(3).toString();
        f.mol = q.value(4).toString();
        f.serviceName = q.value(5).toString();
        f.serviceAddress = q.value(6).toString();
        f.servicePhones = q.value(7).toString();
    }
    return f;
}

void saveOwnFirm(data::Database &db, const OwnFirm &f)
{
    const QVariantList values{f.name, f.taxNumber,   f.bulstat,        f.address,
                              f.mol,  f.serviceName, f.serviceAddress, f.servicePhones};
    data::Transaction tx(db);
    const QVariant id = db.scalar(QStringLiteral("select min(ID) from myinfo"));
    if (id.isNull()) {
        db.execute(
            QStringLiteral("insert into myinfo (Name, ndr, bulstat, Adres, MOL, ServiceName, ServiceAddress, "
                           "ServicePhones) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    } else {
        QVariantList withId = values;
        withId << id;
        db.execute(QStringLiteral("update myinfo set Name = ?, ndr = ?, bulstat = ?, Adres = ?, MOL = ?, "
                                  "ServiceName = ?, ServiceAddress = ?, ServicePhones = ? where ID = ?"),
                   withId);
    }
    tx.commit();
}

} // namespace morlenta::shell
