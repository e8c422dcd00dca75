// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Phrases page: where the server keeps the shared phrase file (typed, or browsed for when
// the server is this computer), whether workstations take up its changes only at their start,
// the file mode (offered with "-local"), how many backups the server keeps, and the file's
// status. Edits go into the session's state and are announced by edited(); the window's Update
// sends them. The History list shows the server's backups of the file, newest first; Restore
// puts the selected one back, and Release edit lock (shown while a client holds the lock)
// frees the file; both ask first and act at once. Main thread only.
#include <QWidget>
#include <vector>

#include "client/admin/BackupRecord.h"
#include "manager/core/StatusLine.h"

class LanguageModule;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vnt::manager {

class ManagerSession;
class StdSpinEdit;
class UserPrompts;

class PhrasesPage : public QWidget {
    Q_OBJECT
  public:
    PhrasesPage(ManagerSession& session, UserPrompts& prompts, const LanguageModule& language,
                QWidget* parent = nullptr);

    // Location, file mode, start-only updates and backup count from the state's edited
    // settings; announces no edit and asks nothing.
    void ShowEditedSettings();
    void ShowFileStatus(const StatusLine& status);
    // Browsing works only on this computer's file system.
    void SetBrowseEnabled(bool on);
    // The file mode choice ("-local").
    void SetFileModeOffered(bool on);
    // The History list from the last complete listing, Restore and Release edit lock from the
    // connection, the selection and the lock's holder.
    void ShowRecovery();

  signals:
    void edited();

  private:
    QGroupBox* MakeLocationGroup();
    QGroupBox* MakeFileModeGroup(QWidget* parent);
    QGroupBox* MakeBackupGroup();
    QGroupBox* MakeHistoryGroup();
    QLayout* MakeStatusRow(QWidget* group);
    void ShowBackups(const std::vector<BackupRecord>& backups);
    // Who saved the backup's version: the client ID and address, or the administrator.
    QString SavedByText(const BackupRecord& backup) const;
    void RestoreSelected();
    void Browse();
    void StartOnlyToggled(bool on);

    ManagerSession& session_;
    UserPrompts& prompts_;
    const LanguageModule& language_;
    QLineEdit* location_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* startOnly_ = nullptr;
    QGroupBox* fileModeGroup_ = nullptr;
    QButtonGroup* fileMode_ = nullptr;
    QLabel* fileStatus_ = nullptr;
    QPushButton* releaseLock_ = nullptr;
    StdSpinEdit* backupCount_ = nullptr;
    QTreeWidget* history_ = nullptr;
    QPushButton* restore_ = nullptr;
    std::vector<BackupRecord> shownBackups_;
};

}  // namespace vnt::manager
