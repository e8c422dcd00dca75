// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/PhrasesPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/core/UserPrompts.h"
#include "manager/gui/CaptionForm.h"
#include "manager/gui/NamedControl.h"
#include "manager/gui/StatusLabel.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager {

// Edits the phrase file's settings and offers its recovery from backups. The controls write the
// user's changes straight into the session's edited settings and emit edited(); ShowEditedSettings
// goes the other way with signals blocked, so filling the page does not count as an edit.
// ShowRecovery compares the session's backups with shownBackups_, rebuilds the history list when
// they differ, and sets the Restore and release buttons. The rows of that list match shownBackups_
// one to one, and RestoreSelected relies on this.
PhrasesPage::PhrasesPage(ManagerSession& session, UserPrompts& prompts,
                         const LanguageModule& language, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts), language_(language) {
    setObjectName(QStringLiteral("PhrasesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeLocationGroup());
    layout->addWidget(MakeBackupGroup());
    layout->addWidget(MakeHistoryGroup(), 1);
    SetFileModeOffered(false);
    ShowRecovery();
}

// fileStatus_ has to exist before MakeStatusRow is called, because that method puts it into its
// row.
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
                   MakeStatusRow(group));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(hint);
    layout->addLayout(row);
    layout->addWidget(fileModeGroup_);
    layout->addWidget(startOnly_);
    layout->addLayout(status);

    // Fires for typing as well as for setText, so a path chosen in Browse reaches the edited
    // settings the same way.
    connect(location_, &QLineEdit::textChanged, this, [this](const QString& text) {
        session_.State().edited.location = text;
        emit edited();
    });
    connect(browse_, &QPushButton::clicked, this, &PhrasesPage::Browse);
    connect(startOnly_, &QCheckBox::toggled, this, &PhrasesPage::StartOnlyToggled);
    return group;
}

// Puts the release button beside the status text. ShowRecovery decides when the button is visible.
QLayout* PhrasesPage::MakeStatusRow(QWidget* group) {
    releaseLock_ = Named(new QPushButton(tr("Release edit lock"), group), "ReleaseLockBtn",
                         Tag::ReleaseLockButton);
    auto* row = new QHBoxLayout;
    row->addWidget(fileStatus_, 1);
    row->addWidget(releaseLock_);
    connect(releaseLock_, &QPushButton::clicked, this, [this] { session_.ReleaseEditLock(); });
    return row;
}

// The button ids 0 and 1 are the values kept in edited.fileMode, so the order of the captions must
// not change without them.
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
    // Checked before the signal is connected, so this first choice is not written into the edited
    // settings.
    fileMode_->button(0)->setChecked(true);
    connect(fileMode_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // A switch from 0 to 1 is reported twice, as 0 unchecked and 1 checked. Only the second
        // stores a mode and emits edited().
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
    // The start value is set before the connection below, so building the page does not change the
    // edited settings.
    backupCount_->SetPosition(1);
    QFormLayout* form = MakeCaptionForm(group);
    form->addRow(Named(new QLabel(tr("Maximum number of backups to keep:"), group), "mnbLbl",
                       Tag::BackupCountCaption),
                 backupCount_);
    connect(backupCount_, &StdSpinEdit::changed, this, [this] {
        // The signal is used without a value, so the count is read from the control, which has a
        // range of 1 to 9999999.
        session_.State().edited.backupCount = backupCount_->Position();
        emit edited();
    });
    return group;
}

QGroupBox* PhrasesPage::MakeHistoryGroup() {
    auto* group = Named(new QGroupBox(tr("History"), this), "HistoryGroup", Tag::HistoryGroup);
    history_ = Named(new QTreeWidget(group), "HistoryList");
    history_->setRootIsDecorated(false);
    history_->setUniformRowHeights(true);
    history_->setAllColumnsShowFocus(true);
    history_->setHeaderLabels({language_.GetCaption(TextId::HistoryName, tr("File name")),
                               language_.GetCaption(TextId::HistorySize, tr("Size (bytes)")),
                               language_.GetCaption(TextId::HistoryTime, tr("Saved")),
                               language_.GetCaption(TextId::HistorySavedBy, tr("Saved by"))});
    // Size, time and who saved a version always show whole; the file name takes the rest, and
    // where that is too little it loses its start, keeping the time at its end that tells the
    // versions apart (the whole name is its tool tip).
    history_->header()->setStretchLastSection(false);
    history_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the line above, which sets the mode of all the sections and would undo the
    // stretching of column 0.
    history_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    history_->setTextElideMode(Qt::ElideLeft);
    // The size cells are aligned to the right, and their heading matches them.
    history_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    restore_ = Named(new QPushButton(tr("Restore"), group), "RestoreBtn", Tag::RestoreButton);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(history_, 1);
    layout->addLayout(buttons);
    connect(history_, &QTreeWidget::itemSelectionChanged, this, &PhrasesPage::ShowRecovery);
    connect(restore_, &QPushButton::clicked, this, &PhrasesPage::RestoreSelected);
    return group;
}

// Fills the controls from the edited settings.
void PhrasesPage::ShowEditedSettings() {
    const EditedSettings& edited = session_.State().edited;
    // Without the blockers each control would write its value back and emit edited(), and ticking
    // the start-only box could ask its question. The mode is blocked at the group because the page
    // listens to the group, not to the single radio buttons.
    const QSignalBlocker locationBlocker(location_), modeBlocker(fileMode_),
        startOnlyBlocker(startOnly_), backupBlocker(backupCount_);
    location_->setText(edited.location);
    // A mode without a button, such as 2, gives a null pointer, and the present choice stays.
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

// Brings the history list and both recovery buttons up to date. It also runs at each change of the
// selection, so it must be cheap when the backups are the same.
void PhrasesPage::ShowRecovery() {
    const bool connected = session_.IsConnected();
    const std::vector<BackupRecord>& backups = session_.State().backups.Backups();
    // Rebuilt only on a difference, which leaves the user's selection and scroll position alone.
    // It comes before the Restore button is set, because a rebuild can drop the selected backup
    // and its signals are blocked.
    if (backups != shownBackups_) ShowBackups(backups);
    restore_->setEnabled(connected && !history_->selectedItems().isEmpty());
    // The release button appears only while connected and while the client model names someone as
    // editing.
    const bool locked = connected && !session_.Clients().EditingBy().isEmpty();
    releaseLock_->setVisible(locked);
    releaseLock_->setEnabled(locked);
}

void PhrasesPage::ShowBackups(const std::vector<BackupRecord>& backups) {
    // The same backup stays selected when the list comes again with a newer one on top.
    const QList<QTreeWidgetItem*> selected = history_->selectedItems();
    // The name is copied here because clear() below deletes the items.
    const QString selectedName = selected.isEmpty() ? QString() : selected.first()->text(0);
    // Clearing and selecting would emit itemSelectionChanged and so call ShowRecovery. With
    // shownBackups_ still holding the old list, that would start another rebuild in the middle of
    // this one.
    const QSignalBlocker blocker(history_);
    history_->clear();
    const QLocale locale;
    // The items keep the order of the backups, so row 3 is element 3 of shownBackups_. Sorting the
    // list in the view would break this.
    for (const BackupRecord& backup : backups) {
        // The size is written with the separators of the user's locale; 1234567 reads 1,234,567 in
        // US English.
        auto* item = new QTreeWidgetItem(
            history_,
            {QString::fromStdString(backup.name), locale.toString(qulonglong(backup.size)),
             QString::fromStdString(backup.time), SavedByText(backup)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, item->text(0));
        // A restore by an administrator and a backup without a known author get no address tool
        // tip.
        if (backup.savedBy && backup.savedBy->kind != "admin")
            item->setToolTip(
                3, SavedByText(backup) + " (" + QString::fromStdString(backup.savedBy->ip) + ")");
        if (!selectedName.isEmpty() && item->text(0) == selectedName) item->setSelected(true);
    }
    // Remembers what the rows now stand for; ShowRecovery compares with it and RestoreSelected
    // looks rows up in it.
    shownBackups_ = backups;
}

// Distinguishes three cases: no author recorded gives the caption for unknown, the kind "admin"
// puts the name into the restore text, so that "anna" becomes "anna (restore)", and any other kind
// gives the plain name.
QString PhrasesPage::SavedByText(const BackupRecord& backup) const {
    if (!backup.savedBy) return language_.GetCaption(TextId::HistoryUnknownAuthor, tr("unknown"));
    const QString who = QString::fromStdString(backup.savedBy->who);
    if (backup.savedBy->kind == "admin")
        return FormatText(language_.GetCaption(TextId::HistoryRestoredBy, tr("%s (restore)")),
                          {who});
    return who;  // the address is the cell's tool tip: the list has no room for it
}

// Looks the row up in shownBackups_ and not in the session's list, which may have changed since
// the rows were made. The user thus restores the backup that was on the screen.
void PhrasesPage::RestoreSelected() {
    const QList<QTreeWidgetItem*> selected = history_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = history_->indexOfTopLevelItem(selected.first());
    // indexOfTopLevelItem gives -1 for an item it does not find, so the row is checked before it
    // becomes an index.
    if (row < 0 || row >= static_cast<int>(shownBackups_.size())) return;
    session_.RestoreBackup(shownBackups_[static_cast<size_t>(row)]);
}

// Opens in the folder of the path now in the field; a bare file name such as "a.vtp" gives the
// current directory. Cancelling leaves the field as it was, and a choice goes through its
// textChanged handler into the edited settings.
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

// Runs for both ticking and unticking, but only ticking can lead to the question.
void PhrasesPage::StartOnlyToggled(bool on) {
    ManagerState& state = session_.State();
    // Ticking it asks first, unless the box is being filled; No unticks it again.
    if (on && !state.skipDlg &&
        !prompts_.AskYesNo(TextId::QuestionCaption, TextId::StartOnlyQuestion)) {
        // Unticking calls this method again with on false. That inner call stores false and emits
        // edited(), so the outer one returns without storing its own value, which would be true.
        startOnly_->setChecked(false);
        return;
    }
    state.edited.fileUpdateStart = on;
    emit edited();
}

}  // namespace vnt::manager
