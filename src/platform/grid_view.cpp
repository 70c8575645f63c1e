/*
 * Paints a grid's rows in two interchangeable views and draws the bar of totals under them. Each
 * view holds its own GridPreview state, a column and a switch. Its setPreview changes that state
 * through changePreview and then lays out or resizes the rows again, because GridDelegate reads
 * the same state to double each row's height and keep the cell text in the upper half. The tree
 * paints group captions and preview lines row by row. The flat table paints preview lines in one
 * pass over the visible rows. GridFooter aligns totals to whichever header it follows, and
 * GridColumnChooser reports ticked columns by signal.
 */
#include "platform/grid_view.h"

#include "platform/grid_model.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace morlenta {

// Walks visual positions from left to right and maps each one to its logical index, so the result
// stays the leftmost shown column after sections are dragged; e.g. logical 3 moved to the front
// and shown gives 3.
int firstShownSection(const QHeaderView *header)
{
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    // Reached when the header is empty or every section is hidden; callers then paint no caption,
    // preview or count.
    return -1;
}

bool GridPreview::changePreview(int column, bool on)
{
    // Setting the same column and switch again reports no change, so the views skip a relayout.
    if (column == previewColumn_ && on == previewOn_)
        return false;
    previewColumn_ = column;
    previewOn_ = on;
    return true;
}

namespace {

// The preview text of a data row in the lower half of its row, from the
// first shown column to the right edge.
void paintPreview(QPainter *painter, const GridModel &m, int column, const QModelIndex &index,
                  const QRect &row, int left, int right, const QStyleOptionViewItem &option, bool selected)
{
    // The row is mapped to its source row and the preview column's raw value is formatted by the
    // model; simplified() folds line breaks and runs of spaces so the text fits one line.
    const QString text = m.displayText(column, m.rawValue(m.sourceRow(index), column)).simplified();
    QFont italic = option.font;
    italic.setItalic(true);
    painter->setFont(italic);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Link));
    const int h = row.height();
    // Lower half: for h = 41 the text starts at top + 20 with height 21, so an odd pixel goes to
    // the preview; the width stops 4 pixels short of the right edge.
    const QRect r(left, row.top() + h / 2, right - left - 4, h - h / 2);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(italic).elidedText(text, Qt::ElideRight, r.width()));
}

} // namespace

GridTreeView::GridTreeView(QWidget *parent) : QTreeView(parent)
{
    // One row height for all rows: the view then never measures rows one by
    // one, which keeps 100 000 rows fast.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    // The view itself is passed as the GridPreview, so the delegate sizes and paints cells from
    // this view's preview state.
    setItemDelegate(new GridDelegate(this, this));
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorClearable(true);
    // Starts unsorted; with a clearable indicator a third click on a header returns to this state.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

GridModel *GridTreeView::gridModel() const
{
    return qobject_cast<GridModel *>(model());
}

void GridTreeView::setPreview(int column, bool on)
{
    if (!changePreview(column, on))
        return;
    // The row height changes; uniform rows take it from the delegate again.
    doItemsLayout();
    viewport()->update();
}

int GridTreeView::firstVisualColumn() const
{
    return firstShownSection(header());
}

void GridTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // The base call draws the cells first, with the delegate putting cell text in the upper half;
    // the caption or preview line is then painted over them.
    QTreeView::drawRow(painter, option, index);
    GridModel *m = gridModel();
    const int first = firstVisualColumn();
    if (!m || first < 0)
        return;
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // Indentation applies only with root decoration, which the constructor turns off, so indent is
    // normally 0.
    const int indent = rootIsDecorated() ? indentation() * (depth + 1) : 0;
    // Text starts 4 pixels inside the leftmost shown column, wherever that column has been moved.
    const int left = columnViewportPosition(first) + indent + 4;
    // Selection picks the pen so the text stays readable on the highlight.
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    // Saved and restored so the pen and font set here do not leak into the painting of later rows.
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));

    if (m->isGroup(index)) {
        // The group caption runs over the empty cells up to the first sum on its right.
        int right = viewport()->width();
        // Right starts at the viewport edge and moves left to each shown summed column that begins
        // inside the span; e.g. left 10 with sums at 200 and 350 gives right 200.
        for (int c = 0; c < m->columnCount(); ++c) {
            if (!m->isSummed(c) || isColumnHidden(c))
                continue;
            const int x = columnViewportPosition(c);
            if (x >= left && x < right)
                right = x;
        }
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QRect r(left, option.rect.top(), right - left - 4, option.rect.height());
        // The caption comes from column 0 of the same row through GroupTextRole, whichever column
        // is shown first.
        const QString text = index.sibling(index.row(), 0).data(GridModel::GroupTextRole).toString();
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(text, Qt::ElideRight, r.width()));
    } else if (previewOn()) {
        // Only data rows get a preview line, and only while the preview is on with a column set.
        paintPreview(painter, *m, previewColumn(), index, option.rect, left, viewport()->width(), option,
                     selected);
    }
    painter->restore();
}

GridFlatView::GridFlatView(QWidget *parent) : QTableView(parent)
{
    // As the tree shows a list: whole rows, no grid lines, no row numbers, Tab leaves the list.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // With Fixed sizing every row takes the default section size, which updateRowHeight sets.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new GridDelegate(this, this));
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSortIndicatorClearable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    updateRowHeight();
}

GridModel *GridFlatView::gridModel() const
{
    return qobject_cast<GridModel *>(model());
}

void GridFlatView::setPreview(int column, bool on)
{
    if (!changePreview(column, on))
        return;
    // Table rows take their height from the vertical header, not from the delegate per row, so the
    // height is computed again.
    updateRowHeight();
    viewport()->update();
}

void GridFlatView::updateRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // An invalid index gives the delegate's base line height, doubled while the preview is on.
    const int h = itemDelegate()->sizeHint(option, QModelIndex()).height();
    // A minimum of 1 keeps a small default height from being raised to the header's style minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
}

QModelIndex GridFlatView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Keys move from row to row as in the tree: Home and End to the first and
    // last row, the arrows sideways scroll the list.
    const QModelIndex current = currentIndex();
    switch (action) {
    case MoveHome:
    case MoveEnd: {
        // End lets the model settle its count before rowCount is read, so it goes to the last row
        // of that count.
        if (auto *grid = qobject_cast<GridModel *>(model()); grid && action == MoveEnd)
            grid->settleCount();
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (rows == 0)
            return {};
        // Keeps the current column; with no current cell it takes the leftmost shown column, or 0
        // when none is shown, since max clamps the -1.
        const int column =
            current.isValid() ? current.column() : std::max(0, firstShownSection(horizontalHeader()));
        return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    case MoveLeft:
    case MoveRight:
        // Left and Right do not change the current cell; they scroll the list one step and return
        // the current index as it was.
        horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                : QAbstractSlider::SliderSingleStepAdd);
        return current;
    // Up, Down, paging and the other moves use the table's own handling.
    default: return QTableView::moveCursor(action, modifiers);
    }
}

void GridFlatView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // To a row: the list does not move sideways to the cell clicked or kept.
    const int x = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    // Restoring the horizontal position leaves only the vertical scroll of the base call.
    horizontalScrollBar()->setValue(x);
}

void GridFlatView::paintEvent(QPaintEvent *event)
{
    // Cells are painted first; the preview lines then go on the same viewport above them.
    QTableView::paintEvent(event);
    GridModel *m = gridModel();
    const int first = firstShownSection(horizontalHeader());
    if (!previewOn() || !m || first < 0 || m->rowCount() == 0)
        return;
    // rowAt gives -1 below the last row, so bottom falls back to the last row and top is clamped
    // to 0 in the loop.
    const int top = rowAt(0);
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = m->rowCount() - 1;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // No indent term: the flat table has no tree levels.
    const int left = columnViewportPosition(first) + 4;
    for (int r = std::max(top, 0); r <= bottom; ++r) {
        const QModelIndex index = m->index(r, 0);
        const QRect row(0, rowViewportPosition(r), viewport()->width(), rowHeight(r));
        // Rows are top level, so selection is checked with an invalid parent.
        const bool selected = selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
        paintPreview(&painter, *m, previewColumn(), index, row, left, viewport()->width(), option, selected);
    }
}

GridDelegate::GridDelegate(QAbstractItemView *view, const GridPreview *preview)
    : QStyledItemDelegate(view), preview_(preview)
{
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // A line is at least the font height plus 4; e.g. 16 gives 20, and 40 with the preview on.
    const int line = option.fontMetrics.height() + 4;
    s.setHeight(qMax(s.height(), line) * (preview_->previewOn() ? 2 : 1));
    return s;
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    // Group rows have no preview line; their sums stay in the middle of the row.
    if (!preview_->previewOn() || index.data(GridModel::IsGroupRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // With the preview line the cell's own text takes the upper half.
    QStyleOptionViewItem opt = option;
    // Fills in the cell's text, alignment, font and state from the index before the text is taken
    // out.
    initStyleOption(&opt, index);
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : nullptr;
    // Without a widget there is no style to draw with, and the cell stays blank.
    if (!style)
        return;
    const QString text = opt.text;
    // The text is cleared so the style draws background, selection and focus without it; the text
    // is then drawn in the upper half only.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    // The upper half is inset by 4 pixels on each side and has half the cell's height.
    QRect top = opt.rect.adjusted(4, 0, -4, 0);
    top.setHeight(opt.rect.height() / 2);
    painter->save();
    painter->setPen(
        opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    // The cell's horizontal alignment is kept, e.g. right-aligned amounts, while the text is
    // centred vertically in the upper half.
    painter->drawText(top, int(opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, top.width()));
    painter->restore();
}

GridFooter::GridFooter(QAbstractItemView *view, QHeaderView *header, GridModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("pFooter"));
    follow(view, header);
    // After a model reset the set of summed columns may differ, so visibility is decided again.
    connect(model_, &QAbstractItemModel::modelReset, this, &GridFooter::refresh);
    refresh();
}

void GridFooter::follow(QAbstractItemView *view, QHeaderView *header)
{
    // Old connections are dropped first, so after a switch between tree and table only the current
    // header and scroll bar repaint the footer.
    for (const QMetaObject::Connection &c : std::as_const(followed_))
        disconnect(c);
    view_ = view;
    header_ = header;
    auto update = [this] { this->update(); };
    // Section positions come from the header, so resizing, moving or scrolling sideways must
    // repaint the footer.
    followed_ = {connect(header_, &QHeaderView::sectionResized, this, update),
                 connect(header_, &QHeaderView::sectionMoved, this, update),
                 connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, update)};
    update();
}

void GridFooter::refresh()
{
    bool any = false;
    for (int c = 0; c < model_->columnCount(); ++c)
        any = any || model_->isSummed(c);
    setVisible(any);
    update();
}

QSize GridFooter::sizeHint() const
{
    // The width is nominal; the height is one line plus 8 pixels.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    // Header positions are viewport coordinates; adding the viewport's left edge within the view
    // lines the totals up under the columns.
    const int offset = view_->viewport()->geometry().left();
    // Clipping to the viewport's span keeps sections scrolled out of sight from painting into the
    // margins.
    p.setClipRect(QRect(offset, 0, view_->viewport()->width(), height()));
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (!model_->isSummed(c) || header_->isSectionHidden(c))
            continue;
        const QRect r(offset + header_->sectionViewportPosition(c) + 4, 0, header_->sectionSize(c) - 8,
                      height());
        // A long list's sums come a moment after its rows.
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                   model_->totalsPending() ? QStringLiteral("…") : model_->sumText(c, model_->total(c)));
    }
    const int first = firstShownSection(header_);
    // The count is shown only when the first shown column has no sum, so it never overlaps a
    // total.
    if (first >= 0 && !model_->isSummed(first)) {
        // The count runs over the columns without sums, as a group's caption does.
        const int left = header_->sectionViewportPosition(first);
        int right = view_->viewport()->width();
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (!model_->isSummed(c) || header_->isSectionHidden(c))
                continue;
            const int x = header_->sectionViewportPosition(c);
            // The comparison is strict, so a sum starting exactly at the first column does not end
            // the span.
            if (x > left && x < right)
                right = x;
        }
        const QRect r(offset + left + 4, 0, right - left - 8, height());
        p.drawText(
            r, Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Записи: %1")
                .arg(model_->countPending() ? QStringLiteral("…") : QString::number(model_->leafCount())));
    }
}

GridColumnChooser::GridColumnChooser(GridModel *model, std::function<bool(int)> offered, QWidget *parent)
    : QWidget(parent, Qt::Tool), model_(model), offered_(std::move(offered))
{
    setObjectName(QStringLiteral("TfmColumns"));
    setWindowTitle(QStringLiteral("Избор на колони"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Отметнете колоните, които да се виждат:"), this);
    hint->setObjectName(QStringLiteral("lblColumns"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstColumns"));
    layout->addWidget(list_);
    // filling_ is set while refresh ticks items, so only the user's clicks emit columnToggled.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!filling_)
            Q_EMIT columnToggled(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    resize(220, 320);
}

void GridColumnChooser::refresh(const QHeaderView *h)
{
    filling_ = true;
    list_->clear();
    // Items follow the header's visual order and store the logical index, so a toggle names the
    // right column after sections are moved.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        // An empty offered_ lists every column.
        if (offered_ && !offered_(logical))
            continue;
        auto *item = new QListWidgetItem(model_->caption(logical), list_);
        item->setData(Qt::UserRole, logical);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(h->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
    filling_ = false;
}

void GridColumnChooser::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The signal is emitted after the base handling of the close event.
    Q_EMIT closed();
}

} // namespace morlenta
