// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status text of the window (connection, TCP port, phrase file, client count) with its tone:
// the window shows a good state green, a bad one red and an unknown one grey.
#include <QString>

namespace vnt::manager {

struct StatusLine {
    enum class Tone { Neutral, Good, Bad };
    QString text;
    Tone tone = Tone::Neutral;

    bool operator==(const StatusLine&) const = default;
};

}  // namespace vnt::manager
