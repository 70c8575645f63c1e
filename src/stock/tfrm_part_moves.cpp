/*
 * Reports the parts moved for orders between two dates. The constructor first loads the grid with
 * an empty-period statement, so columns, captions, the calculated "cond" column, the date
 * formatter and the saved layout all exist before any run. It then sets the starting period with
 * signals blocked. Editing either date runs correctPeriod and writes both corrected dates back
 * quietly, so the correction does not trigger itself. btnSprClick runs partMovesStatement for the
 * chosen dates and selects the first row in display order. Print and export go through the
 * replaceable preview and exportGrid functions, and both are skipped on an empty grid.
 */
#include "stock/tfrm_part_moves.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/order_register.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "stock/clerk_holdings.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::stock {

namespace {

// Set by the window's own rules: no change signal back into them.
void setDateQuietly(QDateEdit *e, const QDate &d)
{
    const QSignalBlocker block(e);
    setDateOf(e, d);
}

} // namespace

TfrmPartMoves::TfrmPartMoves(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmPartMoves"));
    setWindowTitle(QStringLiteral("Движение на части по поръчки"));
    resize(960, 600);
    preview = [](DataGrid &g) { g.printPreview(); };
    exportGrid = [](DataGrid &g) { g.exportWithDialog(); };

    date1 = clearableDateEdit(this, "date1");
    date2 = clearableDateEdit(this, "date2");
    btnSpr = namedButton(this, "btnSpr", QStringLiteral("Справка"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    BitBtn4 = namedButton(this, "BitBtn4", QStringLiteral("Изход"));

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("spr_parts"), QStringLiteral("Експорт на движението на части"));
    grid->setKeyColumn(QStringLiteral("id"));
    // The columns exist before the first run, so that the layout and the captions apply.
    MovesPeriod none;
    none.from = QDate(1900, 1, 1);
    none.to = QDate(1900, 1, 1);
    const Statement empty = partMovesStatement(none);
    grid->setQuery(*session_.db, empty.sql, empty.params);
    // For each row the amnt column is found by the name in its header's UserRole, compared
    // case-insensitively, and its count goes to moveCondition. Without such a column the cell is
    // left empty.
    grid->addCalculatedColumn(QStringLiteral("cond"), QStringLiteral("Движение"),
                              [](const QAbstractItemModel &source, int row) -> QVariant {
                                  for (int c = 0; c < source.columnCount(); ++c)
                                      if (source.headerData(c, Qt::Horizontal, Qt::UserRole)
                                              .toString()
                                              .compare(QLatin1String("amnt"), Qt::CaseInsensitive) == 0)
                                          return moveCondition(source.index(row, c).data().toInt());
                                  return {};
                              });
    const std::pair<const char *, const char *> captions[] = {
        {"data", "Дата"}, {"Part", "Част"},           {"Marka", "Марка"},     {"Type", "Тип"},
        {"amnt", "Брой"}, {"serial", "Сериен номер"}, {"idPor", "Поръчка №"}, {"clerk", "Служител"},
    };
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *hidden : {"id", "chas"})
        grid->setColumnVisible(QLatin1String(hidden), false);
    // Both date-time and date values are shown as the date alone.
    grid->setColumnFormatter(QStringLiteral("data"), [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime ? dateText(v.toDateTime().date()) : dateText(v.toDate());
    });
    // Without session settings the layout key gets no store.
    grid->setLayoutKey(QStringLiteral("PartMoves"), session_.settings ? &session_.settings->raw() : nullptr);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), this));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("до:"), this));
    top->addWidget(date2);
    top->addWidget(btnSpr);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn3);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    // The starting period is derived from today and set quietly. The dateChanged connections are
    // made only below, so this does not run correctPeriod.
    const MovesPeriod start = initialMovesPeriod(QDate::currentDate());
    setDateQuietly(date1, start.from);
    setDateQuietly(date2, start.to);
    grid->bestFit();

    // The flag tells correctPeriod which end the clerk moved: true for the start date, false for
    // the end date.
    connect(date1, &QDateEdit::dateChanged, this, [this] { dateChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { dateChanged(false); });
    connect(btnSpr, &QPushButton::clicked, this, &TfrmPartMoves::btnSprClick);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (grid->isEmpty())
            return;
        grid->setPrintTitle(QStringLiteral("Справка части в поръчки"));
        // The footer is set again before each print, so the session's current footer is used.
        grid->setPrintFooter(session_.printFooter);
        preview(*grid);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            exportGrid(*grid);
    });
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmPartMoves::close);
}

void TfrmPartMoves::dateChanged(bool fromChanged)
{
    QDate from = dateOf(date1), to = dateOf(date2);
    // correctPeriod may change either date, given which one moved and today's date; both are then
    // written back without signals.
    orders::correctPeriod(from, to, fromChanged, QDate::currentDate());
    setDateQuietly(date1, from);
    setDateQuietly(date2, to);
    btnSpr->setEnabled(true);
}

void TfrmPartMoves::btnSprClick()
{
    const Statement s = partMovesStatement({dateOf(date1), dateOf(date2)});
    grid->setQuery(*session_.db, s.sql, s.params);
    grid->bestFit();
    // rowsInOrder gives source rows in display order. Groups are expanded before the first one is
    // selected, so the selected row is visible.
    const std::vector<int> order = grid->gridModel()->rowsInOrder();
    if (!order.empty()) {
        grid->fullExpand();
        grid->setCurrentSourceRow(order.front());
    }
}

} // namespace morlenta::stock
