#pragma once

// The catalogue's search panel, shared by the catalogue and the sale window:
// the text, the four columns it looks in, "Търси" and "Затвори". Built hidden;
// the window keeps the controls under their own names and wires them.

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

namespace morlenta::stock {

struct PartSearchControls {
    QFrame *panel;
    QLineEdit *searchStr;
    QCheckBox *chk1, *chk2, *chk3, *chk4; // designation, catalogue number, catalogues, barcode
    QPushButton *btnSpr, *BitBtn1;
};
PartSearchControls buildPartSearchPanel(QWidget *parent);

// The SearchColumn flags of the ticked boxes.
int searchColumns(const QCheckBox *part, const QCheckBox *partNo, const QCheckBox *catalogs,
                  const QCheckBox *barcode);

} // namespace morlenta::stock
