/*
 * Edits one line of a delivery in a dialog, plus a dialog for that line's serial numbers.
 * TsrDostData works on its own copy, line_. Each calculate, currency or serials action first lets
 * pricesTyped validate the price fields. Then readFields copies the fields into line_, a stock
 * function changes line_, and showLine writes every field back from it. BitBtn1Click accepts only
 * when checkLine passes. TfrmSN edits a copy of the line's serials and refuses a new one that
 * checkNewSerial reports as empty, repeated or in stock, checking against every line of the
 * delivery.
 */
#include "stock/tsr_dost_data.h"

#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/money_edit.h"
#include "sales/discounts.h"
#include "stock/posted_currency.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace morlenta::stock {

namespace {

// Plain decimal numbers only (a count, a percent): "1e5", "inf" or a sign cannot be typed.
QLineEdit *numberEdit(QWidget *parent, const char *name, bool decimals = true)
{
    QLineEdit *e = namedLineEdit(parent, name);
    // E.g. "12,5" and "123456789.1234" fit the decimal pattern, while a tenth integer digit or a
    // fifth decimal cannot be typed; the whole-number pattern takes at most six digits.
    const QString pattern =
        decimals ? QStringLiteral("[0-9]{0,9}([.,][0-9]{0,4})?") : QStringLiteral("[0-9]{0,6}");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

double numberOf(const QLineEdit *e)
{
    // Text that parseAmount rejects reads as 0, so a blank count or percent counts as 0.
    return finance::parseAmount(e->text()).value_or(0);
}

// A price has no minus sign.
MoneyEdit *priceEdit(QWidget *parent, const char *name, const QString &field)
{
    auto *e = new MoneyEdit(parent, name, field);
    e->setNegativeAllowed(false);
    return e;
}

// A price read once pricesTyped took it: a blank one is 0.
double priceOf(const MoneyEdit *e)
{
    return e->money().value_or(Money()).amount();
}

QString priceText(double v)
{
    return moneyText(v);
}

QComboBox *currencyBox(QWidget *parent, const char *name, int own)
{
    QComboBox *c = namedComboBox(parent, name);
    // Each item carries its currency id as data, which findData and currentData use.
    for (int id : offeredCurrencies(own))
        c->addItem(currencyLabel(id), id);
    return c;
}

} // namespace

TsrDostData::TsrDostData(Session &session, const DeliveryLine &line, double discount,
                         const finance::DayRates &rates, const QList<DeliveryLine> &others, QWidget *parent)
    : QDialog(parent), session_(session), line_(line), rates_(rates), others_(others)
{
    setObjectName(QStringLiteral("TsrDostData"));
    setWindowTitle(QStringLiteral("Ред от доставката: ") + line.part);
    dbCount = numberEdit(this, "dbCount", false);
    dbInpPrice = priceEdit(this, "dbInpPrice", QStringLiteral("Доставна цена"));
    dbInpSum = namedLineEdit(this, "dbInpSum");
    dbInpSum->setReadOnly(true);
    dbInpSum->setAlignment(Qt::AlignRight);
    dbOutPrice = priceEdit(this, "dbOutPrice", QStringLiteral("Цена в поръчка"));
    dbSalePrice = priceEdit(this, "dbSalePrice", QStringLiteral("Продажна цена"));
    eNad = numberEdit(this, "eNad");
    eOtst = numberEdit(this, "eOtst"); // no minus sign can be typed
    // The discount passed in is only shown; it reaches line_ when btnCalc2Click applies it.
    eOtst->setText(QString::number(discount));
    // The prices are in the own currency of today unless a foreign one is chosen.
    own_ = finance::ownCurrency(*session_.db, QDate::currentDate());
    eInpVal = currencyBox(this, "eInpVal", own_);
    eOutVal = currencyBox(this, "eOutVal", own_);
    btnCalc1 = namedButton(this, "btnCalc1", QStringLiteral("Изчисли"));
    btnCalc2 = namedButton(this, "btnCalc2", QStringLiteral("Изчисли"));
    lbTable = namedButton(this, "lbTable", QStringLiteral("Таблица с отстъпки..."));
    btnAddSN = namedButton(this, "btnAddSN", QStringLiteral("Серийни номера..."));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Запис"));
    BitBtn1->setDefault(true);
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Отказ"));
    lblSerials = new QLabel(this);
    lblSerials->setObjectName(QStringLiteral("lblSerials"));

    auto *g = new QGridLayout;
    int row = 0;
    auto *article =
        new QLabel(QStringLiteral("<b>%1</b>  %2 %3")
                       .arg(line.part.toHtmlEscaped(), line.type.toHtmlEscaped(), line.marka.toHtmlEscaped()),
                   this);
    g->addWidget(article, row++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Количество:"), this), row, 0);
    g->addWidget(dbCount, row, 1);
    g->addWidget(btnAddSN, row, 2);
    g->addWidget(lblSerials, row++, 3);
    g->addWidget(new QLabel(dbInpPrice->fieldName() + QLatin1Char(':'), this), row, 0);
    g->addWidget(dbInpPrice, row, 1);
    g->addWidget(eInpVal, row, 2);
    g->addWidget(new QLabel(QStringLiteral("Сума:"), this), row, 3);
    g->addWidget(dbInpSum, row++, 4);
    g->addWidget(new QLabel(dbOutPrice->fieldName() + QLatin1Char(':'), this), row, 0);
    g->addWidget(dbOutPrice, row, 1);
    g->addWidget(eOutVal, row++, 2);
    g->addWidget(new QLabel(dbSalePrice->fieldName() + QLatin1Char(':'), this), row, 0);
    g->addWidget(dbSalePrice, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Надценка %:"), this), row, 0);
    g->addWidget(eNad, row, 1);
    g->addWidget(btnCalc1, row++, 2);
    g->addWidget(new QLabel(QStringLiteral("Отстъпка от доставчика %:"), this), row, 0);
    g->addWidget(eOtst, row, 1);
    g->addWidget(btnCalc2, row, 2);
    g->addWidget(lbTable, row++, 3, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addStretch();
    layout->addLayout(buttons);

    const bool currencies = finance::multiCurrency(session_.prefs);
    eInpVal->setEnabled(currencies);
    eOutVal->setEnabled(currencies);
    // A Prices preference of 1 locks the sale price: pricesTyped then skips the field and
    // checkLine is told so. Without preferences the sale price stays editable and the serials
    // button is hidden.
    salePriceEditable_ = !(session_.prefs && session_.prefs->intValue(QLatin1String(Pref::Prices)) == 1);
    dbSalePrice->setEnabled(salePriceEditable_);
    btnAddSN->setVisible(session_.prefs && session_.prefs->intValue(QLatin1String(Pref::UseSN)) == 1);
    // The discount table needs the deliveries right; lbTableClick checks it again.
    lbTable->setEnabled(session_.hasRight(Right::Deliveries));

    connect(btnCalc1, &QPushButton::clicked, this, &TsrDostData::btnCalc1Click);
    connect(btnCalc2, &QPushButton::clicked, this, &TsrDostData::btnCalc2Click);
    connect(lbTable, &QPushButton::clicked, this, &TsrDostData::lbTableClick);
    connect(btnAddSN, &QPushButton::clicked, this, &TsrDostData::btnAddSNClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TsrDostData::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Both count and input price refresh the sum as they are typed; e.g. count 3 and price 2.5
    // give 7.5.
    for (QLineEdit *e : {dbCount, static_cast<QLineEdit *>(dbInpPrice)})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // A price that is not one (yet) leaves the sum as it was.
            const MoneyInput price = dbInpPrice->input();
            if (price.ok() || price.fault == MoneyInput::Fault::Empty)
                dbInpSum->setText(priceText(numberOf(dbCount) * price.value.amount()));
        });
    connect(dbOutPrice, &QLineEdit::textEdited, this, [this](const QString &text) {
        // While the sale price is editable and the line has a nonzero sale price, typing an order
        // price copies it into the sale price.
        if (dbSalePrice->isEnabled() && line_.salePrice != 0)
            dbSalePrice->setText(text);
    });
    // Choosing the buying currency only records it; the prices are not converted.
    connect(eInpVal, &QComboBox::activated, this, [this] { line_.ipId = eInpVal->currentData().toInt(); });
    connect(eOutVal, &QComboBox::activated, this, [this] {
        // The prices are converted as typed: a price that is not one keeps the currency.
        if (!pricesTyped()) {
            // Puts the combo box back on the line's current selling currency.
            eOutVal->setCurrentIndex(eOutVal->findData(postedCurrency(line_.opId, own_)));
            return;
        }
        // readFields runs first, so the conversion starts from the typed prices rather than the
        // last shown ones.
        readFields();
        changeSellingCurrency(line_, eOutVal->currentData().toInt(), rates_);
        showLine();
    });
    // showLine fills every field from the line passed in; setText does not emit textEdited, so the
    // sum and sale-price handlers do not run on it.
    showLine();
    resize(sizeHint().width() + 40, sizeHint().height());
}

void TsrDostData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The count is selected for typing over when the dialog appears.
    dbCount->selectAll();
    dbCount->setFocus();
}

bool TsrDostData::pricesTyped()
{
    for (MoneyEdit *e : {dbInpPrice, dbOutPrice, dbSalePrice})
        if (e->isEnabled() && e->input().fault != MoneyInput::Fault::Empty && !e->takeMoney(*session_.prompt))
            return false;
    return true;
}

void TsrDostData::readFields()
{
    // The count is truncated to a whole number; the pattern of dbCount admits no decimals anyway.
    line_.count = int(numberOf(dbCount));
    line_.inPrice = priceOf(dbInpPrice);
    line_.outPrice = priceOf(dbOutPrice);
    line_.salePrice = priceOf(dbSalePrice);
    // The selling currency is not read here; line_.opId keeps its value unless a stock function
    // changes it.
    line_.ipId = eInpVal->currentData().toInt();
}

void TsrDostData::showLine()
{
    // Rewrites every field from line_, so values changed by the stock functions become visible;
    // the markup and discount percents are left as typed.
    dbCount->setText(QString::number(line_.count));
    dbInpPrice->setText(priceText(line_.inPrice));
    dbInpSum->setText(priceText(line_.sum()));
    dbOutPrice->setText(priceText(line_.outPrice));
    dbSalePrice->setText(priceText(line_.salePrice));
    // postedCurrency gives the id to look up from the line's currency and own_; an id that is not
    // offered makes findData return −1 and leaves the combo box blank.
    eInpVal->setCurrentIndex(eInpVal->findData(postedCurrency(line_.ipId, own_)));
    eOutVal->setCurrentIndex(eOutVal->findData(postedCurrency(line_.opId, own_)));
    showSerials();
}

void TsrDostData::showSerials()
{
    lblSerials->setText(
        line_.serials.isEmpty() ? QString() : QStringLiteral("серийни номера: %1").arg(line_.serials.size()));
}

void TsrDostData::btnCalc1Click()
{
    // Stops before readFields on a refused price, so showLine does not overwrite the typed text.
    if (!pricesTyped())
        return;
    readFields();
    // The markup percent is applied with the selected selling currency and the day's rates.
    applyMarkup(line_, numberOf(eNad), eOutVal->currentData().toInt(), rates_);
    showLine();
}

void TsrDostData::btnCalc2Click()
{
    if (!pricesTyped())
        return;
    readFields();
    applySupplierDiscount(line_, numberOf(eOtst));
    showLine();
}

void TsrDostData::lbTableClick()
{
    // Without the openDiscounts callback or the deliveries right, nothing happens.
    if (!openDiscounts || !session_.hasRight(Right::Deliveries))
        return;
    openDiscounts();
    // After the table closes, the discount for line_.idMarka and line_.idType is read again. When
    // none is found, eOtst keeps its text, and btnCalc2Click applies whatever it holds.
    if (const auto d = sales::deliveryDiscount(*session_.db, line_.idMarka, line_.idType))
        eOtst->setText(QString::number(*d));
    btnCalc2Click();
}

void TsrDostData::btnAddSNClick()
{
    // Prices are read before the dialog opens, so that showLine at the end does not drop typed
    // values.
    if (!pricesTyped())
        return;
    readFields();
    // The serial dialog gets the other lines of the delivery, so a serial used in any of them is
    // refused.
    TfrmSN sn(session_, line_.serials, others_, this);
    // Opens just below the button.
    sn.move(btnAddSN->mapToGlobal(QPoint(0, btnAddSN->height())));
    sn.exec();
    // The count follows the serials whenever they changed, down to 0 when all
    // were removed, so that the clerk types the count of pieces without serials.
    if (sn.serials() != line_.serials) {
        line_.serials = sn.serials();
        line_.count = int(line_.serials.size());
    }
    showLine();
}

void TsrDostData::BitBtn1Click()
{
    BitBtn1->setFocus();
    if (!pricesTyped())
        return;
    readFields();
    // showLine runs before the check result is shown, so the fields show line_ as it was checked.
    const LineCheck check = checkLine(line_, salePriceEditable_, rates_);
    showLine();
    if (!check.ok()) {
        session_.prompt->error(check.message);
        // A fault in any other field puts focus on the input price.
        QLineEdit *field = check.field == LineField::Count       ? dbCount
                           : check.field == LineField::OutPrice  ? dbOutPrice
                           : check.field == LineField::SalePrice ? dbSalePrice
                                                                 : dbInpPrice;
        field->selectAll();
        field->setFocus();
        return;
    }
    accept();
}

TfrmSN::TfrmSN(Session &session, QStringList serials, const QList<DeliveryLine> &others, QWidget *parent)
    : QDialog(parent), session_(session), serials_(std::move(serials)), others_(others)
{
    setObjectName(QStringLiteral("TfrmSN"));
    setWindowTitle(QStringLiteral("Серийни номера"));
    eSN = namedLineEdit(this, "eSN");
    // Serials are Latin letters, digits and "-", "/", "\".
    eSN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-/0-9A-Za-z\\\\]*")), eSN));
    eSN->setPlaceholderText(QStringLiteral("сериен номер и Enter"));
    listSN = new QListWidget(this);
    listSN->setObjectName(QStringLiteral("listSN"));
    btnAdd = namedButton(this, "btnAdd", QStringLiteral("Добави"));
    btnDel = namedButton(this, "btnDel", QStringLiteral("Премахни"));
    SpeedButton1 = namedButton(this, "SpeedButton1", QStringLiteral("Затвори"));
    auto *top = new QHBoxLayout;
    top->addWidget(eSN, 1);
    top->addWidget(btnAdd);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnDel);
    bottom->addStretch();
    bottom->addWidget(SpeedButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(listSN, 1);
    layout->addLayout(bottom);
    onEnterOnly(eSN, [this] { btnAddClick(); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSN::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSN::btnDelClick);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // A typed serial not added yet is added first; a refused one keeps the dialog open.
        if (!eSN->text().trimmed().isEmpty()) {
            btnAddClick();
            if (!eSN->text().trimmed().isEmpty())
                return;
        }
        accept();
    });
    refresh();
    resize(320, 360);
}

void TfrmSN::refresh()
{
    listSN->clear();
    listSN->addItems(serials_);
    // Removing needs a selected serial, so the button is off when the list is empty.
    btnDel->setEnabled(!serials_.isEmpty());
    setWindowTitle(QStringLiteral("Серийни номера (%1)").arg(serials_.size()));
}

void TfrmSN::btnAddClick()
{
    // The line being edited is added as a temporary line holding this dialog's serials, so
    // checkNewSerial finds a repeat within it as well as in the other lines.
    QList<DeliveryLine> all = others_;
    DeliveryLine mine;
    mine.serials = serials_;
    all << mine;
    const QString sn = eSN->text().trimmed();
    switch (checkNewSerial(*session_.db, all, sn)) {
    case SerialRefusal::EmptyOrRepeated: session_.prompt->error(serialRepeatedText()); break;
    case SerialRefusal::InStock:
        // A serial already in stock gets a warning rather than an error, but it is refused just
        // the same.
        session_.prompt->show(Prompt::errorCaption(), serialInStockText(), PromptIcon::Warning);
        break;
    case SerialRefusal::None:
        serials_ << sn;
        eSN->clear();
        refresh();
        // Selects the serial just added, which is the last row.
        listSN->setCurrentRow(int(serials_.size()) - 1);
        break;
    }
    // A refused serial stays in the field, selected for correction; after an accepted one the
    // field is empty and ready for the next.
    eSN->selectAll();
    eSN->setFocus();
}

void TfrmSN::btnDelClick()
{
    const int row = listSN->currentRow();
    // currentRow is −1 when nothing is selected.
    if (row < 0 || row >= serials_.size())
        return;
    serials_.removeAt(row);
    refresh();
}

} // namespace morlenta::stock
