// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/UpdatesPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/core/TextIds.h"
#include "manager/gui/WidgetTranslator.h"

namespace vnt::manager {
namespace {

// Builds a page with a combo box of update levels and a button that asks for a check. The combo's
// index is the update mode that UpdateMode and SetUpdateMode pass in and out, so the order of
// kUpdateLevels defines the values. The constructor tags the controls for the widget translator
// and forwards a click as checkRequested. The page runs no check itself: its owner calls
// SetChecking(true) and later SetChecking(false).
const QStringList kUpdateLevels = {"Do not check", "Important updates", "Not important updates",
                                   "Experimental versions", "Beta versions"};
const QString kCheckNow = "Check now";
const QString kChecking = "Checking...";

}  // namespace

UpdatesPage::UpdatesPage(const LanguageModule& language, QWidget* parent)
    : QWidget(parent),
      language_(language),
      combo_(new QComboBox),
      checkButton_(new QPushButton(kCheckNow)) {
    combo_->setObjectName("UpdatesCombo");
    combo_->addItems(kUpdateLevels);
    SetTag(*combo_, Tag::UpdatesCombo);
    checkButton_->setObjectName("CheckBtn");
    SetTag(*checkButton_, Tag::CheckButton);
    connect(checkButton_, &QPushButton::clicked, this, &UpdatesPage::checkRequested);

    auto* layout = new QVBoxLayout(this);
    // combo_ and checkButton_ have no parent until now; the layouts that MakeGroup fills hand them
    // to the group box, which then owns them.
    layout->addWidget(MakeGroup());
    layout->addStretch();
}

QWidget* UpdatesPage::MakeGroup() {
    auto* group = new QGroupBox("Online Updates", this);
    group->setObjectName("UpdatesGroup");
    SetTag(*group, Tag::UpdatesGroup);
    auto* caption = new QLabel("Check for updates:");
    caption->setObjectName("UpdatesLabel");
    SetTag(*caption, Tag::UpdatesCaption);
    // The buddy takes the focus when the label's text has an & shortcut. The English caption has
    // none, so this matters only for a text that brings one.
    caption->setBuddy(combo_);

    auto* form = new QFormLayout;
    form->addRow(caption, combo_);
    auto* button = new QHBoxLayout;
    button->addWidget(checkButton_);
    button->addStretch();
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(form);
    layout->addLayout(button);
    return group;
}

int UpdatesPage::UpdateMode() const {
    return combo_->currentIndex();
}

void UpdatesPage::SetUpdateMode(int index) {
    // An index outside the list leaves nothing selected, and UpdateMode then returns -1.
    combo_->setCurrentIndex(index);
}

void UpdatesPage::SetChecking(bool on) {
    const QString text =
        language_.TranslateStr(on ? TextId::CheckingButton : TextId::CheckNowButton);
    // Without a language module the button keeps an English caption rather than none.
    checkButton_->setText(!text.isEmpty() ? text : on ? kChecking : kCheckNow);
    checkButton_->setEnabled(!on);
}

}  // namespace vnt::manager
