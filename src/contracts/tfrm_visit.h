#pragma once

// The visit dialog: who made the visit and a note on what was done.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace morlenta::data {
class Database;
}

namespace morlenta::contracts {

class TfrmVisit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVisit(data::Database &db, QWidget *parent = nullptr);

    int clerkId() const; // 0 when none chosen
    QString note() const;

    QComboBox *cmbClerk;
    QLineEdit *eNote;
    QPushButton *btnOk, *btnCancel;
};

} // namespace morlenta::contracts
