// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Server Log page: the server's log as last fetched over the admin connection, read-only,
// with Refresh, Copy to clipboard and Save log to a text file. The window passes the lines of
// the server's "getlog" reply in (AppendLine) and empties the page when the session says so
// (Clear). A file that cannot be written is reported by saveFailed; the page keeps its lines.
// Main thread only.
#include <QDateTime>
#include <QWidget>
#include <functional>

#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"

class QPlainTextEdit;
class QPushButton;

namespace vnt::manager {

class ServerLogPage : public QWidget {
    Q_OBJECT
  public:
    // Asks where to save: the dialog's title, filter and proposed file name; an empty path when
    // the administrator cancelled.
    using SaveFileChooser = std::function<QString(const QString& title, const QString& filter,
                                                  const QString& proposedName)>;
    using Clock = std::function<QDateTime()>;

    ServerLogPage(ManagerSession& session, const LanguageModule& language,
                  QWidget* parent = nullptr);

    // Empties the page and asks the server for its log.
    void Refresh();
    void Clear();
    void AppendLine(const QString& line);

    void Copy();
    void Save();

    // Tests answer the save dialog and fix the time of the proposed name.
    void SetSaveFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetClock(Clock clock) { now_ = std::move(clock); }

  signals:
    void saveFailed(const QString& reason);

  private:
    QPushButton* AddButton(const QString& name, const QString& text, int tag,
                           void (ServerLogPage::*action)());
    QString AskSaveFile(const QString& title, const QString& filter, const QString& proposedName);

    ManagerSession& session_;
    const LanguageModule& language_;
    QPlainTextEdit* memo_;
    SaveFileChooser chooseFile_;
    Clock now_ = [] { return QDateTime::currentDateTime(); };
};

}  // namespace vnt::manager
