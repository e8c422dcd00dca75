// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/InformationGroup.h"

#include <QFormLayout>

#include "manager/core/TextIds.h"
#include "manager/gui/StatusLabel.h"

namespace vnt::manager {

// Builds a form of four caption and status rows once, then refreshes all of them in each call to
// Show. The form layout must be created before the first AddRow, which fetches it back through
// layout(). The status labels stay empty until Show is called.
InformationGroup::InformationGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Information"), parent) {
    setObjectName(QStringLiteral("infoGroup"));
    setProperty("tag", Tag::InfoGroup);
    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connection_ = AddRow(Tag::StatusCaption, "Status:", "connectionStatusLabel");
    tcp_ = AddRow(Tag::TcpStatusCaption, "TCP Status:", "tcpStatusLabel");
    clientCount_ = AddRow(Tag::ClientsCaption, "Clients connected:", "clientCountLabel");
    fileStatus_ = AddRow(Tag::FileStatusCaption, "Phrase file status:", "fileStatusLabel");
}

QLabel* InformationGroup::AddRow(int captionTag, const char* caption, const char* name) {
    auto* captionLabel = new QLabel(QString::fromLatin1(caption), this);
    // The caption's object name is derived from the status label's: "tcpStatusLabel" gives
    // "tcpStatusCaption".
    captionLabel->setObjectName(QString::fromLatin1(name).replace("Label", "Caption"));
    captionLabel->setProperty("tag", captionTag);
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The cast holds because the constructor installs a QFormLayout before it adds rows.
    static_cast<QFormLayout*>(layout())->addRow(captionLabel, value);
    return value;
}

void InformationGroup::Show(const StatusLine& connection, const StatusLine& tcp,
                            const StatusLine& clientCount, const StatusLine& fileStatus,
                            bool connected) {
    ShowStatus(*connection_, connection);
    ShowStatus(*tcp_, tcp);
    ShowStatus(*clientCount_, clientCount);
    ShowStatus(*fileStatus_, fileStatus);
    // The connection row is left out: it has to stay readable as the reason why the others are
    // greyed.
    for (QLabel* label : {tcp_, clientCount_, fileStatus_}) label->setEnabled(connected);
}

}  // namespace vnt::manager
