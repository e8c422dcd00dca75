// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Online Updates page: how often the manager looks for newer versions (UpdatesCombo, one
// item per update level 0..4) and the button that checks now (CheckBtn). The window runs the
// check on checkRequested and shows its progress with SetChecking. Main thread only.
#include <QWidget>

#include "manager/core/LanguageModule.h"

class QComboBox;
class QPushButton;

namespace vnt::manager {

class UpdatesPage : public QWidget {
    Q_OBJECT
  public:
    explicit UpdatesPage(const LanguageModule& language, QWidget* parent = nullptr);

    // The update level, 0 (do not check) to 4 (beta versions).
    int UpdateMode() const;
    void SetUpdateMode(int index);
    // While a check runs the button reads "Checking..." and is disabled; afterwards it reads
    // "Check now" again and is enabled.
    void SetChecking(bool on);

  signals:
    void checkRequested();

  private:
    QWidget* MakeGroup();

    const LanguageModule& language_;
    QComboBox* combo_;
    QPushButton* checkButton_;
};

}  // namespace vnt::manager
