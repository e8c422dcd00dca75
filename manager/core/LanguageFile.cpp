// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/LanguageFile.h"

#include <QStringDecoder>

namespace {

// Decodes the whole file at once and then takes it apart line by line, keeping what can be read: a
// bad line or invalid UTF-8 sets damaged, and parsing goes on.
constexpr qsizetype MaxTextLength = 1024;

bool IsComment(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith('#');
}

}  // namespace

LanguageFileContent ParseLanguageFile(const QByteArray& bytes) {
    LanguageFileContent content;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) content.damaged = true;
    // A byte order mark left here would stick to the first number and make toInt fail.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    for (QString line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (IsComment(line)) continue;
        const qsizetype equals = line.indexOf('=');
        bool isNumber = false;
        // A line without "=" or with nothing before it leaves isNumber false and so counts as
        // damage.
        const int id = equals > 0 ? line.left(equals).trimmed().toInt(&isNumber) : 0;
        if (!isNumber || id < 0) {
            content.damaged = true;
            continue;
        }
        // Only the first "=" separates: "12=a=b" stores "a=b" under 12. A repeated number replaces
        // the earlier text.
        content.strings.insert(id, line.mid(equals + 1).left(MaxTextLength));
    }
    return content;
}
