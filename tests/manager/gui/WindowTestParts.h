// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window's tests share: an update question that is always refused, and typing a
// whole new value into a numeric field.
#include <QtTest>

#include "manager/core/UpdatePrompt.h"
#include "manager/gui/StdSpinEdit.h"

namespace vnt::manager::test {

class RefusingUpdatePrompt final : public UpdatePrompt {
  public:
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

inline void TypeInto(StdSpinEdit& edit, const QString& text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
}

}  // namespace vnt::manager::test
