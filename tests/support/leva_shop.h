#pragma once

// A small shop that has kept leva through 2025: a till, two suppliers, a
// client firm, a catalogue, work operations, short services, a clerk's base
// pay, an open and a paid order, pay items, an amount awaiting an invoice and
// a running subscription. The figures in the comments are the euro amounts
// the changeover must give.

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace morlenta::test {

inline void fillLevaShop(data::Database &db)
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    const QDate d1(2025, 11, 3), d2(2025, 12, 10);
    // The till: 135.55 лв. (69.31 EUR) and 10 USD that stay.
    for (const auto &[day, amount, currency] : {std::tuple{d1, 100.0, 1}, std::tuple{d1, 55.55, 1},
                                                std::tuple{d2, -20.0, 1}, std::tuple{d2, 10.0, 2}})
        db.insert(S("kasa"), {{S("Data"), day},
                              {S("Chas"), QTime(10, 0)},
                              {S("Suma"), amount},
                              {S("idVal"), currency},
                              {S("Notes"), S("оборот")},
                              {S("UserID"), 1}});
    const qint64 supplierA = db.insert(S("delivers"), {{S("Name"), S("Доставчик А")}});
    const qint64 supplierB = db.insert(S("delivers"), {{S("Name"), S("Доставчик Б")}});
    // Supplier A: 150.00 лв. (76.69 EUR); supplier B settled.
    for (const auto &[who, amount] : {std::pair{supplierA, 200.0}, std::pair{supplierA, -50.0},
                                      std::pair{supplierB, 30.0}, std::pair{supplierB, -30.0}})
        db.insert(S("payments"), {{S("Data"), d1},
                                  {S("Chas"), QTime(11, 0)},
                                  {S("Suma"), amount},
                                  {S("idVal"), 1},
                                  {S("Notes"), S("доставка")},
                                  {S("idDost"), who}});
    const qint64 firm = db.insert(S("firms"), {{S("Name"), S("Фирма Клиент ООД")}});
    // 99.99 лв. (51.12 EUR)
    db.insert(S("payClient"), {{S("Data"), d2},
                               {S("Chas"), QTime(12, 0)},
                               {S("Suma"), 99.99},
                               {S("idVal"), 1},
                               {S("Notes"), S("продажба")},
                               {S("idName"), firm}});
    // Leva prices 10 / 15 / 19.99 (5.11 / 7.67 / 10.22 EUR); a part in USD stays.
    db.insert(S("parts"), {{S("Part"), S("Дисплей")},
                           {S("inPrice"), 10.0},
                           {S("ipVal"), 1},
                           {S("outPrice"), 15.0},
                           {S("salePrice"), 19.99},
                           {S("opVal"), 1},
                           {S("amnt"), 2}});
    db.insert(S("parts"), {{S("Part"), S("Чип")},
                           {S("inPrice"), 5.0},
                           {S("ipVal"), 2},
                           {S("outPrice"), 7.0},
                           {S("salePrice"), 9.0},
                           {S("opVal"), 2},
                           {S("amnt"), 1}});
    // 30 / 12 (15.34 / 6.14 EUR)
    db.insert(S("Operations"), {{S("Operation"), S("Смяна на дисплей")},
                                {S("clientPrice"), 30.0},
                                {S("warrantyPrice"), 0.0},
                                {S("workerPrice"), 12.0},
                                {S("fromGarant"), 0.0}});
    // 5 / 2 (2.56 / 1.02 EUR)
    db.insert(S("short_service"), {{S("Service"), S("Зареждане")}, {S("pr1"), 5.0}, {S("pr2"), 2.0}});
    // Base pay 1000 (511.30 EUR: pay is rounded up)
    db.execute(S("update clerks set Pay = ? where id = 1"), {1000.0});
    // An open order of 45 (23.01 EUR) with a part of 15 and work of 30 / 12; a paid one that stays.
    for (const auto &[number, sum, payed] : {std::tuple{1, 45.0, false}, std::tuple{2, 20.0, true}})
        db.insert(S("porychka"),
                  {{S("idPor"), number},
                   {S("PorDate"), d1},
                   {S("clientNames"), S("Иван Петров")},
                   {S("sumParts"), 15.0},
                   {S("sumTrud"), 30.0},
                   {S("sumAll"), sum},
                   {S("payed"), payed},
                   {S("payDate"), payed ? QVariant(d1) : QVariant(QMetaType(QMetaType::QDate))}});
    for (int number : {1, 2}) {
        db.insert(S("PartsInPor"),
                  {{S("idPor"), number}, {S("idPart"), 1}, {S("amnt"), 1}, {S("priceLV"), 15.0}});
        db.insert(S("Jobs_In_Por"),
                  {{S("idPor"), number}, {S("Trud"), S("Смяна")}, {S("Pr1"), 30.0}, {S("Pr2"), 12.0}});
    }
    // A claim to a warranty giver not settled, 15 / 30 / 5 (7.67 / 15.34 / 2.56 EUR), and a settled one.
    for (const auto &[order, ready] : {std::pair{1, false}, std::pair{2, true}})
        db.insert(S("otchet_warranties"),
                  {{S("idDost"), supplierA},
                   {S("idPor"), order},
                   {S("sumParts"), 15.0},
                   {S("sumTrud"), 30.0},
                   {S("Transport"), 5.0},
                   {S("ready"), ready},
                   {S("otchDate"), ready ? QVariant(QDateTime(d2, QTime(9, 0)))
                                         : QVariant(QMetaType(QMetaType::QDateTime))}});
    // An unpaid earning of 12 (6.14 EUR) and a settled one of 7 that stays.
    for (const auto &[amount, payed] : {std::pair{12.0, false}, std::pair{7.0, true}})
        db.insert(S("paymClerks"), {{S("idClerk"), 1},
                                    {S("data"), d2},
                                    {S("mesec"), 12},
                                    {S("godina"), 2025},
                                    {S("suma"), amount},
                                    {S("payed"), payed}});
    // 120 awaiting an invoice (61.36 EUR).
    db.insert(S("payNoFact"),
              {{S("idClient"), firm}, {S("data"), d2}, {S("opis"), S("Ремонт")}, {S("suma"), 120.0}});
    // A running contract of 50 a month with an unpaid instalment (25.56 EUR).
    db.insert(S("contracts"),
              {{S("DogNo"), 1}, {S("DateDog"), d1}, {S("idClient"), firm}, {S("Taksa"), 50.0}});
    db.insert(S("paycontracts"), {{S("DogNo"), 1},
                                  {S("data"), QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
                                  {S("suma"), 50.0},
                                  {S("payed"), false}});
}

} // namespace morlenta::test
