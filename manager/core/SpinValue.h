// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the manager's numeric fields: a value kept inside a range, a default for
// text that is no number, and the step that the held modifier keys choose (Ctrl, Shift, or
// both step faster). No widgets: the spin edit reads and writes its text through these.
#include <QString>
#include <QtGlobal>
#include <limits>

namespace vnt::manager {

struct SpinRange {
    int min = 0;
    int max = std::numeric_limits<int>::max();
    int defaultValue = 0;
};

struct SpinIncrements {
    int normal = 1;
    int speed = 10;         // Ctrl held
    int extraSpeed = 100;   // Shift held
    int superSpeed = 1000;  // Shift and Ctrl held
};

// The value limited to the range.
int Clamped(qint64 value, const SpinRange& range);
// The field's text as a number limited to the range (a number below or above it becomes the
// nearest end); the default when the text is no number.
int ReadPosition(const QString& text, const SpinRange& range);
// The distance of one step with these modifiers held: the normal increment plus the distance
// from it to the chosen speed increment, so a step moves by the speed increment itself.
int StepSize(const SpinIncrements& increments, Qt::KeyboardModifiers held);
// The position after a number of steps up (positive) or down (negative) from the text's
// position, limited to the range.
int SteppedPosition(const QString& text, const SpinRange& range, int step, int steps);

// The range after setting its lowest value: ignored above the highest; else the default is
// raised to it when below.
SpinRange WithMin(SpinRange range, int min);
// The range after setting its highest value: ignored below the lowest; else the default is
// lowered to it when above.
SpinRange WithMax(SpinRange range, int max);
// The range after setting its default: accepted only inside the range.
SpinRange WithDefault(SpinRange range, int defaultValue);

// What typing or pasting leaves of a text: digits, and "-" only as its first character.
QString NumericInput(const QString& text);

}  // namespace vnt::manager
