// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Translates a window or page and every widget, action and item below it from the language
// module, by Tag: a Tag is an object's integer property "tag"; an object without one (or with
// 0) is never touched. The text a control shows is base + Tag of the current language ("{HINT}"
// in it names the tool tip's text); items of a tab widget, combo box or list widget take
// Tag + i, the buttons of a radio group Tag + i + 1. A text the module lacks leaves the
// design-time text, so translating the same window again gives the same result. Main thread.
#include <QObject>

#include "manager/core/LanguageModule.h"

class QGroupBox;
class QWidget;

namespace vnt::manager {

inline constexpr char kTagProperty[] = "tag";
// A group box with this property set to true is a radio group: its title and its radio buttons
// (in layout order) are translated together; the buttons need no tags of their own.
inline constexpr char kRadioGroupProperty[] = "radioGroup";

void SetTag(QObject& object, int tag);
int TagOf(const QObject& object);
void MakeRadioGroup(QGroupBox& group);

// Does nothing unless the module is loaded and has a current language.
void Translate(QWidget& root, const LanguageModule& language);

}  // namespace vnt::manager
