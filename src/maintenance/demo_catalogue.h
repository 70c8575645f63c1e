/*
 * Constant tables that describe the demo shop, which writeCatalogue turns into database rows. The
 * tables are linked only by array index. kDevices, kOperations and the rows of kDefects point into
 * kGroups, and kGroups points into kSuppliers. Reordering any of them therefore changes what the
 * indices mean. Every text is a UTF-8 literal that the writer converts with QString::fromUtf8.
 */
#pragma once

// What the demo shop repairs, sells and employs: devices with their makes
// and models, work groups with their operations and parts, defects,
// clerks with their working years, suppliers and outside services.

namespace morlenta::maintenance::demo {

// Each entry becomes one "art" row, plus one Model for every brand/model pair in `brands`.
struct DeviceKind {
    const char *art;
    // The kind's weight in the shop's intake, split evenly among its models. The shares in
    // kDevices add up to 1.00, so the cumulative model weights end at 1.
    double share;
    // The group also decides which part types each model's three parts get and which supplier
    // delivers them.
    int group;          // index into kGroups
    // The writer splits this on ';', takes the text before ':' as the brand, and splits the rest
    // on ','. Both are trimmed. A brand that appears under several kinds gets only one make row.
    const char *brands; // "Brand: model, model; Brand: ..."
    // Copied onto every Model of the kind.
    bool warranty;      // warranty givers repair it
};

// Work groups: the operations tree and the kinds of parts of each.
struct Group {
    // Written as an opTree node. It is also written as each defect's "Marka" and, with a trailing
    // backslash, as each operation's Classification.
    const char *name;
    // Split on ',' without trimming, so no spaces may surround the commas. A type that is named in
    // several groups gets one typeparts row.
    const char *partTypes; // comma separated
    // Only indices 0 to 4 are used here, so the warranty givers (indices 5 to 8) never deliver
    // parts.
    int supplier;          // index into kSuppliers: who delivers the parts
};

// Six groups. Their order must match the rows of kDefects and the group numbers used in kDevices
// and kOperations.
inline constexpr Group kGroups[] = {
    {"GSM апарати", "Дисплей,Батерия,Букса за зареждане,Говорител,Камера,Заден капак", 0},
    {"Компютри и таблети", "Матрица,Клавиатура,Батерия,Захранваща букса,Охладител", 2},
    {"Касови апарати", "Фискална памет,Печатащ механизъм,Акумулатор,GPRS модем", 3},
    {"Телевизори и монитори", "LED подсветка,Захранване,T-con платка", 1},
    {"Принтери", "Ролка,Фюзер,Печатаща глава", 2},
    {"Климатици", "Платка на вътрешното тяло,Дренажна помпа,Кондензатор", 4},
};

inline constexpr DeviceKind kDevices[] = {
    {"GSM", 0.44, 0,
     "Samsung: Galaxy A52, Galaxy A14, Galaxy S21, Galaxy S9, Galaxy J5, Galaxy Note 10; Apple: iPhone 7, "
     "iPhone 8, iPhone X, iPhone 11, iPhone 12, iPhone 13; Xiaomi: Redmi Note 8, Redmi 9, Mi 11 Lite, Redmi "
     "Note 11; Huawei: P20 Lite, P30, Y6 2019, Mate 20; Nokia: 3310, 6300, G21, 5.3; Motorola: Moto G8, Moto "
     "E7; Alcatel: 1S, 3X",
     true},
    {"ТАБЛЕТ", 0.06, 1,
     "Samsung: Galaxy Tab A7, Galaxy Tab S6; Lenovo: Tab M10, Tab P11; Apple: iPad 9, iPad Air", true},
    {"ЛАПТОП", 0.10, 1,
     "Lenovo: IdeaPad 3, ThinkPad T480, Legion 5; HP: ProBook 450, Pavilion 15; Dell: Latitude 5490, "
     "Inspiron "
     "15; Asus: VivoBook 15, ROG Strix G15; Acer: Aspire 5, Nitro 5",
     true},
    {"КАСОВ АПАРАТ", 0.08, 2,
     "Datecs: DP-25, DP-150, WP-50; Daisy: Compact S, eXpert SX, Perfect M; Tremol: M20, S21; Eltrade: A3, "
     "A6",
     true},
    {"ФИСКАЛЕН ПРИНТЕР", 0.02, 2, "Datecs: FP-700, FP-2000; Tremol: FP15; Daisy: FX1200", false},
    {"ТЕЛЕВИЗОР", 0.08, 3,
     "Samsung: UE43TU7172, UE55AU7172; LG: 43UP7500, OLED55C1; Philips: 50PUS7505; Sony: KD-55X80J", true},
    {"МОНИТОР", 0.03, 3, "Dell: P2419H; LG: 24MK430H; Samsung: S24F350", false},
    {"ПРИНТЕР", 0.04, 4,
     "HP: LaserJet P1102, DeskJet 2720; Canon: PIXMA MG2550, i-SENSYS LBP6030; Epson: L3150", false},
    {"КЛИМАТИК", 0.09, 5,
     "Daikin: FTXB35C, Sensira FTXF25; Mitsubishi: MSZ-HR35VF; Fujitsu: ASYG12KLCA; Toshiba: Seiya RAS-13; "
     "Gree: Pular GWH12",
     false},
    {"ФОТОАПАРАТ", 0.02, 1, "Canon: EOS 2000D; Nikon: D3500, Coolpix B500; Sony: Alpha 6000", false},
    {"СМАРТ ЧАСОВНИК", 0.04, 0, "Samsung: Galaxy Watch 4; Apple: Watch SE; Huawei: Watch GT 2", false},
};

// The four prices: to the client, the technician's price, the warranty price, and what the
// warranty giver pays. Several operations have fromGarant 0.
struct OperationDef {
    int group;
    const char *name;
    double client, worker, warranty, fromGarant;
};

// The table order gives the codes: the first entry becomes OP001 and the last of these 29 becomes
// OP029.
inline constexpr OperationDef kOperations[] = {
    {0, "Смяна на дисплей", 90, 25, 20, 60},
    {0, "Смяна на батерия", 40, 10, 8, 25},
    {0, "Смяна на букса за зареждане", 35, 12, 10, 25},
    {0, "Смяна на говорител", 30, 10, 8, 20},
    {0, "Софтуерно обновяване", 25, 8, 6, 15},
    {0, "Почистване след попадане на влага", 45, 15, 12, 0},
    {0, "Ремонт на платка", 80, 30, 25, 50},
    {0, "Смяна на камера", 50, 15, 12, 35},
    {1, "Преинсталация на операционна система", 50, 20, 15, 30},
    {1, "Почистване на охладителя", 40, 15, 10, 25},
    {1, "Смяна на клавиатура", 60, 20, 15, 40},
    {1, "Смяна на матрица", 120, 35, 30, 80},
    {1, "Смяна на захранваща букса", 55, 20, 15, 35},
    {2, "Смяна на фискална памет", 150, 40, 35, 100},
    {2, "Ремонт на печатащ механизъм", 70, 25, 20, 45},
    {2, "Програмиране на артикули", 30, 10, 8, 0},
    {2, "Смяна на акумулатор", 45, 12, 10, 30},
    {2, "Сервизна профилактика", 40, 15, 12, 25},
    {3, "Смяна на LED подсветка", 120, 40, 35, 80},
    {3, "Ремонт на захранване", 80, 30, 25, 50},
    {3, "Смяна на T-con платка", 90, 30, 25, 60},
    {4, "Почистване на печатаща глава", 30, 10, 8, 0},
    {4, "Смяна на ролки", 40, 12, 10, 25},
    {4, "Ремонт на фюзер", 70, 25, 20, 45},
    {5, "Монтаж на климатик до 12000 BTU", 180, 60, 50, 0},
    {5, "Монтаж на климатик до 18000 BTU", 240, 80, 60, 0},
    {5, "Профилактика на климатик", 60, 25, 20, 0},
    {5, "Зареждане с фреон", 90, 30, 25, 0},
    {5, "Смяна на платка на вътрешното тяло", 130, 40, 35, 0},
};

// Row g holds six defects of group g. The writer labels each row with kGroups[g], so there must
// never be more rows than groups.
inline constexpr const char *kDefects[][6] = {
    {"Не се включва", "Счупен дисплей", "Не зарежда", "Няма звук при разговор", "Не разпознава SIM карта",
     "Попаднала вода"},
    {"Не се включва", "Прегрява и се изключва", "Счупена матрица", "Не зарежда", "Бавна работа, зависва",
     "Неработещи клавиши"},
    {"Грешка на фискалната памет", "Не печата", "Не се свързва с НАП", "Не се включва", "Блокирал принтер",
     "Изтощен акумулатор"},
    {"Няма картина, има звук", "Не се включва", "Тъмен екран", "Изключва се сам", "Ивици по екрана",
     "Не реагира на дистанционното"},
    {"Не поема хартия", "Бледо печатане", "Засяда хартия", "Грешка на касетата", "Не се включва",
     "Шум при печат"},
    {"Не охлажда", "Тече вода от вътрешното тяло", "Не се включва", "Шум от външното тяло",
     "Неприятна миризма", "Мига индикаторът"},
};

inline constexpr const char *kAccessories[] = {"Без аксесоари",  "Зарядно",      "Калъф",
                                               "Зарядно, калъф", "Кабел",        "SIM карта",
                                               "Карта памет",    "Дистанционно", "Захранващ кабел"};

// A clerk's `level` is written as Nivo and also selects rightsPreset(level). A technician gets the
// 35% pay share and a 900 base wage, and every other clerk gets 1200.
struct ClerkDef {
    const char *name;
    const char *nick;
    bool technician;
    // The shares become dates through the writer's dateAt. Over 10 years, to = 0.45 puts the last
    // working day about 1643 days after the first date.
    double from, to; // share of the years the clerk worked; to 1 = still working
    int level;
};

// Twelve clerks: eight technicians, then four counter clerks. Those with to = 1.0 are written as
// active.
inline constexpr ClerkDef kClerks[] = {
    {"Георги Стоянов", "georgi", true, 0.0, 1.0, 1},
    {"Димитър Колев", "dimitar", true, 0.0, 0.45, 2},
    {"Николай Петков", "nikolay", true, 0.2, 1.0, 2},
    {"Валентин Русев", "valentin", true, 0.35, 0.7, 2},
    {"Стефан Илиев", "stefan", true, 0.5, 1.0, 2},
    {"Пламен Цонев", "plamen", true, 0.6, 0.85, 2},
    {"Калин Маринов", "kalin", true, 0.8, 1.0, 2},
    {"Мартин Янков", "martin", true, 0.9, 1.0, 2},
    {"Мария Димитрова", "maria", false, 0.0, 1.0, 1},
    {"Елена Тодорова", "elena", false, 0.0, 0.5, 2},
    {"Десислава Ангелова", "desislava", false, 0.45, 1.0, 2},
    {"Петя Николова", "petya", false, 0.75, 1.0, 2},
};

struct SupplierDef {
    const char *name;
    const char *info;
    // True marks a warranty giver. These are also collected into the catalogue's warrantors list.
    bool garant;
};

// Suppliers are inserted in this order, so kGroups' supplier indices pick their ids.
inline constexpr SupplierDef kSuppliers[] = {
    {"Мобилни части ООД", "гр. София, ул. „Владайска“ 12", false},
    {"Сервиз Партс ЕООД", "гр. Пловдив, бул. „Марица“ 44", false},
    {"Технодистрибуция АД", "гр. София, бул. „Ботевградско шосе“ 247", false},
    {"Касови системи ООД", "гр. София, ул. „Околовръстен път“ 5", false},
    {"Климатех ЕООД", "гр. Варна, ул. „Девня“ 18", false},
    {"Мобилтех Гаранция ООД", "гр. София, бул. „Цариградско шосе“ 115", true},
    {"Касов Център ЕООД", "гр. София, ул. „Лъчезар Станчев“ 3", true},
    {"Телеком Гаранционен Сервиз", "гр. Пловдив, ул. „Кукленско шосе“ 17", true},
    {"Евро Гаранция АД", "гр. Бургас, ул. „Александровска“ 90", true},
};

// Small jobs done while the client waits: name, price to the client, the technician's share.
struct ShortServiceDef {
    const char *name;
    double price;
    // Passed unchanged as the fourth field of services::ShortService.
    double share;
};
// Saved through services::saveShortService, not by a plain insert.
inline constexpr ShortServiceDef kShortServices[] = {
    {"Почистване на телефон", 15, 4},        {"Смяна на протектор", 10, 3},
    {"Прехвърляне на контакти и снимки", 25, 8}, {"Настройка на нов телефон", 20, 6},
    {"Актуализация на софтуер", 30, 10},     {"Диагностика на батерия", 12, 0},
    {"Почистване на касов апарат", 35, 12},  {"Смяна на лента на касов апарат", 8, 2},
};

// Pairs of name and address. Each pair becomes an OtherServices row and an entry in the
// catalogue's services list.
inline constexpr const char *kOtherServices[][2] = {
    {"Сервиз Стил", "гр. София, ул. „Позитано“ 20"},
    {"ТехноФикс", "гр. София, бул. „Сливница“ 71"},
    {"Електроника Плюс", "гр. Пловдив, ул. „Брезовско шосе“ 8"},
    {"Диджитал Сервиз", "гр. Варна, ул. „Шипка“ 3"},
    {"Плазма Ремонт", "гр. Бургас, ул. „Оборище“ 55"},
    {"Фискал Сервиз", "гр. София, ул. „Искър“ 9"},
};

} // namespace morlenta::maintenance::demo
