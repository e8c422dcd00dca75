// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/SpinValue.h"

#include <algorithm>
#include <cstdlib>

namespace vnt::manager {

// Computes the values of a numeric field as pure functions: text is read into a 64-bit number,
// moved by a step and limited to the range on the way out. The limiting needs min <= max, and the
// functions that change a range keep that true by returning it unchanged otherwise.
int Clamped(qint64 value, const SpinRange& range) {
    return static_cast<int>(std::clamp<qint64>(value, range.min, range.max));
}

int ReadPosition(const QString& text, const SpinRange& range) {
    bool isNumber = false;
    // "99999999999" fits 64 bits and so is limited to the nearest end, while text too long even
    // for 64 bits fails to parse and gives the default, as empty text does.
    const qint64 value = text.toLongLong(&isNumber);
    return Clamped(isNumber ? value : range.defaultValue, range);
}

int StepSize(const SpinIncrements& increments, Qt::KeyboardModifiers held) {
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    if (!shift && !ctrl) return increments.normal;
    const int chosen =
        shift ? (ctrl ? increments.superSpeed : increments.extraSpeed) : increments.speed;
    // With the default increments and Shift held this is 1 + |100 - 1| = 100.
    return increments.normal + std::abs(chosen - increments.normal);
}

int SteppedPosition(const QString& text, const SpinRange& range, int step, int steps) {
    // 64-bit so that a step beyond the ends of int stops at the range instead of wrapping.
    return Clamped(qint64{ReadPosition(text, range)} + qint64{step} * steps, range);
}

SpinRange WithMin(SpinRange range, int min) {
    if (min > range.max) return range;
    range.min = min;
    range.defaultValue = std::max(range.defaultValue, min);
    return range;
}

SpinRange WithMax(SpinRange range, int max) {
    if (max < range.min) return range;
    range.max = max;
    range.defaultValue = std::min(range.defaultValue, max);
    return range;
}

SpinRange WithDefault(SpinRange range, int defaultValue) {
    if (defaultValue >= range.min && defaultValue <= range.max) range.defaultValue = defaultValue;
    return range;
}

QString NumericInput(const QString& text) {
    QString kept;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        // The position tested is that in the original text, not in what was kept: "5-3" becomes
        // "53", and "a-5" becomes "5" because its "-" stands second.
        if ((c >= u'0' && c <= u'9') || (c == u'-' && at == 0)) kept += c;
    }
    return kept;
}

}  // namespace vnt::manager
