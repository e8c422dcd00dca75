// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/screenshots/ScreenshotTour.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

#include "manager/core/ManagerSession.h"
#include "manager/gui/ColumnMenu.h"
#include "manager/gui/ConfigWizard.h"
#include "manager/gui/MainWindow.h"
#include "manager/gui/MonitorPage.h"
#include "manager/gui/SearchDialog.h"

namespace vnt::manager {
namespace {

// File names of the pages, in the window's order.
const QStringList kPageNames = {"monitor", "server", "phrases", "updates", "serverlog", "debug"};
constexpr int kPollMs = 200;
// Time for a page's first replies (the server log) and for painting.
constexpr int kSettleMs = 1200;
// 100 polls of 200 ms make about 20 seconds; after that the tour goes on even without a
// connection.
constexpr int kMaxWaitPolls = 100;

}  // namespace

// The language is the first two letters of the system locale's name, so "de_DE" gives "de" in the
// file names.
ScreenshotTour::ScreenshotTour(MainWindow& window, ManagerSession& session, QString folder,
                               QObject* parent)
    : QObject(parent),
      window_(window),
      session_(session),
      folder_(std::move(folder)),
      language_(QLocale::system().name().left(2)) {
    // Each step starts the timer again when it is done, so steps cannot overlap.
    timer_.setSingleShot(true);
}

QString ScreenshotTour::RequestedFolder() {
    return qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
}

void ScreenshotTour::Start() {
    QDir().mkpath(folder_);
    connect(&timer_, &QTimer::timeout, this, &ScreenshotTour::WaitForServer);
    timer_.start(kPollMs);
}

void ScreenshotTour::WaitForServer() {
    const bool started = session_.IsConnected() && session_.State().isStartFinished;
    // waited_ grows only while the server's state is still missing.
    if (!started && ++waited_ < kMaxWaitPolls) {
        timer_.start(kPollMs);
        return;
    }
    // The same timer now drives the pages. Without dropping the old connection, each timeout would
    // also run WaitForServer again.
    timer_.disconnect();
    connect(&timer_, &QTimer::timeout, this, &ScreenshotTour::SaveCurrentPage);
    ShowFileColumn();
    ShowNextPage();
}

void ScreenshotTour::ShowFileColumn() {
    const auto* monitor = window_.findChild<MonitorPage*>();
    auto* menu = window_.findChild<ColumnMenu*>();
    // Leaves a column that is already visible alone, so the action is triggered only to bring it
    // in.
    if (!monitor || !menu || monitor->Columns().visible[ClientColumns::File]) return;
    menu->ItemOf(ClientColumns::File)->trigger();
}

void ScreenshotTour::SelectNewestBackup() {
    auto* history = window_.findChild<QTreeWidget*>(QStringLiteral("HistoryList"));
    // Takes the first row, and only when nothing is selected, so an existing selection stays in
    // the picture.
    if (history && history->topLevelItemCount() > 0 && history->selectedItems().isEmpty())
        history->setCurrentItem(history->topLevelItem(0));
}

// page_ starts at -1, so the first call begins at tab 0. Hidden tabs are passed over: with tab 2
// hidden the order is 0, 1, 3. Past the last tab it saves the dialogs and ends the program.
void ScreenshotTour::ShowNextPage() {
    QTabWidget& pages = window_.Pages();
    do ++page_;
    while (page_ < pages.count() && !pages.isTabVisible(page_));
    if (page_ >= pages.count()) {
        SaveDialogs();
        QCoreApplication::quit();
        return;
    }
    pages.setCurrentIndex(page_);
    // Returning to the event loop lets replies arrive and the page paint before SaveCurrentPage
    // takes the picture.
    timer_.start(kSettleMs);
}

void ScreenshotTour::SaveDialogs() {
    const QDir folder(folder_);
    const std::unique_ptr<ConfigWizard> wizard = window_.NewConfigWizard();
    // The page is built by hand because the wizard is never shown; grab renders a hidden widget as
    // well.
    wizard->MakeServerPage(QStringLiteral("."));
    wizard->grab().save(folder.filePath("wizard-" + language_ + ".png"));
    // Not shown: a shown dialog would start searching.
    const std::unique_ptr<SearchDialog> search = window_.NewSearchDialog();
    search->grab().save(folder.filePath("search-" + language_ + ".png"));
}

void ScreenshotTour::SaveCurrentPage() {
    // Done right before the picture, when the wait has given the list time to fill.
    SelectNewestBackup();
    // A tab beyond the six names is saved under its number, such as "6-de.png".
    const QString name = kPageNames.value(page_, QString::number(page_));
    window_.grab().save(QDir(folder_).filePath(name + '-' + language_ + ".png"));
    ShowNextPage();
}

}  // namespace vnt::manager
