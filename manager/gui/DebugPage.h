// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Debug page: the manager's debug trace, read-only, filling the page; it shows the lines
// traced so far and every line added afterwards, and above them why cmlog.txt cannot be
// written while it cannot. Main thread only.
#include <QWidget>

#include "manager/core/DebugTrace.h"
#include "manager/core/LanguageModule.h"

namespace vnt::manager {

class DebugPage : public QWidget {
    Q_OBJECT
  public:
    DebugPage(DebugTrace& trace, const LanguageModule& language, QWidget* parent = nullptr);
};

}  // namespace vnt::manager
