// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/StatusLabel.h"

#include <QPalette>

namespace vnt::manager {
namespace {

// ShowStatus keeps the tone as a property of the label besides turning it into a colour, so
// StatusOf reads back the tone itself and needs no colour comparison.
const char* const kToneProperty = "statusTone";

QColor ColourOf(StatusLine::Tone tone, const QPalette& palette) {
    switch (tone) {
        case StatusLine::Tone::Good:
            return QColor(0, 160, 0);
        case StatusLine::Tone::Bad:
            return QColor(220, 0, 0);
        case StatusLine::Tone::Neutral:
            break;
    }
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

}  // namespace

void ShowStatus(QLabel& label, const StatusLine& status) {
    label.setText(status.text);
    QPalette palette = label.palette();
    // The grey is taken from a default palette: the label's own may still hold the red or green of
    // an earlier status in its disabled group, because this call sets the colour for all groups.
    palette.setColor(QPalette::WindowText, ColourOf(status.tone, QPalette()));
    label.setPalette(palette);
    label.setProperty(kToneProperty, static_cast<int>(status.tone));
}

StatusLine StatusOf(const QLabel& label) {
    return {label.text(), static_cast<StatusLine::Tone>(label.property(kToneProperty).toInt())};
}

}  // namespace vnt::manager
