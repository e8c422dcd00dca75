// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the manager's update checks for the window: the one the Online Updates page asks for and
// the automatic one when it is due after connecting. Shows the page's progress and the outcome
// (no answer, nothing new, opening the download page) through the prompts. Owned by the main
// window; main thread only.
#include <QDate>
#include <QObject>
#include <functional>
#include <optional>

#include "manager/core/LanguageModule.h"
#include "manager/core/UpdateSchedule.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

class UpdatesPage;

class UpdateCheckRunner : public QObject {
    Q_OBJECT
  public:
    // What a check is made of, read when it starts.
    using InputsSource = std::function<UpdateInputs()>;

    UpdateCheckRunner(UpdatesPage& page, UserPrompts& prompts, UpdatePrompt& updatePrompt,
                      const LanguageModule& language, InputsSource inputs,
                      QObject* parent = nullptr);

    // The date of the last check, from the settings.
    void SetLastUpdate(QDate lastUpdate);
    QDate LastUpdate() const { return schedule_.LastUpdate(); }

    void CheckNow();
    // Starts the automatic check when it is due and the manager is connected.
    void CheckWhenDue(bool connected);

  private:
    void Start(const std::optional<UpdateCheckOptions>& options);
    void Finished(bool answered);

    UpdatesPage& page_;
    UserPrompts& prompts_;
    UpdatePrompt& updatePrompt_;
    const LanguageModule& language_;
    InputsSource inputs_;
    int updateInc_ = UpdateSchedule::DrawUpdateInc();
    UpdateSchedule schedule_;
};

}  // namespace vnt::manager
