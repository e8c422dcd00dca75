// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ColumnMenu.h"

#include "manager/core/ColumnLayout.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/TextIds.h"

namespace vnt::manager {

// Builds five checkable items from parallel arrays, whose order must match that of items_. A click
// emits toggleRequested with the column type and leaves the layout alone; Prepare then brings
// ticks and availability in line with the layout, so it belongs before the menu is shown. The
// captions are English until Retranslate replaces them.
ColumnMenu::ColumnMenu(QWidget* parent)
    : QMenu(parent),
      items_{{{ClientColumns::Ip, TextId::ColumnIp, nullptr},
              {ClientColumns::Version, TextId::ColumnVersion, nullptr},
              {ClientColumns::TimeSaved, TextId::ColumnTimeSaved, nullptr},
              {ClientColumns::MoneySaved, TextId::ColumnMoneySaved, nullptr},
              {ClientColumns::File, TextId::ColumnFile, nullptr}}} {
    setObjectName(QStringLiteral("columnMenu"));
    const char* const captions[] = {"IP", "Version", "Time Saved", "Money Saved", "File"};
    const char* const names[] = {"ipMenu", "versionMenu", "timeSavedMenu", "moneySavedMenu",
                                 "fileMenu"};
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        item.action = addAction(QString::fromLatin1(captions[i]));
        item.action->setObjectName(QString::fromLatin1(names[i]));
        item.action->setCheckable(true);
        item.action->setProperty("tag", item.text);
        // Listens to triggered and not to toggled, because the setChecked calls in Prepare emit
        // toggled and would request a change themselves.
        connect(item.action, &QAction::triggered, this,
                [this, type = item.columnType] { emit toggleRequested(type); });
    }
}

void ColumnMenu::Prepare(const ClientColumns::Layout& layout, bool connected) {
    for (const Item& item : items_) {
        // Overrides the tick that Qt flips by itself on a click, should the layout not have
        // followed.
        item.action->setChecked(ClientColumns::IsShown(layout, item.columnType));
        item.action->setEnabled(connected || !ClientColumns::IsStatistics(item.columnType));
    }
}

void ColumnMenu::Retranslate(const LanguageModule& language) {
    for (const Item& item : items_) item.action->setText(language.TranslateStr(item.text));
}

QAction* ColumnMenu::ItemOf(int columnType) const {
    for (const Item& item : items_)
        if (item.columnType == columnType) return item.action;
    return nullptr;
}

}  // namespace vnt::manager
