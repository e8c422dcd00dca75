// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/DebugTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <system_error>

#include "common/AtomicFile.h"

// Collects trace lines in memory and mirrors them to a file, and does nothing until SetEnabled
// turns it on. DoLog is the one way in: it stores the line, then appends it if the file is whole
// or else writes all the lines anew, and finally announces it.
DebugTrace::DebugTrace(QString desktopFolder, QObject* parent)
    : QObject(parent), desktopFolder_(std::move(desktopFolder)) {}

QString DebugTrace::DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString DebugTrace::FilePath() const {
    return QDir(desktopFolder_).filePath(FileName);
}

void DebugTrace::LogTitle(const QString& version) {
    DoLog("Vantor Client Manager " + version + " debug file");
    DoLog(QString(72, '-'));
}

void DebugTrace::DoLog(const QString& text) {
    if (!enabled_) return;
    lines_ << text;
    // The desktop folder is never created for the trace.
    if (!desktopFolder_.isEmpty() && QFileInfo(desktopFolder_).isDir()) {
        // False at first and after a failed write, so the next line replaces the file with all
        // lines, including those that did not reach it.
        fileIsWhole_ = fileIsWhole_ ? AppendLine(text) : WriteWholeTrace();
    }
    emit lineAdded(text);
}

bool DebugTrace::WriteWholeTrace() {
    try {
        vnt::WriteFileAtomically(FilePath().toStdString(), (lines_.join('\n') + '\n').toStdString(),
                                 vnt::FileSync::Lazy);
        return true;
    } catch (const std::system_error& error) {
        emit writeFailed(FilePath(), QString::fromLocal8Bit(error.what()));
        return false;
    }
}

bool DebugTrace::AppendLine(const QString& line) {
    QFile file(FilePath());
    const QByteArray bytes = (line + '\n').toUtf8();
    // QFile buffers, so a full disk may show only at the flush; success therefore needs all three
    // steps.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() &&
        file.flush()) {
        return true;
    }
    emit writeFailed(FilePath(), file.errorString());
    return false;
}
