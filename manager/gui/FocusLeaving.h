// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a focus change leaves a field for another control of its window. Focus that goes to
// another window or to a popup (the field's own context menu, a message box) comes back to the
// field: the field's "on leaving" rules wait for a real move.
#include <QFocusEvent>

namespace vnt::manager {

inline bool LeavesForAnotherControl(const QFocusEvent& event) {
    return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

}  // namespace vnt::manager
