/*
 * A dialog that edits one Clerk. The constructor builds the form fields and a checkable rights
 * tree, fills them from the given clerk and only then connects the change handlers. The tree is
 * kept in nodes_, one item per rightsTree() entry in that order, and is converted to and from the
 * rights string by loadTree and treeString. Choosing a rights level replaces the ticks with that
 * level's preset, and choosing the employee kind zeroes and locks the percent. On Запис
 * btnRecClick gathers the fields into a copy, hands it to ClerkStore::save and accepts only when
 * it is stored, keeping the result in clerk_.
 */
#include "staff/tsr_add_clerk.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "staff/rights_tree.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace morlenta::staff {

namespace {

QString payField()
{
    return QStringLiteral("Основна заплата");
}

} // namespace

TsrAddClerk::TsrAddClerk(const Session &session, Clerk clerk, QWidget *parent)
    : QDialog(parent), session_(session), db_(*session.db), prompt_(*session.prompt), clerk_(std::move(clerk))
{
    setObjectName(QStringLiteral("TsrAddClerk"));
    // Id 0 marks a clerk not yet stored, which selects the new-clerk title.
    setWindowTitle(clerk_.id == 0 ? QStringLiteral("Нов служител") : QStringLiteral("Редакция на служител"));
    resize(760, 560);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [this](const char *name, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };
    eName = edit("eName");
    eName->setMaxLength(255);
    eNick = edit("eNick");
    ePass = edit("ePass");
    ePass->setEchoMode(QLineEdit::Password);
    // An empty password field keeps the stored password when editing, and the placeholder tells
    // the user so.
    if (clerk_.id != 0)
        ePass->setPlaceholderText(QStringLiteral("без промяна"));
    eFpOperator = edit("eFpOperator");
    // The validator and the four-character limit hold entry to 1..kFiscalOperatorMax. An empty
    // field means no operator.
    eFpOperator->setValidator(new QIntValidator(1, kFiscalOperatorMax, eFpOperator));
    eFpOperator->setMaxLength(4);
    eFpOperator->setPlaceholderText(QStringLiteral("няма"));
    eFpPassword = edit("eFpPassword");
    eFpPassword->setMaxLength(kFiscalPasswordMax);
    eFpPassword->setEchoMode(QLineEdit::Password);
    // The item order must match ClerkKind: index 0 is technician and 1 is employee, because
    // indexes are used as kinds below.
    cmbWorker = combo("cmbWorker", {QStringLiteral("Техник"), QStringLiteral("Служител")});
    cmbStatus = combo("cmbStatus", {QStringLiteral("Работещ"), QStringLiteral("Напуснал")});
    // The index of each item is the rights level that is stored as nivo and passed to
    // rightsPreset.
    cmbPrefs = combo("cmbPrefs", {QStringLiteral("0 - всички права"), QStringLiteral("1 - ежедневна работа"),
                                  QStringLiteral("2 - начални права")});
    ePerc = new QSpinBox(this);
    ePerc->setObjectName(QStringLiteral("ePerc"));
    ePerc->setRange(0, 100);
    ePerc->setSuffix(QStringLiteral(" %"));
    ePay = new MoneyEdit(this, "ePay", payField());
    ePay->setNegativeAllowed(false);
    // The label shows the own currency of the database next to the base pay.
    lblPayCurrency = new QLabel(finance::ownCurrencyLabel(db_), this);
    lblPayCurrency->setObjectName(QStringLiteral("lblPayCurrency"));
    mInfo = new QPlainTextEdit(this);
    mInfo->setObjectName(QStringLiteral("mInfo"));
    mInfo->setMaximumHeight(90);

    chkTree = new QTreeWidget(this);
    chkTree->setObjectName(QStringLiteral("chkTree"));
    chkTree->setHeaderLabel(QStringLiteral("Права за достъп"));
    for (const RightNode &n : rightsTree()) {
        // n.parent is 1-based into nodes_, so rightsTree must list every parent before its
        // children.
        QTreeWidgetItem *parentItem = n.parent > 0 ? nodes_[size_t(n.parent - 1)] : nullptr;
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(chkTree);
        item->setText(0, QString::fromUtf8(n.caption));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        // Group items get auto tristate, so their check state follows their members instead of
        // being set directly.
        if (isRightsGroup(n.position))
            flags |= Qt::ItemIsAutoTristate;
        item->setFlags(flags);
        item->setCheckState(0, Qt::Unchecked);
        nodes_.push_back(item);
    }

    btnRec = new QPushButton(QStringLiteral("Запис"), this);
    btnRec->setObjectName(QStringLiteral("btnRec"));
    btnRec->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("Помощ"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Име:"), eName);
    form->addRow(QStringLiteral("Вид:"), cmbWorker);
    form->addRow(QStringLiteral("Процент:"), ePerc);
    auto *payRow = new QHBoxLayout;
    payRow->addWidget(ePay, 1);
    payRow->addWidget(lblPayCurrency);
    form->addRow(payField() + QLatin1Char(':'), payRow);
    form->addRow(QStringLiteral("Статус:"), cmbStatus);
    form->addRow(QStringLiteral("Потребителско име:"), eNick);
    form->addRow(QStringLiteral("Парола:"), ePass);
    form->addRow(QStringLiteral("Оператор на фискалното устройство:"), eFpOperator);
    form->addRow(QStringLiteral("Парола на оператора:"), eFpPassword);
    form->addRow(QStringLiteral("Ниво на правата:"), cmbPrefs);
    form->addRow(QStringLiteral("Информация:"), mInfo);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(chkTree, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // The stored values, before the change handlers are connected.
    eName->setText(clerk_.name);
    eNick->setText(clerk_.nick);
    mInfo->setPlainText(clerk_.info);
    // Operator 0 leaves the field empty, showing its placeholder.
    if (clerk_.fpOperator > 0)
        eFpOperator->setText(QString::number(clerk_.fpOperator));
    eFpPassword->setText(clerk_.fpPassword);
    ePay->setMoney(Money::fromAmount(clerk_.pay));
    ePerc->setValue(clerk_.percent);
    // Status and kind indexes follow the combo item order: 0 means working and technician.
    cmbStatus->setCurrentIndex(clerk_.active ? 0 : 1);
    cmbWorker->setCurrentIndex(clerk_.worker == KindEmployee ? 1 : 0);
    // A stored level outside 0..2 is clamped into the combo's range.
    cmbPrefs->setCurrentIndex(qBound(0, clerk_.nivo, 2));
    ePerc->setEnabled(clerk_.worker != KindEmployee);
    loadTree(clerk_.rights, false);
    chkTree->expandAll();
    // For the administrator, status, kind, level and rights are locked, matching ClerkStore::save,
    // which restores them from the stored row anyway.
    const bool admin = clerk_.id == kAdministratorId;
    for (QWidget *w : {static_cast<QWidget *>(cmbStatus), static_cast<QWidget *>(cmbWorker),
                       static_cast<QWidget *>(cmbPrefs), static_cast<QWidget *>(chkTree)})
        w->setEnabled(!admin);

    // If these were connected before the fill above, setting the level would load its preset over
    // the stored rights, and setting the kind could reset the percent.
    connect(cmbWorker, &QComboBox::currentIndexChanged, this, &TsrAddClerk::cmbWorkerChange);
    connect(cmbPrefs, &QComboBox::currentIndexChanged, this, &TsrAddClerk::cmbPrefsChange);
    connect(btnRec, &QPushButton::clicked, this, &TsrAddClerk::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("Въвеждане_редакция_на_служители"), this); });
    eName->setFocus();
}

// Each rights position p is held by nodes_[p - 1], so nodes_ must be in position order.
void TsrAddClerk::loadTree(const QString &rights, bool reportNotDigits)
{
    QList<int> notDigits;
    // treeRights gives one state character per position and collects the positions of characters
    // that are not digits.
    const QString states = treeRights(rights, &notDigits);
    // The bad positions are reported only when loading a preset, not when loading the clerk's
    // stored rights.
    if (reportNotDigits)
        for (int position : notDigits)
            prompt_.info(QString::number(position));
    // Members only: every group follows its members by itself.
    for (const RightNode &n : rightsTree())
        if (!isRightsGroup(n.position))
            nodes_[size_t(n.position - 1)]->setCheckState(
                0, states.at(n.position - 1) == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
}

// One character per tree item, groups included: '1' for checked, '3' for partly checked and '2'
// for unchecked. This is the string written as the clerk's rights.
QString TsrAddClerk::treeString() const
{
    QString s;
    s.reserve(qsizetype(nodes_.size()));
    for (const QTreeWidgetItem *item : nodes_) {
        switch (item->checkState(0)) {
        case Qt::Checked: s += QLatin1Char('1'); break;
        case Qt::PartiallyChecked: s += QLatin1Char('3'); break;
        default: s += QLatin1Char('2'); break;
        }
    }
    return s;
}

// The handler receives the combo index, which equals the ClerkKind value.
void TsrAddClerk::cmbWorkerChange(int kind)
{
    const bool employee = kind == KindEmployee;
    if (employee)
        ePerc->setValue(0);
    ePerc->setEnabled(!employee);
}

// Picking a level throws away the current ticks in favour of that level's preset.
void TsrAddClerk::cmbPrefsChange(int level)
{
    loadTree(rightsPreset(level), true);
}

void TsrAddClerk::btnRecClick()
{
    // Works on a copy, so clerk_ changes only after a successful save.
    Clerk c = clerk_;
    c.name = eName->text();
    c.nick = eNick->text();
    c.info = mInfo->toPlainText();
    // When the pay does not parse, takeMoney returns nothing and the dialog stays open with
    // nothing saved.
    const std::optional<Money> pay = ePay->takeMoney(prompt_);
    if (!pay)
        return;
    c.pay = pay->amount();
    c.percent = ePerc->value();
    c.worker = cmbWorker->currentIndex();
    c.nivo = cmbPrefs->currentIndex();
    c.active = cmbStatus->currentIndex() == 0;
    // The validator lets a half-typed "0" stand; the store refuses it with its message.
    const QString op = eFpOperator->text().trimmed();
    bool number = true;
    // Empty means no operator (0). Text that fails toInt, and a typed 0, both become -1 so the
    // store's range check refuses them with its own message.
    c.fpOperator = op.isEmpty() ? 0 : op.toInt(&number);
    if (!number || (!op.isEmpty() && c.fpOperator == 0))
        c.fpOperator = -1;
    c.fpPassword = eFpPassword->text();
    // The administrator's rights are not taken from the locked tree; the store keeps the stored
    // ones.
    if (c.id != kAdministratorId)
        c.rights = treeString();
    // The store is built per click from the session, so its refusal field reflects only this save.
    ClerkStore store(session_);
    bool saved = false;
    try {
        saved = store.save(c, ePass->text());
    } catch (const data::DbError &e) {
        // A database error other than a duplicate name reaches here. It is shown and the fields
        // are left as typed.
        prompt_.error(e.message());
        return;
    }
    // The trimmed texts go back into the fields.
    eName->setText(c.name);
    eNick->setText(c.nick);
    // The password field is trimmed here, mirroring the trim ClerkStore::save applies before
    // hashing.
    ePass->setText(ePass->text().trimmed());
    // On refusal the dialog stays open with focus on the field named by store.refused().
    if (!saved) {
        // The field the refusal is about.
        QLineEdit *field = store.refused() == ClerkStore::Field::Operator           ? eFpOperator
                           : store.refused() == ClerkStore::Field::OperatorPassword ? eFpPassword
                                                                                    : eName;
        field->setFocus();
        field->selectAll();
        return;
    }
    // clerk_ now holds the saved clerk, including the id a new clerk got from the insert.
    clerk_ = c;
    accept();
}

} // namespace morlenta::staff
