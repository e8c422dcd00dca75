// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saving the server log to a text file: the file name proposed for it, the save dialog's filter
// and the writing itself. No widgets; the Server Log page shows the dialog.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vnt::manager {

// "VantorServerLog_DD-MM-YY_HH-NN-SS.txt" for the given local time.
QString ProposedServerLogName(const QDateTime& now);

// A filter written as pairs "description|pattern|description|pattern" (patterns separated by
// ";") in the dialog's form "description (pattern pattern);;...". A description that already
// ends with its patterns in parentheses keeps them once; a last description without a pattern
// is dropped. An empty text gives no filter.
QString DialogFilter(const QString& pairs);

// Writes the lines, each ended by a line feed, replacing the file as a whole (a failed write
// leaves any earlier file as it was). Returns the reason of a failure; empty when written.
QString WriteLogLines(const QString& path, const QStringList& lines);

}  // namespace vnt::manager
