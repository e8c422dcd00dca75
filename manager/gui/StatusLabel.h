// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows a status line in a label: its text, and its tone as the label's text colour. Red,
// green and grey read well on light and dark palettes alike; the background stays the palette's.
#include <QLabel>

#include "manager/core/StatusLine.h"

namespace vnt::manager {

void ShowStatus(QLabel& label, const StatusLine& status);
// The status a label shows, so another label can copy text and colour.
StatusLine StatusOf(const QLabel& label);

}  // namespace vnt::manager
