// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures of the window for the documentation: once the manager is connected and has the
// server's state, shows the Monitor's File column, then each page with a tab in turn and saves the
// window as <page>-<language>.png into a folder, then the wizard's first page and the search dialog
// (wizard-, search-<language>.png), then ends the program. Started only when
// $VANTOR_SCREENSHOT_DIR names that folder (scripts/screenshots.sh). Main thread.
#include <QObject>
#include <QString>
#include <QTimer>

namespace vnt::manager {

class MainWindow;
class ManagerSession;

class ScreenshotTour : public QObject {
    Q_OBJECT
  public:
    ScreenshotTour(MainWindow& window, ManagerSession& session, QString folder,
                   QObject* parent = nullptr);

    // The folder from $VANTOR_SCREENSHOT_DIR; empty when no tour is wanted.
    static QString RequestedFolder();

    void Start();

  private:
    void WaitForServer();
    void ShowFileColumn();
    // Restore is enabled only with a backup selected.
    void SelectNewestBackup();
    void ShowNextPage();
    void SaveCurrentPage();
    // The configuration wizard's first page and the server search dialog.
    void SaveDialogs();

    MainWindow& window_;
    ManagerSession& session_;
    QString folder_;
    QString language_;
    QTimer timer_;
    int page_ = -1;
    int waited_ = 0;
};

}  // namespace vnt::manager
