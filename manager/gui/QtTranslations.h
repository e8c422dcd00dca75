// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the buttons of message boxes, the file dialog, the context menus of fields)
// in the language the window speaks, from the translations the system's Qt ships.
class QCoreApplication;

namespace vnt::manager {

// languageId: a primary language number (7 German). False when Qt has no translation for it
// (English needs none).
bool InstallQtTranslations(QCoreApplication& application, int languageId);

}  // namespace vnt::manager
