// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/NaturalOrder.h"

namespace {

// The run of ASCII digits that starts at from; from is moved past it.
QStringView DigitRun(const QString& text, qsizetype& from) {
    const qsizetype start = from;
    while (from < text.size() && text[from] >= u'0' && text[from] <= u'9') ++from;
    return QStringView(text).mid(start, from - start);
}

QStringView WithoutLeadingZeros(QStringView digits) {
    while (digits.size() > 1 && digits.front() == u'0') digits = digits.mid(1);
    return digits;
}

// Longer numbers are larger; of equal length the digits decide.
int CompareNumbers(QStringView left, QStringView right) {
    left = WithoutLeadingZeros(left);
    right = WithoutLeadingZeros(right);
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

int NaturalCompare(const QString& left, const QString& right) {
    qsizetype i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (IsDigit(left[i]) && IsDigit(right[j])) {
            if (int order = CompareNumbers(DigitRun(left, i), DigitRun(right, j))) return order;
            continue;
        }
        const QChar a = left[i++].toCaseFolded(), b = right[j++].toCaseFolded();
        if (a != b) return a < b ? -1 : 1;
    }
    return (left.size() - i > 0) - (right.size() - j > 0);
}
