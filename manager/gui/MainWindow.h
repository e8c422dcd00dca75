// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's main window: the pages Monitor, Server, Phrases, Online Updates, Server Log and
// Debug over the session, and the bottom panel with the hint line and Update, Exit and Help.
// Its one UpdateControls routine recomputes every status text, enabled button and visible tab
// from the session's state (rules in WindowStatus) whenever the state or an edit changes; Update
// sends the edited server settings. It restores its geometry, columns, update schedule and proxy
// from the manager's settings file and saves them when it closes. Main thread only.
#include <QMainWindow>
#include <chrono>
#include <functional>
#include <memory>

#include "manager/core/CommandLineSwitches.h"
#include "manager/core/DebugTrace.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/ManagerSettings.h"
#include "manager/core/ProxySettings.h"
#include "manager/core/UpdatePrompt.h"
#include "manager/core/UpdateSchedule.h"
#include "manager/core/UserPrompts.h"
#include "manager/core/WindowStatus.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace vnt::manager {

class ConfigWizard;
class DebugPage;
class ListDamageNotice;
class SearchDialog;
class MonitorPage;
class PhrasesPage;
class ServerLogPage;
class ServerPage;
class UpdateCheckRunner;
class UpdatesPage;
class WaitDialog;

// What the window works with; the program owns all of it.
struct MainWindowServices {
    ManagerSession& session;
    UserPrompts& prompts;
    UpdatePrompt& updatePrompt;
    const LanguageModule& language;
    DebugTrace& trace;
    const ManagerSettingsFile& settingsFile;
    CommandLineSwitches switches;
    QString version;            // the manager's own
    QString localComputerName;  // this computer's name
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // The pages in their order; page i's tab takes Tag::Pages + i.
    enum Page { kMonitor, kServer, kPhrases, kUpdates, kServerLog, kDebug };
    static constexpr int kMinimumWidth = 584;
    static constexpr int kMinimumHeight = 490;

    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Restores the window from the settings file; call before showing it.
    void LoadManagerSettings();
    void SaveManagerSettings();
    // Connects to the saved location silently; when that fails or the server cannot open its
    // TCP port, leads through the configuration wizard. Returns when that is over.
    void ConnectAtStart();
    // The configuration wizard and the server search dialog, translated, owned by the caller.
    std::unique_ptr<ConfigWizard> NewConfigWizard();
    std::unique_ptr<SearchDialog> NewSearchDialog();
    // Lets a test watch (and answer) the configuration wizard each time before it is shown.
    void SetWizardWatcher(std::function<void(ConfigWizard&)> watcher) {
        wizardWatcher_ = std::move(watcher);
    }
    // How long the start waits for the server's TCP status after asking for a port.
    void SetStatusTimeout(std::chrono::milliseconds timeout) { statusTimeout_ = timeout; }

    void UpdateControls();
    void ApplySettings();
    // The online documentation in the user's language, at the keyword when one is given.
    void OpenHelp(const QString& keyword = {});

    QTabWidget& Pages() { return *tabs_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void MakePages();
    QWidget* MakeBottomPanel();
    void ConnectSession();
    void ApplySwitches();
    // Fills the pages' controls from the edited settings, asking nothing meanwhile.
    void ShowEditedSettings();
    void ShowTabs(bool connected);
    // Without a connection only the Server page has work; once connected again, the page the
    // administrator chose comes back.
    void ShowPageForConnection(bool connected);
    void ShowWaitDialog(bool connecting);
    // Never smaller than the design's minimum, nor than the translated pages need, but never
    // larger than the screen.
    void FitMinimumSize();
    void ShowHintStatus();
    void PageChanged(int index);
    // The Server page's Autosearch: searches until a server is found, the administrator
    // cancels or declines to search again.
    void AutoSearch();
    // One server search behind its dialog; the dialog's result, found: the server found,
    // refused: why the server of this computer would not let the search in.
    int RunServerSearch(QString& found, ConnectFailureMessage& refused);
    void PageEdited();
    void StateChanged();
    WindowReadings Readings() const;
    UpdateInputs CheckInputs() const;
    QString Text(int number) const { return services_.language.TranslateStr(number); }

    MainWindowServices services_;
    ManagerState& state_;
    ProxySettings proxy_;
    QTabWidget* tabs_ = nullptr;
    ListDamageNotice* damageNotice_ = nullptr;
    MonitorPage* monitor_ = nullptr;
    ServerPage* server_ = nullptr;
    PhrasesPage* phrases_ = nullptr;
    UpdatesPage* updates_ = nullptr;
    ServerLogPage* serverLog_ = nullptr;
    DebugPage* debug_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* update_ = nullptr;
    UpdateCheckRunner* updateChecks_ = nullptr;
    WaitDialog* wait_ = nullptr;
    int chosenPage_ = kMonitor;
    bool serverPageForced_ = false;  // the Server page is shown because the connection ended
    bool arrangingPages_ = false;    // page changes now are the window's, not the user's
    EditedSettings shownSettings_;
    bool automaticCheckTried_ = false;
    std::function<void(ConfigWizard&)> wizardWatcher_;
    std::chrono::milliseconds statusTimeout_{5000};
};

}  // namespace vnt::manager
