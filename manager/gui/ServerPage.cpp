// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ServerPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "manager/core/ManagerSession.h"
#include "manager/core/PasswordRules.h"
#include "manager/core/ServerLocation.h"
#include "manager/core/TextIds.h"
#include "manager/core/UserPrompts.h"
#include "manager/gui/CaptionForm.h"
#include "manager/gui/FocusLeaving.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/PasswordDialog.h"
#include "manager/gui/ProxyGroup.h"
#include "manager/gui/StatusLabel.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager {
namespace {

// Ports below this one are reserved for system services.
constexpr int kLowestFreePort = 1025;
// The largest number that fits the 16-bit port field of TCP and UDP.
constexpr int kHighestPort = 65535;

}  // namespace

// The location row and the proxy group work without a connection; the network group starts
// disabled and waits for SetConnected(true). Port edits go into the session's edited settings at
// once, whereas the location stays in its field until Connect uses it or the focus leaves.
ServerPage::ServerPage(ManagerSession& session, UserPrompts& prompts,
                       const LanguageModule& /*language*/, ProxySettings& proxy, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts) {
    setObjectName(QStringLiteral("ServerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeServerGroup());
    layout->addWidget(MakeNetworkGroup());
    // Made last, so that Tab goes from the server location down the page.
    proxy_ = new ProxyGroup(proxy, this);
    layout->addWidget(proxy_);
    layout->addStretch();
    SetConnected(false);
}

QGroupBox* ServerPage::MakeServerGroup() {
    auto* group =
        Named(new QGroupBox(tr("Server location:"), this), "ServerGroup", Tag::ServerGroup);
    location_ = Named(new QLineEdit(QStringLiteral("."), group), "ServerEdit");
    connect_ = Named(new QPushButton(tr("Connect"), group), "ReconBtn", Tag::ConnectButton);
    autoSearch_ = Named(new QPushButton(tr("Autosearch Server"), group), "AutoSearchBtn",
                        Tag::AutoSearchButton);
    connectionStatus_ = Named(new QLabel(group), "ConStatLbl");
    auto* statusCaption =
        Named(new QLabel(tr("Status:"), group), "stServStatLbl", Tag::ServerStatusCaption);

    auto* row = new QHBoxLayout;
    row->addWidget(location_, 1);
    row->addWidget(connect_);
    row->addWidget(autoSearch_);
    auto* status = new QFormLayout;
    status->addRow(statusCaption, connectionStatus_);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(row);
    layout->addLayout(status);

    // The filter is needed to see where the focus goes: editingFinished would also come on Return,
    // which already means Connect here.
    location_->installEventFilter(this);
    // textChanged also follows setText, so a location rewritten by LeaveLocation is announced as
    // an edit too.
    connect(location_, &QLineEdit::textChanged, this, &ServerPage::edited);
    connect(location_, &QLineEdit::returnPressed, this, &ServerPage::Connect);
    connect(connect_, &QPushButton::clicked, this, &ServerPage::Connect);
    connect(autoSearch_, &QPushButton::clicked, this, &ServerPage::autoSearchRequested);
    return group;
}

QGroupBox* ServerPage::MakeNetworkGroup() {
    // Assigned before the port fields are made, since MakePortEdit uses network_ as their parent.
    network_ =
        Named(new QGroupBox(tr("Network settings:"), this), "NetworkGroup", Tag::NetworkGroup);
    tcpPort_ = MakePortEdit("PortEdit", &EditedSettings::tcpPort);
    udpPort_ = MakePortEdit("UDPPortEdit", &EditedSettings::udpPort);
    password_ = Named(new QPushButton(tr("Set password..."), network_), "PassBtn");
    tcpStatus_ = Named(new QLabel(network_), "TCPStatLbl");

    QFormLayout* form = MakeCaptionForm(network_);
    form->addRow(
        Named(new QLabel(tr("TCP port to use:"), network_), "PortLbl", Tag::TcpPortCaption),
        tcpPort_);
    form->addRow(
        Named(new QLabel(tr("UDP port to use:"), network_), "UDPPortLbl", Tag::UdpPortCaption),
        udpPort_);
    form->addRow(QString(), password_);
    form->addRow(
        Named(new QLabel(tr("Status:"), network_), "stNetStatLbl", Tag::NetworkStatusCaption),
        tcpStatus_);

    // Checked on leaving the field, not while typing: 2000 passes through 2, 20 and 200, all below
    // the limit. Only the TCP port is checked.
    connect(tcpPort_, &StdSpinEdit::left, this, &ServerPage::WarnAboutLowPort);
    connect(password_, &QPushButton::clicked, this, &ServerPage::ChangePassword);
    return network_;
}

// The member pointer names the setting that the field writes, so both ports share this code. The
// start value is set before changed is connected, so building the page edits nothing. The minimum
// is 1, not 1025: a low port is allowed and, for TCP, only warned about.
StdSpinEdit* ServerPage::MakePortEdit(const char* name, int EditedSettings::*port) {
    auto* edit = Named(new StdSpinEdit(network_), name);
    edit->SetMin(1);
    edit->SetMax(kHighestPort);
    edit->SetPosition(kLowestFreePort);
    connect(edit, &StdSpinEdit::changed, this, [this, edit, port] {
        session_.State().edited.*port = edit->Position();
        emit edited();
    });
    return edit;
}

QString ServerPage::ServerLocationText() const {
    return location_->text();
}

// For changes made by the program: with the signals blocked, edited() is not announced.
// LocationAfterEditing is not applied here but when the field is next left.
void ServerPage::SetServerLocationText(const QString& location) {
    const QSignalBlocker blocker(location_);
    location_->setText(location);
}

void ServerPage::ShowConnection(const StatusLine& connection, const StatusLine& tcp) {
    ShowStatus(*connectionStatus_, connection);
    ShowStatus(*tcpStatus_, tcp);
}

// Disabling the group covers its children together: both port fields, the password button and the
// TCP status.
void ServerPage::SetConnected(bool connected) {
    network_->setEnabled(connected);
}

void ServerPage::SetConnectEnabled(bool on) {
    connect_->setEnabled(on);
}

void ServerPage::SetAutoSearchEnabled(bool on) {
    autoSearch_->setEnabled(on);
}

void ServerPage::SetPasswordButtonText(const QString& text) {
    password_->setText(text);
}

void ServerPage::ShowEditedSettings() {
    const EditedSettings& edited = session_.State().edited;
    // Without the blockers, showing the settings would write each field's value back into them and
    // announce an edit.
    const QSignalBlocker tcpBlocker(tcpPort_), udpBlocker(udpPort_);
    tcpPort_->SetPosition(edited.tcpPort);
    udpPort_->SetPosition(edited.udpPort);
}

void ServerPage::ShowProxy() {
    proxy_->ShowProxy();
}

void ServerPage::SetDialogTranslator(std::function<void(QWidget&)> translate) {
    translate_ = std::move(translate);
}

// Only watches: the event goes on to the base class, so the field still handles its loss of focus.
// A loss that LeavesForAnotherControl does not accept leaves the location as typed.
bool ServerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == location_ && event->type() == QEvent::FocusOut &&
        LeavesForAnotherControl(*static_cast<QFocusEvent*>(event)))
        LeaveLocation();
    return QWidget::eventFilter(watched, event);
}

// Disconnects first, so even an unchanged location gets a new attempt. The text is taken as it
// stands, because Return does not move the focus and LeaveLocation may not have run.
void ServerPage::Connect() {
    session_.Disconnect();
    session_.ConnectPipe(location_->text(), /*silent=*/false);
}

// Tidies the typed location and compares it with the session's current server. With "alpha"
// current, leaving the field with "alpha" changes nothing more; with "beta", a pending retry is
// stopped, the current server is forgotten and an edit is announced. A connection that is not
// retrying is not dropped here.
void ServerPage::LeaveLocation() {
    const QString location = LocationAfterEditing(location_->text());
    if (location != location_->text()) location_->setText(location);
    ManagerState& state = session_.State();
    if (location == state.curServer) return;
    // A retry in the background would connect to the location the administrator just left.
    if (session_.Connection().IsReconnecting()) session_.Disconnect();
    // Emptied before edited() goes out, so its receivers no longer find the former server as the
    // current one.
    state.curServer.clear();
    emit edited();
}

void ServerPage::WarnAboutLowPort() {
    // 1024 brings the message and 1025 does not. It only informs: the port stays in the field and
    // in the edited settings.
    if (tcpPort_->Position() < kLowestFreePort)
        prompts_.ShowMessage(TextId::NoticeCaption, TextId::PortBelow1025);
}

// Changes the password in the session's state only and leaves the rest to the receivers of
// edited(). Cancelling returns before anything is written, so mode and password stay as they were.
void ServerPage::ChangePassword() {
    ManagerState& state = session_.State();
    PasswordDialog dialog(this);
    // The translator is optional; without one the dialog keeps its own texts.
    if (translate_) translate_(dialog);
    dialog.Prepare(state.curPass, state.curPassMode == 1);
    if (dialog.exec() != QDialog::Accepted) return;
    // Worked out before either value is stored, since it needs the old password along with the
    // entry. Mode and password are then replaced together, so they keep matching.
    const PasswordOutcome outcome = ApplyPasswordEntry(state.curPass, dialog.Entry());
    state.curPassMode = outcome.mode;
    state.curPass = outcome.password;
    // That the password has been removed is said when the server has done it (after Update).
    emit edited();
}

}  // namespace vnt::manager
