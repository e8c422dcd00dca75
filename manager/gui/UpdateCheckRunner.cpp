// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/UpdateCheckRunner.h"

#include "manager/core/TextIds.h"
#include "manager/gui/UpdatesPage.h"

namespace vnt::manager {

// A check asked for by the page and an automatic one both get their options from schedule_ and
// meet in Start(), which does nothing when there are none. Otherwise a new UpdateCheck reports
// through signals to the prompts and is released once finished. schedule_ is built from
// updateInc_, which must therefore stay declared before it.
UpdateCheckRunner::UpdateCheckRunner(UpdatesPage& page, UserPrompts& prompts,
                                     UpdatePrompt& updatePrompt, const LanguageModule& language,
                                     InputsSource inputs, QObject* parent)
    : QObject(parent),
      page_(page),
      prompts_(prompts),
      updatePrompt_(updatePrompt),
      language_(language),
      inputs_(std::move(inputs)),
      schedule_(QDate::currentDate(), updateInc_) {
    connect(&page_, &UpdatesPage::checkRequested, this, &UpdateCheckRunner::CheckNow);
}

void UpdateCheckRunner::SetLastUpdate(QDate lastUpdate) {
    // The new schedule gets the same updateInc_, so the number drawn at construction holds for the
    // runner's whole life.
    schedule_ = UpdateSchedule(lastUpdate, updateInc_);
}

void UpdateCheckRunner::CheckNow() {
    page_.SetChecking(true);
    Start(schedule_.StartUpdateCheck(/*silent=*/false, inputs_()));
}

void UpdateCheckRunner::CheckWhenDue(bool connected) {
    Start(schedule_.AutoUpdateCheck(connected, inputs_()));
}

void UpdateCheckRunner::Start(const std::optional<UpdateCheckOptions>& options) {
    if (!options) return;
    auto* check = new UpdateCheck(
        *options, [this](int number) { return language_.TranslateStr(number); }, updatePrompt_,
        this);
    connect(check, &UpdateCheck::nothingNew, this,
            [this] { prompts_.ShowMessage(TextId::NoticeCaption, TextId::NothingNew); });
    connect(check, &UpdateCheck::downloadPageWanted, this, [this] { prompts_.OpenDownloadPage(); });
    connect(check, &UpdateCheck::finished, this, [this, check](bool answered) {
        // Deleted later, not here, because the check is still emitting this signal.
        check->deleteLater();
        Finished(answered);
    });
    // Started only after the signals are connected, so an outcome reported at once is not lost.
    check->Start();
}

void UpdateCheckRunner::Finished(bool answered) {
    // Also reached after an automatic check, which never set the page to checking.
    page_.SetChecking(false);
    if (!answered)
        prompts_.ShowMessage(TextId::InformationCaption, TextId::UpdateServerUnreachable);
}

}  // namespace vnt::manager
