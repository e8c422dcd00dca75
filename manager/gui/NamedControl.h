// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives a control its object name (tests and screenshots find controls by it) and, when it is
// translated, its Tag number as the dynamic property "tag" that the translator reads.
#include <QLatin1String>
#include <QVariant>

namespace vnt::manager {

template <typename Widget>
Widget* Named(Widget* widget, const char* name, int tag = 0) {
    widget->setObjectName(QLatin1String(name));
    if (tag != 0) widget->setProperty("tag", tag);
    return widget;
}

}  // namespace vnt::manager
