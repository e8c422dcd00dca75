// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's numeric field: an integer in a text field with up/down arrows, kept inside a
// range, with a default for empty or unreadable text. Ctrl, Shift, or both held make a step
// (arrow click, Up/Down key, wheel) move by 10, 100 or 1000; Page Up and Page Down jump to the
// ends of the range. Typing and pasting keep digits and a leading "-" only; an emptied field
// shows the default at once; leaving the field pulls its value into the range. Built on
// QAbstractSpinBox so that it is drawn as the style's own spin box. Main thread only.
#include <QAbstractSpinBox>

#include "manager/core/SpinValue.h"

namespace vnt::manager {

class StdSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit StdSpinEdit(QWidget* parent = nullptr);

    // The text as a number inside the range; the default when it is no number.
    int Position() const;
    // Shows the value, limited to the range.
    void SetPosition(int value);

    int Min() const { return range_.min; }
    int Max() const { return range_.max; }
    int DefaultValue() const { return range_.defaultValue; }
    // Ignored above Max; raises the position and the default to it when they are below.
    void SetMin(int value);
    // Ignored below Min; lowers the position and the default to it when they are above.
    void SetMax(int value);
    // Ignored outside Min..Max.
    void SetDefaultValue(int value);

    const SpinIncrements& Increments() const { return increments_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The text changed to something not empty (emptying it shows the default, which changes it
    // again).
    void changed();
    // The focus moved from the field to another control, after its value was pulled into the
    // range.
    void left();

  protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Steps up (positive) or down (negative) by the step the held modifiers choose.
    void Step(int steps, Qt::KeyboardModifiers held);
    void TextEdited(const QString& text);

    SpinRange range_;
    SpinIncrements increments_;
    int wheelRemainder_ = 0;
};

}  // namespace vnt::manager
