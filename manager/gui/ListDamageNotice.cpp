// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ListDamageNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "manager/core/LanguageModule.h"
#include "manager/core/ListDamage.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/gui/NamedControl.h"

namespace vnt::manager {

// Builds a hidden frame with a text and a button, and leaves both without wording until ShowDamage
// finds damaged lists in the session's state. The button leads to a question and, if that yields a
// command, to the server.
ListDamageNotice::ListDamageNotice(ManagerSession& session, UserPrompts& prompts,
                                   const LanguageModule& language, QWidget* parent)
    : QFrame(parent), session_(session), prompts_(prompts), language_(language) {
    setObjectName(QStringLiteral("ListDamageNotice"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    text_ = Named(new QLabel(this), "ListDamageLbl");
    text_->setWordWrap(true);
    acknowledge_ = Named(new QPushButton(this), "AcknowledgeDamageBtn");
    layout->addWidget(text_, 1);
    layout->addWidget(acknowledge_);
    connect(acknowledge_, &QPushButton::clicked, this, &ListDamageNotice::Acknowledge);
    hide();
}

void ListDamageNotice::ShowDamage() {
    const QStringList& lists = session_.State().damagedLists;
    // Both conditions count: damaged lists still held in the state are not shown once the
    // connection has ended.
    setVisible(!lists.isEmpty() && session_.IsConnected());
    if (lists.isEmpty()) return;
    text_->setText(FormatText(language_.TranslateStr(TextId::ListsDamaged),
                              {lists.join(QStringLiteral(", "))}));
    acknowledge_->setText(language_.TranslateStr(TextId::AcknowledgeDamageButton));
}

void ListDamageNotice::Acknowledge() {
    // No command means nothing is sent. The notice is not hidden here; it goes when ShowDamage
    // next finds the list empty or the connection gone.
    if (const std::optional<QString> command = ConfirmAcknowledgeDamage(session_.State(), prompts_))
        session_.SendCommand(*command);
}

}  // namespace vnt::manager
