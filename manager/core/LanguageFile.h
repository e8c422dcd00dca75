// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the manager's language module, a UTF-8 text file of numbered strings: one "number=text"
// per line. Blank lines and lines that begin with "#" are comments. A text is cut after 1024
// characters.
#include <QByteArray>
#include <QHash>
#include <QString>

struct LanguageFileContent {
    QHash<int, QString> strings;
    // Some line was not "number=text", or the bytes were not valid UTF-8; the readable lines are
    // kept all the same.
    bool damaged = false;
};

LanguageFileContent ParseLanguageFile(const QByteArray& bytes);
