/*
 * Builds the search panel shared by the catalogue and sale windows: a text box, four column check
 * boxes, and search and close buttons in one horizontal row, all parented to a hidden frame.
 * `searchColumns` turns the ticked boxes into SearchColumn bit flags for
 * `PartsCatalogue::searchStatement`.
 */
#include "stock/part_search_panel.h"

#include "platform/form_widgets.h"
#include "stock/parts_catalogue.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace morlenta::stock {

PartSearchControls buildPartSearchPanel(QWidget *parent)
{
    // Value-initialising starts every pointer at null before it is filled in.
    PartSearchControls c{};
    c.panel = new QFrame(parent);
    c.panel->setObjectName(QStringLiteral("pSearch"));
    c.panel->setFrameShape(QFrame::StyledPanel);
    c.searchStr = new QLineEdit(c.panel);
    c.searchStr->setObjectName(QStringLiteral("searchStr"));
    c.searchStr->setPlaceholderText(QStringLiteral("* замества произволен текст"));
    // The lambda captures `c` by reference, so it must run after `c.panel` is created.
    auto check = [&](const char *name, const QString &text) {
        auto *box = new QCheckBox(text, c.panel);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    c.chk1 = check("chk1", QStringLiteral("Обозначение"));
    c.chk2 = check("chk2", QStringLiteral("Каталожен номер"));
    c.chk3 = check("chk3", QStringLiteral("Каталози"));
    c.chk4 = check("chk4", QStringLiteral("Баркод"));
    // The designation box starts ticked, so a first search has a column to look in; no ticked
    // column gives no statement.
    c.chk1->setChecked(true);
    c.btnSpr = namedButton(c.panel, "btnSpr", QStringLiteral("Търси"));
    c.BitBtn1 = namedButton(c.panel, "BitBtn1", QStringLiteral("Затвори"));
    auto *row = new QHBoxLayout(c.panel);
    row->addWidget(new QLabel(QStringLiteral("Търси:"), c.panel));
    // Stretch factor 1 lets the text box take the row's spare width.
    row->addWidget(c.searchStr, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{c.chk1, c.chk2, c.chk3, c.chk4, c.btnSpr, c.BitBtn1})
        row->addWidget(w);
    c.panel->hide();
    return c;
}

int searchColumns(const QCheckBox *part, const QCheckBox *partNo, const QCheckBox *catalogs,
                  const QCheckBox *barcode)
{
    // All four boxes must be non-null. For example, designation and barcode ticked give 1 | 8 = 9.
    return (part->isChecked() ? SearchPart : 0) | (partNo->isChecked() ? SearchPartNo : 0) |
           (catalogs->isChecked() ? SearchCatalogs : 0) | (barcode->isChecked() ? SearchBarcode : 0);
}

} // namespace morlenta::stock
