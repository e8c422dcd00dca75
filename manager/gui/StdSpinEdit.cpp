// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/StdSpinEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include "manager/gui/FocusLeaving.h"

namespace vnt::manager {

// The text of the line edit is the only store of the value: Position() reads it through the range,
// and arrows, keys and wheel write a new number back through SetPosition(). Whatever changes the
// text, typing or code, arrives in TextEdited(), which announces it. Typing may leave a number
// outside the range in the field until focus moves to another control.
StdSpinEdit::StdSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText(QString::number(range_.defaultValue));
    connect(lineEdit(), &QLineEdit::textChanged, this, &StdSpinEdit::TextEdited);
}

int StdSpinEdit::Position() const {
    return ReadPosition(text(), range_);
}

void StdSpinEdit::SetPosition(int value) {
    const QString shown = QString::number(Clamped(value, range_));
    // Text that already shows the value is left alone, which keeps the caret where it is; "007"
    // for 7 differs and is rewritten.
    if (shown != text()) lineEdit()->setText(shown);
}

void StdSpinEdit::SetMin(int value) {
    range_ = WithMin(range_, value);
    if (range_.min == value && Position() < value) SetPosition(value);
    // sizeHint() measures the ends of the range, so the layout has to ask for it again.
    updateGeometry();
}

void StdSpinEdit::SetMax(int value) {
    range_ = WithMax(range_, value);
    if (range_.max == value && Position() > value) SetPosition(value);
    updateGeometry();
}

void StdSpinEdit::SetDefaultValue(int value) {
    range_ = WithDefault(range_, value);
}

// Only the sign of steps counts. The base class can pass 10 when Ctrl is held, and Step() applies
// the modifiers itself, so using the count would apply them twice.
void StdSpinEdit::stepBy(int steps) {
    // The arrows: the modifiers held at the click choose the step.
    Step(steps < 0 ? -1 : 1, QGuiApplication::keyboardModifiers());
}

QValidator::State StdSpinEdit::validate(QString& input, int& pos) const {
    // Characters that may not stand are dropped rather than refusing the whole edit, so a
    // pasted "1 025" still gives 1025; the caret keeps its place among the kept characters.
    pos = static_cast<int>(NumericInput(input.left(pos)).size());
    // The caret must be worked out before this line replaces the text: in "1 025" with the caret
    // at 3, the left part "1 0" keeps "10", so the caret moves to 2.
    input = NumericInput(input);
    return QValidator::Acceptable;
}

QSize StdSpinEdit::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = std::max(metrics.horizontalAdvance(QString::number(range_.min)),
                                   metrics.horizontalAdvance(QString::number(range_.max)));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(textWidth + metrics.horizontalAdvance(u' ') + 2,
                        lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize StdSpinEdit::minimumSizeHint() const {
    return sizeHint();
}

QAbstractSpinBox::StepEnabled StdSpinEdit::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    StepEnabled enabled = StepNone;
    const int position = Position();
    if (position < range_.max) enabled |= StepUpEnabled;
    if (position > range_.min) enabled |= StepDownEnabled;
    return enabled;
}

void StdSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            return Step(1, event->modifiers());
        case Qt::Key_Down:
            return Step(-1, event->modifiers());
        case Qt::Key_PageUp:
            return SetPosition(range_.max);
        case Qt::Key_PageDown:
            return SetPosition(range_.min);
        default:
            QAbstractSpinBox::keyPressEvent(event);
    }
}

void StdSpinEdit::wheelEvent(QWheelEvent* event) {
    // Accepted even when read-only, so the wheel does not scroll whatever surrounds the field.
    event->accept();
    if (isReadOnly()) return;
    // A wheel notch is 120; fine wheels and touchpads send parts of one, which add up.
    constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / kNotch;
    // The remainder keeps its sign: two turns of 80 make 160, one step up with 40 kept, and two of
    // -80 make one step down with -40 kept.
    wheelRemainder_ %= kNotch;
    if (notches != 0) Step(notches, event->modifiers());
}

void StdSpinEdit::focusOutEvent(QFocusEvent* event) {
    const bool leaving = LeavesForAnotherControl(*event);
    // Done before the base class and left() report the end of editing, so their listeners read the
    // corrected text.
    if (leaving) SetPosition(Position());
    QAbstractSpinBox::focusOutEvent(event);
    if (leaving) emit left();
}

void StdSpinEdit::Step(int steps, Qt::KeyboardModifiers held) {
    SetPosition(SteppedPosition(text(), range_, StepSize(increments_, held), steps));
}

void StdSpinEdit::TextEdited(const QString& text) {
    // Setting the default changes the text again and re-enters this method with a number, so
    // emptying the field gives one changed(), not two.
    if (text.isEmpty())
        SetPosition(range_.defaultValue);
    else
        emit changed();
}

}  // namespace vnt::manager
