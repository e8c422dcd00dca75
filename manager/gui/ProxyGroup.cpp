// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ProxyGroup.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "manager/core/TextIds.h"
#include "manager/gui/CaptionForm.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager {
namespace {

// Ties a radio choice and four fields to a ProxySettings that the caller owns and that must
// outlive the group. Typing goes through the change signals straight into the settings; in the
// other direction, ShowProxy sets the radio and ShowFields fills the fields with their signals
// blocked. A switch of the radios and ShowProxy both end in ApplyChoice, which stores the mode,
// fetches the system's values when those are chosen, and enables the fields for the manual proxy
// only.
constexpr int kUsualProxyPort = 80;

}  // namespace

ProxyGroup::ProxyGroup(ProxySettings& proxy, QWidget* parent)
    : QGroupBox(tr("Proxy settings"), parent), proxy_(proxy) {
    Named(this, "ProxyGroup", Tag::ProxyGroup);
    systemRadio_ = Named(new QRadioButton(tr("Use the system's proxy settings (http_proxy)"), this),
                         "IEProxyRadio", Tag::SystemProxyRadio);
    manualRadio_ = Named(new QRadioButton(tr("Manual proxy configuration"), this),
                         "ManualProxyRadio", Tag::ManualProxyRadio);
    // Checked before toggled is connected, so building the group neither stores a mode nor reads
    // the system's proxy; that waits for ShowProxy or a switch.
    systemRadio_->setChecked(true);

    fields_ = Named(new QWidget(this), "ProxyFields");
    QFormLayout* form = MakeCaptionForm(fields_);
    form->setContentsMargins(0, 0, 0, 0);
    server_ = AddLineEdit(*form, "ProxyServEdit", "psLbl", tr("Server:"), Tag::ProxyServerCaption);
    port_ = Named(new StdSpinEdit(fields_), "ProxyPortEdit");
    port_->SetMin(1);
    port_->SetPosition(kUsualProxyPort);
    form->addRow(Named(new QLabel(tr("Port:"), fields_), "ppLbl", Tag::ProxyPortCaption), port_);
    user_ = AddLineEdit(*form, "UsrEdit", "pUsrLbl", tr("Username:"), Tag::ProxyUserCaption);
    password_ =
        AddLineEdit(*form, "PassEdit", "pPassLbl", tr("Password:"), Tag::ProxyPasswordCaption);
    password_->setEchoMode(QLineEdit::Password);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(systemRadio_);
    layout->addWidget(manualRadio_);
    layout->addWidget(fields_);

    // One radio's signal is enough: both share a parent and exclude each other, so switching
    // either way toggles this one too.
    connect(systemRadio_, &QRadioButton::toggled, this, &ProxyGroup::ApplyChoice);
    connect(server_, &QLineEdit::textChanged, this,
            [this](const QString& text) { proxy_.server = text; });
    connect(port_, &StdSpinEdit::changed, this, [this] { proxy_.port = port_->Position(); });
    connect(user_, &QLineEdit::textChanged, this,
            [this](const QString& text) { proxy_.user = text; });
    connect(password_, &QLineEdit::textChanged, this,
            [this](const QString& text) { proxy_.password = text; });
    fields_->setEnabled(false);
}

// Caption and field are both children of fields_, so enabling or disabling that one widget covers
// them together.
QLineEdit* ProxyGroup::AddLineEdit(QFormLayout& form, const char* name, const char* labelName,
                                   const QString& caption, int tag) {
    auto* edit = Named(new QLineEdit(fields_), name);
    auto* label = Named(new QLabel(caption, fields_), labelName, tag);
    form.addRow(label, edit);
    return edit;
}

void ProxyGroup::ShowProxy() {
    {
        // Without the blocker, a switch here would run ApplyChoice before ShowFields has shown the
        // loaded values.
        const QSignalBlocker blocker(systemRadio_);
        const bool manual = proxy_.mode == static_cast<int>(ProxyMode::Manual);
        (manual ? manualRadio_ : systemRadio_)->setChecked(true);
    }
    ShowFields();
    // Called directly because the signal was blocked, and a radio that was already checked would
    // send none. A loaded mode other than Manual is stored as System here.
    ApplyChoice();
}

void ProxyGroup::ApplyChoice() {
    const bool manual = manualRadio_->isChecked();
    if (manual) {
        proxy_.mode = static_cast<int>(ProxyMode::Manual);
    } else {
        proxy_.mode = static_cast<int>(ProxyMode::System);
        ApplyProxyMode(proxy_, ReadSystemProxy());
        ShowFields();
    }
    fields_->setEnabled(manual);
}

void ProxyGroup::ShowFields() {
    // Showing the settings must not write back what a field made of them: a port of 0 means
    // "no proxy" and is shown as the usual proxy port.
    const QSignalBlocker serverBlocker(server_), portBlocker(port_), userBlocker(user_),
        passwordBlocker(password_);
    server_->setText(proxy_.server);
    // A stored port of 0 shows 80 while proxy_.port stays 0 until the field changes; 8080 is shown
    // as it is.
    port_->SetPosition(proxy_.port > 0 ? proxy_.port : kUsualProxyPort);
    user_->setText(proxy_.user);
    password_->setText(proxy_.password);
}

}  // namespace vnt::manager
