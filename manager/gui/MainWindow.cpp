// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/MainWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "manager/core/ServerSearch.h"
#include "manager/core/TextIds.h"
#include "manager/core/WebAddresses.h"
#include "manager/gui/ConfigWizard.h"
#include "manager/gui/DebugPage.h"
#include "manager/gui/ListDamageNotice.h"
#include "manager/gui/MonitorPage.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/PhrasesPage.h"
#include "manager/gui/SearchDialog.h"
#include "manager/gui/ServerLogPage.h"
#include "manager/gui/ServerPage.h"
#include "manager/gui/StartupFlow.h"
#include "manager/gui/StatusLabel.h"
#include "manager/gui/UpdateCheckRunner.h"
#include "manager/gui/UpdatesPage.h"
#include "manager/gui/WaitDialog.h"
#include "manager/gui/WidgetTranslator.h"

namespace vnt::manager {
namespace {

// The help keyword of the Online Updates page.
const QString kUpdatesHelpKeyword = "update";

}  // namespace

// Builds the pages over one session and brings every change back to UpdateControls, which computes
// a view from the state and fresh readings and hands it out to the pages. Changes of the session
// arrive through StateChanged, edits through PageEdited; shownSettings_ records what the fields
// hold, so that only foreign changes refill them. state_ refers to the session's own state, so
// window and session work on the same data. After construction the settings are loaded, then
// ConnectAtStart runs the start.
MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)), state_(services_.session.State()) {
    setObjectName(QStringLiteral("VntCMWnd"));
    setWindowTitle("Vantor Client Manager v" + services_.version);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    MakePages();
    damageNotice_ =
        new ListDamageNotice(services_.session, services_.prompts, services_.language, central);
    layout->addWidget(damageNotice_);
    layout->addWidget(tabs_, 1);
    layout->addWidget(MakeBottomPanel());
    setCentralWidget(central);

    // Needs the Updates page, so it follows MakePages. The inputs come through a callback and are
    // therefore gathered when the runner asks for them, not now.
    updateChecks_ = new UpdateCheckRunner(
        *updates_, services_.prompts, services_.updatePrompt, services_.language,
        [this] { return CheckInputs(); }, this);
    ConnectSession();
    ApplySwitches();
    Translate(*this, services_.language);
    monitor_->RetranslateTexts();
    server_->SetDialogTranslator(
        [this](QWidget& dialog) { Translate(dialog, services_.language); });
    // Created after the window was translated, so it needs a translation of its own, and before
    // UpdateControls, which ends by showing or hiding it.
    wait_ = new WaitDialog(this);
    Translate(*wait_, services_.language);
    connect(wait_, &WaitDialog::cancelled, &services_.session, &ManagerSession::CancelConnecting);
    ShowEditedSettings();
    UpdateControls();
    // Comes after the translation, because the length of the translated texts decides the layout's
    // minimum size.
    FitMinimumSize();
    // The window's settings are kept also when the session ends or the program is told to stop.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::SaveManagerSettings);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::SaveManagerSettings);
}

void MainWindow::FitMinimumSize() {
    // A page squeezed below its layout's minimum would overlap its own controls; the pages
    // scroll instead where the screen is smaller than that.
    QSize minimum = QSize(kMinimumWidth, kMinimumHeight).expandedTo(minimumSizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size of the title bar and borders, which the screen must hold as well. With 1024x600
        // available, a frame of 2x30 and a needed size of 584x650, the limit is 1022x570 and the
        // minimum becomes 584x570.
        const QSize frame = frameGeometry().size() - geometry().size();
        minimum = minimum.boundedTo(screen->availableGeometry().size() - frame);
    }
    setMinimumSize(minimum);
}

MainWindow::~MainWindow() = default;

void MainWindow::MakePages() {
    ManagerSession& session = services_.session;
    UserPrompts& prompts = services_.prompts;
    const LanguageModule& language = services_.language;
    tabs_ = Named(new QTabWidget(this), "PageControl", Tag::Pages);
    monitor_ = new MonitorPage(session, prompts, language, tabs_);
    server_ = new ServerPage(session, prompts, language, proxy_, tabs_);
    phrases_ = new PhrasesPage(session, prompts, language, tabs_);
    updates_ = new UpdatesPage(language, tabs_);
    serverLog_ = new ServerLogPage(session, language, tabs_);
    debug_ = new DebugPage(services_.trace, language, tabs_);
    // Tests and the screenshot tour find the pages by name; give those without one theirs.
    for (auto [page, name] : {std::pair<QWidget*, const char*>{updates_, "UpdatesPage"},
                              {serverLog_, "ServerLogPage"},
                              {debug_, "DebugPage"}})
        if (page->objectName().isEmpty()) page->setObjectName(QLatin1String(name));
    // The tabs must be added in the order of the Page enum, since its values serve as tab indexes
    // throughout.
    tabs_->addTab(monitor_, tr("Monitor"));
    tabs_->addTab(server_, tr("Server"));
    tabs_->addTab(phrases_, tr("Phrases"));
    tabs_->addTab(updates_, tr("Online Updates"));
    tabs_->addTab(serverLog_, tr("Server Log"));
    tabs_->addTab(debug_, tr("Debug"));
    // Connected only after the tabs are added: the first addTab already emits currentChanged, and
    // PageChanged uses the hint label and the Update button, which MakeBottomPanel creates later.
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::PageChanged);
    connect(monitor_, &MonitorPage::edited, this, &MainWindow::PageEdited);
    connect(server_, &ServerPage::edited, this, &MainWindow::PageEdited);
    connect(server_, &ServerPage::autoSearchRequested, this, &MainWindow::AutoSearch);
    connect(phrases_, &PhrasesPage::edited, this, &MainWindow::PageEdited);
}

QWidget* MainWindow::MakeBottomPanel() {
    auto* panel = Named(new QWidget(this), "BottomPanel");
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    hint_ = Named(new QLabel(panel), "HintLbl");
    hint_->setWordWrap(true);
    update_ = Named(new QPushButton(tr("Update"), panel), "UpdateBtn", Tag::UpdateButton);
    auto* exit = Named(new QPushButton(tr("Exit"), panel), "ExitBtn", Tag::ExitButton);
    auto* help = Named(new QPushButton(tr("Help"), panel), "HelpBtn", Tag::HelpButton);
    layout->addWidget(hint_, 1);
    for (QPushButton* button : {update_, exit, help}) layout->addWidget(button);
    connect(update_, &QPushButton::clicked, this, &MainWindow::ApplySettings);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(); });
    auto* contextHelp = new QShortcut(QKeySequence::HelpContents, this);
    // Unlike the Help button, which opens the start of the document, the help key goes to the
    // section on updates while that page is open.
    connect(contextHelp, &QShortcut::activated, this, [this] {
        OpenHelp(tabs_->currentIndex() == kUpdates ? kUpdatesHelpKeyword : QString());
    });
    return panel;
}

void MainWindow::ConnectSession() {
    ManagerSession& session = services_.session;
    ReplyProcessor& replies = session.Replies();
    connect(&session, &ManagerSession::StateChanged, this, &MainWindow::StateChanged);
    connect(&session, &ManagerSession::ServerLogCleared, serverLog_, &ServerLogPage::Clear);
    connect(&session, &ManagerSession::DebugLine, &services_.trace, &DebugTrace::DoLog);
    connect(&replies, &ReplyProcessor::LogLineAdded, serverLog_, &ServerLogPage::AppendLine);
}

void MainWindow::ApplySwitches() {
    const CommandLineSwitches& switches = services_.switches;
    if (switches.debug) {
        services_.trace.SetEnabled(true);
        services_.trace.LogTitle(services_.version);
    }
    // The Debug tab's visibility is decided here once; ShowTabs leaves that tab alone.
    tabs_->setTabVisible(kDebug, switches.debug);
    monitor_->SetBlockingOffered(switches.block);
    phrases_->SetFileModeOffered(switches.local);
}

void MainWindow::LoadManagerSettings() {
    SettingsContext context;
    context.currentGeometry = geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        context.desktop = screen->availableVirtualGeometry();
    context.today = QDate::currentDate();
    context.systemProxy = ReadSystemProxy();
    const SettingsLoadResult loaded = services_.settingsFile.Load(context);
    // A load error is only traced; the window goes on with the settings that came back with it.
    if (!loaded.error.isEmpty()) services_.trace.DoLog(loaded.error);
    const ManagerSettings& settings = loaded.settings;
    server_->SetServerLocationText(settings.serverLocation);
    state_.logPath = settings.logPath;
    setGeometry(settings.geometry);
    // Set after the geometry, so that leaving the maximized state can return to the saved size.
    if (settings.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    monitor_->SetColumns(settings.columns, settings.sortColumn, settings.sortAscending);
    updates_->SetUpdateMode(settings.updateMode);
    updateChecks_->SetLastUpdate(settings.lastCheck);
    proxy_ = settings.proxy;
    // The Server page was built before the proxy was loaded and has to be told to show the new
    // values.
    server_->ShowProxy();
    // Both copies get the same value, so loading it does not make the current and the old settings
    // differ.
    state_.doStats = state_.oldSettings.doStats = settings.StatisticsShown();
    UpdateControls();
}

// Collects the settings afresh from the pages and the state and writes them in one go. It can run
// more than once on the way out, from closeEvent and from aboutToQuit, so it must stay repeatable.
void MainWindow::SaveManagerSettings() {
    ManagerSettings settings;
    settings.serverLocation = server_->ServerLocationText();
    settings.logPath = state_.logPath;
    settings.maximized = isMaximized();
    // While maximized, geometry() is the full-screen size; the normal one is what a later restore
    // needs.
    settings.geometry = isMaximized() ? normalGeometry() : geometry();
    settings.columns = monitor_->Columns();
    settings.sortColumn = monitor_->SortColumn();
    settings.sortAscending = monitor_->SortAscending();
    settings.updateMode = updates_->UpdateMode();
    settings.lastCheck = updateChecks_->LastUpdate();
    settings.proxy = proxy_;
    services_.settingsFile.Save(settings);
}

void MainWindow::ConnectAtStart() {
    // The flow gets a factory instead of a wizard, so a wizard is built only when it is needed.
    // The timeout and the watcher have to be set before Run, which does the whole start before it
    // returns.
    StartupFlow flow(
        {services_.session, services_.prompts, *server_, [this] { return NewConfigWizard(); }});
    flow.SetStatusTimeout(statusTimeout_);
    flow.SetWizardWatcher(wizardWatcher_);
    flow.Run();
    UpdateControls();
    // UpdateControls has just set the tabs, so the Monitor tab is visible only if the start ended
    // with a connection.
    if (tabs_->isTabVisible(kMonitor)) tabs_->setCurrentIndex(kMonitor);
}

// Recomputes everything from scratch, so callers need not know what changed and may call it at any
// time after the constructor. The readings are taken once, so that all parts of one pass agree on
// whether there is a connection.
void MainWindow::UpdateControls() {
    const WindowReadings readings = Readings();
    const bool connected = readings.connected;
    const WindowView view =
        ComputeWindowView(state_, readings, [this](int number) { return Text(number); });
    monitor_->SetApplyButtonsEnabled(view.applyButtonsEnabled);
    server_->SetConnected(connected);
    ShowPageForConnection(connected);
    server_->ShowConnection(view.connection, view.tcp);
    monitor_->ShowInformation(view.connection, view.tcp, view.clientCount, view.fileStatus,
                              connected);
    phrases_->ShowFileStatus(view.fileStatus);
    phrases_->ShowRecovery();
    server_->SetConnectEnabled(view.connectEnabled);
    server_->SetAutoSearchEnabled(!connected);
    update_->setEnabled(view.updateEnabled);
    phrases_->SetBrowseEnabled(view.browseEnabled);
    ShowStatus(*hint_, view.hint);
    monitor_->SetTotalsVisible(view.totalsVisible);
    server_->SetPasswordButtonText(view.passwordButtonText);
    monitor_->UpdateBlockButtons();
    damageNotice_->ShowDamage();
    ShowWaitDialog(readings.connecting);
}

// Switches pages on behalf of the window and remembers the user's choice. Example: with Phrases
// (2) open the connection ends; the Server page (1) comes up, serverPageForced_ is set and
// chosenPage_ stays 2. On the next connection the tabs reappear and page 2 is opened again.
// arrangingPages_ covers the whole routine because setCurrentIndex calls PageChanged at once.
void MainWindow::ShowPageForConnection(bool connected) {
    arrangingPages_ = true;
    // Done before ShowTabs hides the current tab, otherwise the tab widget would pick another page
    // by itself.
    if (!connected && tabs_->currentIndex() != kServer) {
        tabs_->setCurrentIndex(kServer);
        serverPageForced_ = true;
    }
    ShowTabs(connected);
    // The flag is cleared only when connected, as the exchange is not reached before. The tabs
    // must be visible again by now, or the test of chosenPage_ would fail.
    if (connected && std::exchange(serverPageForced_, false) && tabs_->isTabVisible(chosenPage_))
        tabs_->setCurrentIndex(chosenPage_);
    arrangingPages_ = false;
}

void MainWindow::ShowWaitDialog(bool connecting) {
    // Only a window on the screen shows whom it is waiting for.
    wait_->SetShown(connecting && isVisible());
}

void MainWindow::ApplySettings() {
    SaveManagerSettings();
    services_.session.SendChangedSettings();
    // Set before UpdateControls, which computes the hint line from it.
    state_.hintStatus = kHintApplied;
    UpdateControls();
}

void MainWindow::OpenHelp(const QString& keyword) {
    QString address = WebAddresses::HelpBase() + "docsnet8/" +
                      services_.language.CurLanguageIDStr() + "/netman.htm";
    // The keyword becomes the address's fragment: "update" gives netman.htm#update.
    if (!keyword.isEmpty()) address += '#' + keyword;
    QDesktopServices::openUrl(QUrl(address.replace('\\', '/')));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    SaveManagerSettings();
    event->accept();
}

void MainWindow::ShowEditedSettings() {
    // Recorded with each refill, so that the next StateChanged compares the session's values with
    // what the fields really hold.
    shownSettings_ = state_.edited;
    // Filling the controls can look like editing to their handlers; the flag marks it as the
    // window's own doing and must be reset afterwards.
    state_.skipDlg = true;
    server_->ShowEditedSettings();
    phrases_->ShowEditedSettings();
    state_.skipDlg = false;
}

void MainWindow::ShowTabs(bool connected) {
    for (int page = 0; page < tabs_->count(); ++page) {
        // The Server page has to stay reachable to connect at all, and the Debug page depends on
        // its switch alone.
        if (page == kServer || page == kDebug) continue;
        tabs_->setTabVisible(page, connected);
    }
}

void MainWindow::ShowHintStatus() {
    ShowStatus(*hint_,
               HintLine(state_, update_->isEnabled(), [this](int number) { return Text(number); }));
}

void MainWindow::PageChanged(int index) {
    // Only a move by the user counts as a choice. It also cancels a pending return to the earlier
    // page.
    if (!arrangingPages_) {
        chosenPage_ = index;
        serverPageForced_ = false;
    }
    // The log is fetched anew each time its page is opened, which takes a connection.
    if (index == kServerLog && services_.session.IsConnected()) serverLog_->Refresh();
    // Any page change ends the "applied" hint that ApplySettings left behind.
    state_.hintStatus = kHintChangesPending;
    ShowHintStatus();
}

// Each round drops the connection, runs one modal search and judges its result. Accepted stores
// the server found and connects to it; any result other than kAbort ends the search. After kAbort
// a refusal by this computer's server is reported and ends it too, otherwise the user is asked
// whether to search again.
void MainWindow::AutoSearch() {
    ManagerSession& session = services_.session;
    for (;;) {
        session.Disconnect();
        QString found;
        ConnectFailureMessage refused;
        const int result = RunServerSearch(found, refused);
        if (result == QDialog::Accepted) {
            server_->SetServerLocationText(found);
            session.ConnectPipe(found, /*silent=*/true);
            UpdateControls();
            return;
        }
        // The session can become connected while the modal dialog is open; searching on would then
        // disconnect it at the top of the loop.
        if (result != SearchDialog::kAbort || session.IsConnected()) return;
        if (refused.text) {
            // The server is here; searching again would find it as it is.
            services_.prompts.ShowMessage(TextId::ConnectionErrorCaption, refused.text,
                                          refused.arguments);
            return;
        }
        const bool again = services_.prompts.AskYesNoLines(
            TextId::NoticeCaption, {TextId::NoServerFound, TextId::SearchAgainQuestion});
        // Asked once more, as a connection can also come about while the question is open.
        if (!again || session.IsConnected()) return;
    }
}

// found is written whatever the result, but refused only when there was a refusal, so the caller
// must pass a fresh one, as AutoSearch does in each round. Everything is read from the dialog
// before it is destroyed on return.
int MainWindow::RunServerSearch(QString& found, ConnectFailureMessage& refused) {
    const std::unique_ptr<SearchDialog> dialog = NewSearchDialog();
    const int result = dialog->exec();
    found = dialog->FoundServer();
    if (const std::optional<AdminFailure> refusal = dialog->Search().LocalRefusal())
        refused = services_.session.Describe(*refusal, {}, /*local=*/true);
    return result;
}

std::unique_ptr<SearchDialog> MainWindow::NewSearchDialog() {
    ManagerSession& session = services_.session;
    // The window is the parent, yet the caller owns the dialog: deleting it takes it out of the
    // parent's children, so it is not deleted twice.
    auto dialog = std::make_unique<SearchDialog>(session.Connection().Transports(), this);
    Translate(*dialog, services_.language);
    dialog->SetConnectedTest([&session] { return session.IsConnected(); });
    return dialog;
}

// The wizard reaches the search through a callback to this window, so its Search button and
// Autosearch share RunServerSearch.
std::unique_ptr<ConfigWizard> MainWindow::NewConfigWizard() {
    auto wizard = std::make_unique<ConfigWizard>(
        services_.language, services_.prompts,
        [this](QString& found, ConnectFailureMessage& refused) {
            return RunServerSearch(found, refused);
        },
        this);
    Translate(*wizard, services_.language);
    return wizard;
}

void MainWindow::PageEdited() {
    // Without this the next StateChanged would take the user's edit for a new value and refill the
    // fields during typing.
    shownSettings_ = state_.edited;  // the controls show the edit already
    UpdateControls();
}

void MainWindow::StateChanged() {
    // Only values the server sent are shown: refilling a field the administrator is typing in
    // would disturb the typing.
    if (!(state_.edited == shownSettings_)) ShowEditedSettings();
    UpdateControls();
    // The automatic check waits for the end of the start sequence, not just for the connection.
    const bool started = services_.session.IsConnected() && state_.isStartFinished;
    if (started && !automaticCheckTried_) {
        // Set before the check, so that a StateChanged arriving during it starts no second one.
        // The flag is never reset: a reconnection brings no further automatic check.
        automaticCheckTried_ = true;
        updateChecks_->CheckWhenDue(true);
    }
}

WindowReadings MainWindow::Readings() const {
    WindowReadings readings;
    readings.connected = services_.session.IsConnected();
    readings.connecting = services_.session.IsConnecting();
    readings.localComputerName = services_.localComputerName;
    readings.serverText = server_->ServerLocationText();
    const ClientListModel& clients = services_.session.Clients();
    readings.editingBy = clients.EditingBy();
    // Derived from the client list and the editor just read, so the two readings belong together.
    readings.editorAddress = EditorAddress(clients.Clients(), readings.editingBy);
    return readings;
}

// Gathers what an update check needs at the moment it runs. The versions of all listed clients are
// reduced to a single one, which is also traced; with no clients the list passed on is empty.
UpdateInputs MainWindow::CheckInputs() const {
    QStringList versions;
    for (const ClientRecord& client : services_.session.Clients().Clients())
        versions << QString::fromStdString(client.Version);
    UpdateInputs inputs;
    inputs.updateMode = updates_->UpdateMode();
    inputs.workstationVersion = LowestVersionText(versions);
    services_.trace.DoLog("MinVer: " + inputs.workstationVersion);
    inputs.serverVersion = state_.servVer;
    inputs.managerVersion = services_.version;
    inputs.languageId = services_.language.CurLanguageIDStr();
    inputs.proxy = proxy_;
    // Read again for each check, so a change of the system's proxy counts without a restart, while
    // proxy_ holds the manager's own setting.
    inputs.systemProxy = ReadSystemProxy();
    return inputs;
}

}  // namespace vnt::manager
