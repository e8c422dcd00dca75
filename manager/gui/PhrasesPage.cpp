#include "manager/gui/PhrasesPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/TextIds.h"
#include "manager/core/UserPrompts.h"
#include "manager/gui/CaptionForm.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/StatusLabel.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager {

PhrasesPage::PhrasesPage(ManagerSession& session, UserPrompts& prompts,
                         const LanguageModule& language, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts), language_(language) {
    setObjectName(QStringLiteral("PhrasesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeLocationGroup());
    layout->addWidget(MakeBackupGroup());
    layout->addStretch();
    SetFileModeOffered(false);
}

QGroupBox* PhrasesPage::MakeLocationGroup() {
    auto* group =
        Named(new QGroupBox(tr("Phrases location:"), this), "LocationGroup", Tag::LocationGroup);
    auto* hint = Named(new QLabel(tr("Enter the location of the phrase file here. It must be on a "
                                     "local disk of the central computer that runs the Vantor "
                                     "Server service."),
                                  group),
                       "FileHintLbl", Tag::LocationHint);
    hint->setWordWrap(true);
    location_ = Named(new QLineEdit(group), "LocationEdit");
    browse_ = Named(new QPushButton(tr("Browse"), group), "BrowseBtn", Tag::BrowseButton);
    fileModeGroup_ = MakeFileModeGroup(group);
    startOnly_ = Named(new QCheckBox(tr("Workstations take up changes of the phrase file only "
                                        "when their program starts"),
                                     group),
                       "FileUpdateCheck", Tag::StartOnlyCheck);
    fileStatus_ = Named(new QLabel(group), "FileStatLbl");

    auto* row = new QHBoxLayout;
    row->addWidget(location_, 1);
    row->addWidget(browse_);
    auto* status = new QFormLayout;
    status->addRow(Named(new QLabel(tr("Status:"), group), "stFileStatLbl", Tag::FileStatusLabel),
                   fileStatus_);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(hint);
    layout->addLayout(row);
    layout->addWidget(fileModeGroup_);
    layout->addWidget(startOnly_);
    layout->addLayout(status);

    connect(location_, &QLineEdit::textChanged, this, [this](const QString& text) {
        session_.State().edited.location = text;
        emit edited();
    });
    connect(browse_, &QPushButton::clicked, this, &PhrasesPage::Browse);
    connect(startOnly_, &QCheckBox::toggled, this, &PhrasesPage::StartOnlyToggled);
    return group;
}

QGroupBox* PhrasesPage::MakeFileModeGroup(QWidget* parent) {
    auto* group =
        Named(new QGroupBox(tr("File Mode"), parent), "FileModeRadio", Tag::FileModeRadio);
    fileMode_ = new QButtonGroup(group);
    auto* layout = new QVBoxLayout(group);
    const QString captions[] = {tr("Use central phrase file on server pc"),
                                tr("Use local phrase file")};
    for (int index = 0; index < 2; ++index) {
        auto* radio = new QRadioButton(captions[index], group);
        radio->setObjectName(QStringLiteral("FileModeRadio%1").arg(index));
        // The translator gives item i of a radio group its group's tag + i + 1.
        radio->setProperty("tag", Tag::FileModeRadio + index + 1);
        fileMode_->addButton(radio, index);
        layout->addWidget(radio);
    }
    fileMode_->button(0)->setChecked(true);
    connect(fileMode_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (!checked) return;
        session_.State().edited.fileMode = index;
        emit edited();
    });
    return group;
}

QGroupBox* PhrasesPage::MakeBackupGroup() {
    auto* group = Named(new QGroupBox(tr("Backup"), this), "BackupGroup", Tag::BackupGroup);
    backupCount_ = Named(new StdSpinEdit(group), "BackCountEdit");
    backupCount_->SetMin(1);
    backupCount_->SetMax(9999999);
    backupCount_->SetPosition(1);
    QFormLayout* form = MakeCaptionForm(group);
    form->addRow(Named(new QLabel(tr("Maximum number of backups to keep:"), group), "mnbLbl",
                       Tag::BackupCountCaption),
                 backupCount_);
    connect(backupCount_, &StdSpinEdit::changed, this, [this] {
        session_.State().edited.backupCount = backupCount_->Position();
        emit edited();
    });
    return group;
}

void PhrasesPage::ShowEditedSettings() {
    const EditedSettings& edited = session_.State().edited;
    const QSignalBlocker locationBlocker(location_), modeBlocker(fileMode_),
        startOnlyBlocker(startOnly_), backupBlocker(backupCount_);
    location_->setText(edited.location);
    if (QAbstractButton* mode = fileMode_->button(edited.fileMode)) mode->setChecked(true);
    startOnly_->setChecked(edited.fileUpdateStart);
    backupCount_->SetPosition(edited.backupCount);
}

void PhrasesPage::ShowFileStatus(const StatusLine& status) {
    ShowStatus(*fileStatus_, status);
}

void PhrasesPage::SetBrowseEnabled(bool on) {
    browse_->setEnabled(on);
}

void PhrasesPage::SetFileModeOffered(bool on) {
    fileModeGroup_->setVisible(on);
}

void PhrasesPage::Browse() {
    QFileDialog dialog(this,
                       language_.GetCaption(Tag::PhraseFileDialog, tr("Choose the phrase file")),
                       QFileInfo(location_->text()).path(), tr("Vantor Files (*.vtp *.vt3)"));
    dialog.setObjectName(QStringLiteral("PhraseFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("vtp"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        location_->setText(dialog.selectedFiles().constFirst());
}

void PhrasesPage::StartOnlyToggled(bool on) {
    ManagerState& state = session_.State();
    // Ticking it asks first, unless the box is being filled; No unticks it again.
    if (on && !state.skipDlg &&
        !prompts_.AskYesNo(TextId::QuestionCaption, TextId::StartOnlyQuestion)) {
        startOnly_->setChecked(false);
        return;
    }
    state.edited.fileUpdateStart = on;
    emit edited();
}

}  // namespace vnt::manager
