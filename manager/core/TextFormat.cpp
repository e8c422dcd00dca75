// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/TextFormat.h"

// Copies the format one character at a time and replaces each recognised two-character mark: "%d
// of %s" with "3" and "x" gives "3 of x".
QString FormatText(const QString& format, const QStringList& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar mark = i + 1 < format.size() ? format[i + 1] : QChar();
        if (format[i] != '%' || (mark != 's' && mark != 'd' && mark != '%')) {
            result += format[i];
            continue;
        }
        if (mark == '%')
            result += '%';
        else if (next < arguments.size())
            result += arguments[next++];
        else
            ++next;
        // Skips the mark's second character, so "%%s" yields "%s" and takes no argument.
        ++i;
    }
    return result;
}
