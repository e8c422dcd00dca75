// SPDX-License-Identifier: GPL-3.0-or-later
// vntmanager-screenshots: vntmanager with the tour that takes the documentation's pictures
// (scripts/screenshots.sh). Never installed.
#include "manager/app/ManagerProgram.h"
#include "manager/screenshots/ScreenshotTour.h"

using namespace vnt::manager;

int main(int argc, char* argv[]) {
    return RunManager(argc, argv, [](MainWindow& window, ManagerSession& session) {
        auto tour =
            std::make_unique<ScreenshotTour>(window, session, ScreenshotTour::RequestedFolder());
        if (!ScreenshotTour::RequestedFolder().isEmpty()) tour->Start();
        return std::unique_ptr<QObject>(std::move(tour));
    });
}
