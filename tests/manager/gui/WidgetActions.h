// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What widget tests do to controls: find them by name and move the focus away from them.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QWidget>

namespace vnt::manager::test {

// The focus moving from the control to another one of its window.
inline void Leave(QWidget& control) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&control, &out);
}

template <typename Control>
Control& Find(QWidget& parent, const char* name) {
    auto* control = parent.findChild<Control*>(QLatin1String(name));
    if (!control) qFatal("no control %s", name);
    return *control;
}

}  // namespace vnt::manager::test
