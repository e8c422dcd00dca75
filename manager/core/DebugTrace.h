// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's debug trace, on only with "-debug": every line is kept for the Debug page and
// the whole trace of this run is in cmlog.txt in the desktop folder. Each run starts the file
// afresh with its first line; later lines are appended, so the file always equals the trace.
// Used on the main thread. A file that cannot be written is reported by writeFailed; the trace
// keeps its lines and the next line tries to write the whole file again. lineAdded follows the
// line's write, so FileIsWhole then tells whether it succeeded.
#include <QObject>
#include <QString>
#include <QStringList>

class DebugTrace : public QObject {
    Q_OBJECT

  public:
    static inline const QString FileName = "cmlog.txt";

    // desktopFolder: where cmlog.txt goes; the user's desktop by default.
    explicit DebugTrace(QString desktopFolder = DesktopFolder(), QObject* parent = nullptr);

    static QString DesktopFolder();

    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The title line "Vantor Client Manager <version> debug file" and a line of 72 "-".
    void LogTitle(const QString& version);
    void DoLog(const QString& text);

    const QStringList& Lines() const { return lines_; }
    QString FilePath() const;
    // Whether cmlog.txt holds every line traced so far.
    bool FileIsWhole() const { return fileIsWhole_; }

  signals:
    void lineAdded(const QString& line);
    // The file's path and the system's reason; the window says it in the user's language.
    void writeFailed(const QString& file, const QString& reason);

  private:
    bool WriteWholeTrace();
    bool AppendLine(const QString& line);

    QString desktopFolder_;
    bool enabled_ = false;
    bool fileIsWhole_ = false;
    QStringList lines_;
};
