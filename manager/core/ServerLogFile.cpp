// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ServerLogFile.h"

#include <system_error>

#include "common/AtomicFile.h"

namespace vnt::manager {

// Prepares and performs the saving of the server log: a file name from the time, a filter for the
// dialog, then the write. The functions share no state.
QString ProposedServerLogName(const QDateTime& now) {
    return "VantorServerLog_" + now.toString("dd-MM-yy_HH-mm-ss") + ".txt";
}

QString DialogFilter(const QString& pairs) {
    const QStringList parts = pairs.split('|');
    QStringList filters;
    // Steps by pairs; requiring i + 1 to exist drops an unpaired last part.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = "(" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
        // "Log|*.txt;*.log" becomes "Log (*.txt *.log)".
        filters << (description.endsWith(patterns) ? description : description + " " + patterns);
    }
    return filters.join(";;");
}

QString WriteLogLines(const QString& path, const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + '\n';
    try {
        WriteFileAtomically(path.toStdString(), text.toStdString(), FileSync::ToDisk);
        // Empty text means success; only a std::system_error becomes a reason, other exceptions
        // pass through.
        return {};
    } catch (const std::system_error& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

}  // namespace vnt::manager
