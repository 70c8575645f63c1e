#pragma once

// The demo shop while it is being made: the catalogue as written, kept in
// memory for the orders to draw on, and the two steps that write it.

#include "maintenance/demo_database.h"
#include "maintenance/demo_texts.h"

#include <QDate>
#include <QString>

#include <vector>

namespace morlenta::data {
class Database;
}

namespace morlenta::maintenance::demo {

struct Clerk {
    int id;
    QString name;
    bool technician;
    int level;
    int percent;
    QDate from, to; // the days the clerk worked here
    double pay;     // the base pay of a month
};

struct Model {
    QString art, brand, model;
    int group;
    bool warranty;
    std::vector<int> parts; // indexes into Catalogue::parts
};

struct Part {
    int id;
    int supplier;   // delivers.id of its supplier
    double inPrice; // what the supplier asks, in leva
    int opening;    // the stock delivered on the shop's first day
    bool serial;    // kept by serial number (fiscal memories)
};

struct Operation {
    int id;
    int group;
    QString code, name;
    double client, worker, warranty, fromGarant;
};

struct Contragent {
    QString name, address;
};

struct Client {
    QString name, address, phones;
    bool firm = false;
};

struct Catalogue {
    QDate first; // the shop's first day
    std::vector<Clerk> clerks;
    std::vector<Model> models;
    std::vector<double> modelWeights; // cumulative
    std::vector<Part> parts;
    std::vector<Operation> operations;
    std::vector<std::vector<int>> groupOperations;
    std::vector<Contragent> warrantors, services;
    std::vector<Client> firms;
};

// The own firm, clerks, client firms, suppliers, services, operations,
// symptoms and the articles with their parts (no stock: that is delivered).
Catalogue writeCatalogue(data::Database &db, const DemoOptions &options, Random &random, const Texts &texts,
                         const QString &passwordHash);

// The shop's tools and those handed to the technicians.
void writeTools(data::Database &db, const Catalogue &catalogue);

// The orders, day by day, through the program's own logic. False when the
// progress callback stopped it.
bool writeOrders(data::Database &db, const DemoOptions &options, Random &random, const Texts &texts,
                 const Catalogue &catalogue, const DemoProgress &progress);

} // namespace morlenta::maintenance::demo
