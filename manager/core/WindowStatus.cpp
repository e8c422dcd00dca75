// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/WindowStatus.h"

#include "manager/core/SettingsCommands.h"
#include "manager/core/TextIds.h"

namespace vnt::manager {
namespace {

using Tone = StatusLine::Tone;

// Derives what the window shows from the manager's state and the current readings.
// ComputeWindowView calls the other functions and gathers their results in one view; they only
// read the state, while it also updates state.hintStatus. The TCP, client count and file lines
// share this neutral text while there is no connection, since their values would then mean
// nothing.
StatusLine Unknown(const WindowTexts& text) {
    return {text(TextId::Unknown), Tone::Neutral};
}

// The local computer goes by two names: "." and its own name, in upper or lower case.
bool IsThisComputer(const QString& location, const QString& localComputerName) {
    return location == QLatin1String(".") ||
           location.compare(localComputerName, Qt::CaseInsensitive) == 0;
}

}  // namespace

StatusLine ConnectionStatus(const ManagerState& state, const WindowReadings& readings,
                            const WindowTexts& text) {
    if (!readings.connected) return {text(TextId::NotConnected), Tone::Bad};
    // Shows the computer's real name in place of ".".
    const QString server =
        state.curServer == QLatin1String(".") ? readings.localComputerName : state.curServer;
    return {text(TextId::ConnectedTo) + " v" + state.servVer + ' ' + text(TextId::ConnectedOn) +
                ' ' + server + " [" + state.serverIP + ']',
            Tone::Good};
}

StatusLine TcpStatus(const ManagerState& state, bool connected, const WindowTexts& text) {
    if (!connected) return Unknown(text);
    const QString port = QString::number(state.oldSettings.tcpPort);
    if (state.tcpOk) return {text(TextId::TcpPortBound) + ' ' + port, Tone::Good};
    return {text(TextId::TcpPortNotBound) + ' ' + port, Tone::Bad};
}

StatusLine ClientCountStatus(const ManagerState& state, bool connected, const WindowTexts& text) {
    if (!connected) return Unknown(text);
    return {QString::number(state.clCount), Tone::Good};
}

StatusLine FileStatus(const ManagerState& state, const WindowReadings& readings,
                      const WindowTexts& text) {
    if (!readings.connected) return Unknown(text);
    // Tested before the editor, so a read-only file shows as such even while somebody is editing.
    if (state.isReadOnly) return {text(TextId::FileReadOnly), Tone::Good};
    if (readings.editingBy.isEmpty()) return {text(TextId::FileAvailable), Tone::Good};
    return {
        text(TextId::FileEditedBy) + ' ' + readings.editingBy + " (" + readings.editorAddress + ')',
        Tone::Good};
}

QString EditorAddress(const std::vector<ClientRecord>& clients, const QString& editingBy) {
    // Without this test, an empty name would match a client record whose ID is empty.
    if (editingBy.isEmpty()) return {};
    // Searched from the end, so the last of several records with the same ID supplies the address;
    // no match gives an empty text.
    for (auto client = clients.rbegin(); client != clients.rend(); ++client)
        if (QString::fromStdString(client->ID) == editingBy)
            return QString::fromStdString(client->IP);
    return {};
}

// Compares the entered name with the current server: the same name in other letter case, or with
// backslashes, leaves the button disabled.
bool ConnectEnabled(const ManagerState& state, const QString& serverText) {
    return StripBackslashes(serverText).compare(state.curServer, Qt::CaseInsensitive) != 0;
}

bool BrowseEnabled(const ManagerState& state, const WindowReadings& readings) {
    // While connected the server in use decides, not what has since been typed into the field.
    const QString server =
        readings.connected ? state.curServer : StripBackslashes(readings.serverText);
    return IsThisComputer(server, readings.localComputerName);
}

bool UpdateEnabled(const ManagerState& state, bool connected) {
    return connected && SettingsChanged(state);
}

StatusLine HintLine(const ManagerState& state, bool updateEnabled, const WindowTexts& text) {
    if (!state.isStartFinished) return {};
    // The pending mark alone is not enough: ComputeWindowView never takes it back, so once the
    // settings match again updateEnabled is what keeps this hint from showing.
    if (state.hintStatus == kHintChangesPending && updateEnabled)
        return {text(TextId::ChangesPending), Tone::Bad};
    if (state.hintStatus == kHintApplied) return {text(TextId::SettingsApplied), Tone::Good};
    return {};
}

QString PasswordButtonText(const ManagerState& state, const WindowTexts& text) {
    return text(state.curPass.isEmpty() ? TextId::SetPasswordButton : TextId::ChangePasswordButton);
}

// With a single client the totals would only repeat that client's own figures.
bool TotalsVisible(const ManagerState& state) {
    return state.clCount > 1 && state.doStats;
}

WindowView ComputeWindowView(ManagerState& state, const WindowReadings& readings,
                             const WindowTexts& text) {
    WindowView view;
    // Depends on the client count alone, not on the connection.
    view.applyButtonsEnabled = state.clCount > 0;
    view.connection = ConnectionStatus(state, readings, text);
    view.tcp = TcpStatus(state, readings.connected, text);
    view.clientCount = ClientCountStatus(state, readings.connected, text);
    view.fileStatus = FileStatus(state, readings, text);
    view.connectEnabled = !readings.connecting && ConnectEnabled(state, readings.serverText);
    view.updateEnabled = UpdateEnabled(state, readings.connected);
    // Must come before HintLine, which reads hintStatus, so that the hint appears in the same
    // pass. It also replaces kHintApplied, so the message about applied settings gives way as soon
    // as something changes again.
    if (view.updateEnabled) state.hintStatus = kHintChangesPending;
    view.browseEnabled = BrowseEnabled(state, readings);
    view.hint = HintLine(state, view.updateEnabled, text);
    view.totalsVisible = TotalsVisible(state);
    view.passwordButtonText = PasswordButtonText(state, text);
    return view;
}

}  // namespace vnt::manager
