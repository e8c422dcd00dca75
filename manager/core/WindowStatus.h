// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules by which the main window recomputes its controls after every change: the status
// lines (connection, TCP port, client count, phrase file), which buttons are enabled, the hint
// line and the password button's caption. Pure functions over ManagerState and the few values
// the window reads from itself and the system; the window only shows their results, in the
// order of its one UpdateControls routine.
#include <QString>
#include <functional>
#include <vector>

#include "client/admin/ClientRecord.h"
#include "manager/core/ManagerState.h"
#include "manager/core/StatusLine.h"

namespace vnt::manager {

// A text of the language module by number.
using WindowTexts = std::function<QString(int number)>;

// What the window reads besides the state.
struct WindowReadings {
    bool connected = false;
    bool connecting = false;    // an attempt to connect runs: Connect waits for its end
    QString localComputerName;  // this computer's name (gethostname)
    QString serverText;         // the server location field as typed
    QString editingBy;          // ID of the client holding the phrase file's edit lock
    QString editorAddress;      // that client's IP, empty when it is not listed
};

// Everything UpdateControls shows.
struct WindowView {
    StatusLine connection;
    StatusLine tcp;
    StatusLine clientCount;
    StatusLine fileStatus;
    bool applyButtonsEnabled = false;
    bool connectEnabled = false;
    bool updateEnabled = false;
    bool browseEnabled = false;
    StatusLine hint;
    bool totalsVisible = false;
    QString passwordButtonText;
};

StatusLine ConnectionStatus(const ManagerState& state, const WindowReadings& readings,
                            const WindowTexts& text);
StatusLine TcpStatus(const ManagerState& state, bool connected, const WindowTexts& text);
StatusLine ClientCountStatus(const ManagerState& state, bool connected, const WindowTexts& text);
StatusLine FileStatus(const ManagerState& state, const WindowReadings& readings,
                      const WindowTexts& text);

// The IP of the last listed client with this ID; empty when there is none.
QString EditorAddress(const std::vector<ClientRecord>& clients, const QString& editingBy);

// Connect is offered while the typed location differs from the open connection's.
bool ConnectEnabled(const ManagerState& state, const QString& serverText);
// Browsing for the phrase file works only when the server is this computer.
bool BrowseEnabled(const ManagerState& state, const WindowReadings& readings);
bool UpdateEnabled(const ManagerState& state, bool connected);
// Empty before the initial replies are in; then by hintStatus: pending changes red (only while
// Update is enabled), applied settings green.
StatusLine HintLine(const ManagerState& state, bool updateEnabled, const WindowTexts& text);
QString PasswordButtonText(const ManagerState& state, const WindowTexts& text);
// The totals line shows with more than one client while statistics are collected.
bool TotalsVisible(const ManagerState& state);

// The whole view. An enabled Update button marks changes as pending (hintStatus 1) before the
// hint line is computed, which is why the state is changed here.
WindowView ComputeWindowView(ManagerState& state, const WindowReadings& readings,
                             const WindowTexts& text);

}  // namespace vnt::manager
