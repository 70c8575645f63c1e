#pragma once

// The changeover to the euro as the administrator makes it: the day, the
// question, then the protocol; and the protocol again afterwards.

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::maintenance {

// The day of the changeover: the earliest one proposed, a later one may be typed.
class TfrmEuroDay : public QDialog {
    Q_OBJECT
public:
    TfrmEuroDay(const Session &session, bool salaryWindowOpen, QWidget *parent = nullptr);

    QLabel *lblInfo;
    QLineEdit *eDay;
    QPushButton *btnOk, *btnCancel;

    QDate day() const { return day_; }

    void btnOkClick();

private:
    const Session &session_;
    bool salaryWindowOpen_;
    QDate day_;
};

// The protocol of the changeover, printable and exportable.
class TfrmEuroProtocol : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEuroProtocol(Session &session, QWidget *parent = nullptr);

    QLabel *lblHeader;
    DataGrid *grid;
    QPushButton *btnPrint, *btnExport, *btnClose;

private:
    Session &session_;
};

// Система -> "Преминаване към евро": once made, it shows the protocol.
// `archiveDir`: where the archive goes.
void euroChangeoverCommand(Session &session, const QString &archiveDir, const QString &templatesFolder,
                           bool salaryWindowOpen, QWidget *parent);

} // namespace morlenta::maintenance
