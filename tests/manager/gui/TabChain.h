// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls the Tab key visits, as the user meets them: each stop is named by the nearest
// control with a name of its own (a spin box for its line edit, the page control for its tab
// bar, a radio group for its buttons). TabStops follows the key itself, which passes over
// disabled controls; FocusChain tells where each control stands, enabled or not.
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace vnt::manager::test {

inline QString StopName(const QWidget* widget) {
    while (widget && (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")))
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

// Gives start the focus and presses Tab until the focus comes back to it (at most limit times).
inline QStringList TabStops(QWidget& start, int limit = 40) {
    start.setFocus(Qt::TabFocusReason);
    QWidget& window = *start.window();
    QStringList stops{StopName(window.focusWidget())};
    for (int press = 0; press < limit; ++press) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        const QString stop = StopName(window.focusWidget());
        if (stop == stops.first()) break;
        stops << stop;
    }
    return stops;
}

// The order Tab takes through the controls shown in start's window, disabled ones included:
// the focus chain from start round to it again.
inline QStringList FocusChain(QWidget& start) {
    QStringList chain;
    QWidget* widget = &start;
    do {
        const QString stop = StopName(widget);
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(start.window()) &&
            (chain.isEmpty() || (chain.last() != stop && chain.first() != stop)))
            chain << stop;
        widget = widget->nextInFocusChain();
    } while (widget != &start);
    return chain;
}

}  // namespace vnt::manager::test
