// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ClientHeaderView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>

#include "manager/core/ClientListModel.h"

namespace vnt::manager {
namespace {

// Space between the box or button and the edge of its section.
constexpr int kPadding = 3;

}  // namespace

// Both check columns index two-element arrays by their column number, so kWriteColumn and
// kConfigColumn must stay 0 and 1. The buttons are children of the viewport, so they share the
// coordinates of the sections they cover.
ClientHeaderView::ClientHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    // The header's font is taken before it turns bold and given back to the buttons, which would
    // otherwise inherit the bold one.
    const QFont plain = font();
    QFont bold = plain;
    bold.setBold(true);
    setFont(bold);
    const char* const names[] = {"applyWriteButton", "applyConfigButton"};
    for (int type : {ClientListModel::kWriteColumn, ClientListModel::kConfigColumn}) {
        auto* button = new QToolButton(viewport());
        button->setObjectName(names[type]);
        button->setText(QStringLiteral("All"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(plain);
        connect(button, &QToolButton::clicked, this, [this, type] { emit applyClicked(type); });
        buttons_[static_cast<size_t>(type)] = button;
    }
    // The buttons are not part of the header's own layout, so whatever shifts, resizes, adds or
    // removes a section has to place them again.
    connect(this, &QHeaderView::sectionResized, this, &ClientHeaderView::PlaceButtons);
    connect(this, &QHeaderView::sectionMoved, this, &ClientHeaderView::PlaceButtons);
    connect(this, &QHeaderView::sectionCountChanged, this, &ClientHeaderView::PlaceButtons);
    connect(this, &QHeaderView::geometriesChanged, this, &ClientHeaderView::PlaceButtons);
}

QRect ClientHeaderView::CheckBoxRect(int logicalIndex) const {
    return CheckBoxRectIn(SectionRect(logicalIndex));
}

// Works on a given rectangle, so that painting and hit testing agree on where the box is. In a
// section 24 pixels high a 16 pixel box starts at (24 - 16) / 2 = 4 below the top.
QRect ClientHeaderView::CheckBoxRectIn(const QRect& section) const {
    const QSize size = CheckBoxSize();
    return {
        QPoint(section.left() + kPadding, section.top() + (section.height() - size.height()) / 2),
        size};
}

// Accepts the two check columns; at() throws std::out_of_range for another number, a negative one
// included, since the cast makes that huge.
QToolButton& ClientHeaderView::ApplyButton(int columnType) const {
    return *buttons_.at(static_cast<size_t>(columnType));
}

// The button's width follows from its caption, so a new caption calls for placing the buttons
// again.
void ClientHeaderView::SetApplyCaption(const QString& caption) {
    for (QToolButton* button : buttons_) button->setText(caption);
    PlaceButtons();
}

void ClientHeaderView::SetApplyButtonsEnabled(bool on) {
    for (QToolButton* button : buttons_) button->setEnabled(on);
}

QString ClientHeaderView::HintOf(int logicalIndex) const {
    if (HasCheckBox(logicalIndex)) return hints_[static_cast<size_t>(logicalIndex)];
    // logicalIndexAt gives -1 where the mouse is beyond the last section.
    if (logicalIndex < 0 || !model()) return {};
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    // The drawn text equals the full one when nothing was cut, and then there is nothing to add.
    return ShownText(logicalIndex) == text ? QString() : text;
}

// Goes through the same SectionOption, LabelRect and Elided as the painting does; a change to the
// drawing that bypasses them would make the hints disagree with what is seen.
QString ClientHeaderView::ShownText(int logicalIndex) const {
    const QStyleOptionHeader header = SectionOption(SectionRect(logicalIndex), logicalIndex);
    return Elided(header.text, LabelRect(header, logicalIndex));
}

void ClientHeaderView::SetHints(const QString& writeHint, const QString& configHint) {
    hints_ = {writeHint, configHint};
}

void ClientHeaderView::PlaceButtons() {
    for (int type : {ClientListModel::kWriteColumn, ClientListModel::kConfigColumn})
        PlaceButton(ApplyButton(type), type);
}

// Measures from the section's left edge. A section at 100, 120 wide, with a button of 26 puts the
// button at 100 + 120 - 26 - 3 = 191.
void ClientHeaderView::PlaceButton(QToolButton& button, int logicalIndex) {
    const int sectionLeft = sectionViewportPosition(logicalIndex);
    const QFontMetrics metrics(button.font());
    // Leaves a pixel free above and below in a low header; the later max keeps the height from
    // going negative while the viewport has next to none.
    const int height = std::min(metrics.height() + 2, viewport()->height() - 2);
    const QSize size(ButtonWidth(button), std::max(height, 0));
    const int left = sectionLeft + sectionSize(logicalIndex) - size.width() - kPadding;
    button.setGeometry(QRect(QPoint(left, (viewport()->height() - size.height()) / 2), size));
    // The model may have no columns yet, which the comparison with count() covers. A section whose
    // left edge is scrolled out of view loses its button too, as does one whose button would start
    // beyond the right edge.
    const bool shown = logicalIndex < count() && !isSectionHidden(logicalIndex);
    button.setVisible(shown && sectionLeft >= 0 && left < viewport()->width());
}

void ClientHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (HasCheckBox(logicalIndex))
        PaintCheckSection(painter, rect, logicalIndex);
    else
        PaintTextSection(painter, rect, logicalIndex);
}

QStyleOptionHeader ClientHeaderView::SectionOption(const QRect& rect, int logicalIndex) const {
    QStyleOptionHeader header;
    initStyleOption(&header);
    initStyleOptionForIndex(&header, logicalIndex);
    // The rectangle is set last because initStyleOption fills in that of the whole header.
    header.rect = rect;
    return header;
}

// Just the caption with a little room: the column's own text must stay readable beside it.
int ClientHeaderView::ButtonWidth(const QToolButton& button) {
    return QFontMetrics(button.font()).horizontalAdvance(button.text()) + 2 * kPadding;
}

QRect ClientHeaderView::SectionRect(int logicalIndex) const {
    return {sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
            viewport()->height()};
}

// For a check column header.rect must still be the whole section. With a section from 100 to 219,
// a box 16 wide and a button of 26, the box ends at 118, so the heading runs from 121 to 219 - 26
// - 3 = 190, one pixel short of the button.
QRect ClientHeaderView::LabelRect(const QStyleOptionHeader& header, int logicalIndex) const {
    if (!HasCheckBox(logicalIndex))
        return style()->subElementRect(QStyle::SE_HeaderLabel, &header, this);
    const QRect& section = header.rect;
    const int left = CheckBoxRectIn(section).right() + kPadding;
    const int right = section.right() - ButtonWidth(ApplyButton(logicalIndex)) - kPadding;
    return {QPoint(left, section.top()), QPoint(right, section.bottom())};
}

// The style would clip a text too long for its room at both ends, as it centres it.
QString ClientHeaderView::Elided(const QString& text, const QRect& label) const {
    return QFontMetrics(font()).elidedText(text, Qt::ElideRight, label.width());
}

// The style's section with its sort arrow and its heading, cut where it is too long.
void ClientHeaderView::PaintTextSection(QPainter* painter, const QRect& rect,
                                        int logicalIndex) const {
    painter->save();
    QStyleOptionHeader header = SectionOption(rect, logicalIndex);
    header.text = Elided(header.text, LabelRect(header, logicalIndex));
    style()->drawControl(QStyle::CE_Header, &header, painter, this);
    painter->restore();
}

// The section's frame, the check box at its left and the heading beside it; the apply button is
// a child widget that covers the right end.
void ClientHeaderView::PaintCheckSection(QPainter* painter, const QRect& rect,
                                         int logicalIndex) const {
    painter->save();
    QStyleOptionHeader header = SectionOption(rect, logicalIndex);
    // The frame goes first, since it fills the section and would cover the box and the heading.
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);

    QStyleOptionButton box;
    box.initFrom(this);
    box.rect = CheckBoxRectIn(rect);
    box.state |= IsChecked(logicalIndex) ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);

    // From here on the option describes the heading's room and no longer the section, so nothing
    // that needs the section's rectangle may follow.
    header.rect = LabelRect(header, logicalIndex);
    header.text = Elided(header.text, header.rect);
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_HeaderLabel, &header, painter, this);
    painter->restore();
}

// A left press on a box stops here, so the base class neither sorts by the column nor starts to
// drag it. The signal carries the wanted state; the box itself changes once the model's header
// data does.
void ClientHeaderView::mousePressEvent(QMouseEvent* event) {
    const int column = CheckBoxAt(event->position().toPoint());
    if (column < 0 || event->button() != Qt::LeftButton) return QHeaderView::mousePressEvent(event);
    emit checkBoxClicked(column, !IsChecked(column));
    event->accept();
}

// The second click of a double click toggles the box again, as it would on a check box.
void ClientHeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Away from the boxes this reaches the base class's press handler and not its double-click
    // handler, so a double click does not emit sectionDoubleClicked.
    mousePressEvent(event);
}

// Tool tips are answered here in full, so the base class's lookup of the model's tool tip role
// does not run. An empty hint hides the tip left over from a neighbouring section.
bool ClientHeaderView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString hint = HintOf(logicalIndexAt(help->pos()));
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), hint, this);
    return true;
}

void ClientHeaderView::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    PlaceButtons();
}

bool ClientHeaderView::HasCheckBox(int logicalIndex) {
    return logicalIndex == ClientListModel::kWriteColumn ||
           logicalIndex == ClientListModel::kConfigColumn;
}

// Without a model, or where the model gives no check state, the box counts as unticked; so does a
// partially checked state.
bool ClientHeaderView::IsChecked(int logicalIndex) const {
    return model() &&
           model()->headerData(logicalIndex, Qt::Horizontal, Qt::CheckStateRole).toInt() ==
               Qt::Checked;
}

QSize ClientHeaderView::CheckBoxSize() const {
    return {style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)};
}

// Tests the column first, so a point outside the sections (-1) never gets as far as a rectangle.
int ClientHeaderView::CheckBoxAt(const QPoint& point) const {
    const int column = logicalIndexAt(point);
    return HasCheckBox(column) && CheckBoxRect(column).contains(point) ? column : -1;
}

}  // namespace vnt::manager
