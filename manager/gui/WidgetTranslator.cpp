// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/WidgetTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <functional>
#include <vector>

namespace vnt::manager {
namespace {

// Translates an object when it is of the rule's kind; false when it is not.
using KindRule = std::function<bool(QObject& object, int tag, const LanguageModule& language)>;

// Wraps a function for one widget class in a rule that takes a plain QObject. qobject_cast also
// accepts subclasses, so a rule for a base class catches them all; applies narrows a rule further,
// and null means no extra condition.
template <class Kind>
KindRule ForKind(void (*translate)(Kind&, int, const LanguageModule&),
                 bool (*applies)(const Kind&) = nullptr) {
    return [translate, applies](QObject& object, int tag, const LanguageModule& language) {
        Kind* target = qobject_cast<Kind*>(&object);
        // False tells TranslateObject to try the next rule.
        if (target == nullptr || (applies != nullptr && !applies(*target))) return false;
        translate(*target, tag, language);
        return true;
    };
}

// The current text goes along as the fallback, so a control keeps it when the module has no text
// for the tag.
template <class Kind>
void TranslateText(Kind& target, int tag, const LanguageModule& language) {
    target.setText(language.GetCaption(tag, target.text()));
}

template <class Kind>
void TranslateTitle(Kind& target, int tag, const LanguageModule& language) {
    target.setTitle(language.GetCaption(tag, target.title()));
}

// Used with QFileDialog as a rule and with plain QWidget for the root window in Translate.
template <class Kind>
void TranslateWindowTitle(Kind& window, int tag, const LanguageModule& language) {
    window.setWindowTitle(language.GetCaption(tag, window.windowTitle()));
}

// The texts use consecutive tags: with tag 100, three tabs take 100, 101 and 102. Hidden tabs
// count too, so hiding one does not shift the others' texts.
void TranslateTabs(QTabWidget& tabs, int tag, const LanguageModule& language) {
    for (int i = 0; i < tabs.count(); ++i)
        tabs.setTabText(i, language.GetCaption(tag + i, tabs.tabText(i)));
}

// Texts are replaced in place and no item is added or removed, so the selected index keeps its
// meaning.
void TranslateComboItems(QComboBox& combo, int tag, const LanguageModule& language) {
    for (int i = 0; i < combo.count(); ++i)
        combo.setItemText(i, language.GetCaption(tag + i, combo.itemText(i)));
}

void TranslateListItems(QListWidget& list, int tag, const LanguageModule& language) {
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setText(language.GetCaption(tag + i, list.item(i)->text()));
}

// A group box without the property yields an invalid QVariant, which reads as false.
bool IsRadioGroup(const QGroupBox& group) {
    return group.property(kRadioGroupProperty).toBool();
}

// Walks the layout depth first, so buttons in a nested layout come at the place of that layout.
// Spacers and other widgets are passed over, and buttons inside a child widget with its own layout
// are not found.
void CollectRadioButtons(const QLayout& layout, QList<QRadioButton*>& buttons) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (auto* button = qobject_cast<QRadioButton*>(item->widget()))
            buttons << button;
        else if (item->layout() != nullptr)
            CollectRadioButtons(*item->layout(), buttons);
    }
}

// The order decides which text each button gets. Without a layout there is only the order of the
// child list to go by.
QList<QRadioButton*> RadioButtonsInOrder(const QGroupBox& group) {
    if (group.layout() == nullptr)
        return group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    QList<QRadioButton*> buttons;
    CollectRadioButtons(*group.layout(), buttons);
    return buttons;
}

// The title takes the tag itself and the buttons follow: with tag 200 the title is 200 and the
// first two buttons are 201 and 202. Inserting a button in the layout therefore shifts the texts
// of those after it.
void TranslateRadioGroup(QGroupBox& group, int tag, const LanguageModule& language) {
    TranslateTitle(group, tag, language);
    const QList<QRadioButton*> buttons = RadioButtonsInOrder(group);
    for (int i = 0; i < buttons.size(); ++i) TranslateText(*buttons[i], tag + i + 1, language);
}

// The kinds of objects and what of them is translated; the first rule that applies wins.
const std::vector<KindRule>& KindRules() {
    // The order matters for QGroupBox: the radio group rule has to come before the plain title
    // rule, which would otherwise accept the box first and leave its buttons untranslated.
    static const std::vector<KindRule> rules = {
        ForKind<QAction>(TranslateText),
        ForKind<QMenu>(TranslateTitle),
        ForKind<QLineEdit>(TranslateText),
        ForKind<QGroupBox>(TranslateRadioGroup, IsRadioGroup),
        ForKind<QAbstractButton>(TranslateText),
        ForKind<QLabel>(TranslateText),
        ForKind<QGroupBox>(TranslateTitle),
        ForKind<QTabWidget>(TranslateTabs),
        ForKind<QComboBox>(TranslateComboItems),
        ForKind<QListWidget>(TranslateListItems),
        ForKind<QFileDialog>(TranslateWindowTitle),
    };
    return rules;
}

// A radio group's buttons are translated as its items.
bool IsRadioGroupItem(const QObject& object) {
    const auto* group = qobject_cast<const QGroupBox*>(object.parent());
    return qobject_cast<const QRadioButton*>(&object) != nullptr && group != nullptr &&
           IsRadioGroup(*group);
}

// A text with "{HINT}" sets the tool tip; a slider without one shows its text as tool tip.
void TranslateHint(QWidget& widget, int tag, const LanguageModule& language) {
    const QString hint = language.GetHint(tag);
    if (!hint.isEmpty())
        widget.setToolTip(hint);
    else if (qobject_cast<QSlider*>(&widget) != nullptr)
        widget.setToolTip(language.GetCaption(tag, widget.toolTip()));
}

void TranslateObject(QObject& object, const LanguageModule& language) {
    const int tag = TagOf(object);
    // Radio buttons of a radio group are skipped even when they have a tag, because a text from
    // that tag could overwrite the one their group gives them.
    if (tag == 0 || IsRadioGroupItem(object)) return;
    // Hints are set apart from the rules, so widgets with no rule, such as sliders, still get a
    // tool tip. Actions are not widgets and get none here.
    if (auto* widget = qobject_cast<QWidget*>(&object)) TranslateHint(*widget, tag, language);
    for (const KindRule& rule : KindRules()) {
        if (rule(object, tag, language)) return;
    }
}

}  // namespace

void SetTag(QObject& object, int tag) {
    object.setProperty(kTagProperty, tag);
}

// A missing property converts to 0, which means untagged.
int TagOf(const QObject& object) {
    return object.property(kTagProperty).toInt();
}

void MakeRadioGroup(QGroupBox& group) {
    group.setProperty(kRadioGroupProperty, true);
}

void Translate(QWidget& root, const LanguageModule& language) {
    if (!language.IsLoaded() || language.CurrentLanguage() < 0) return;
    // findChildren does not return the root itself, so its window title is handled here. A root
    // that is only a page gets nothing for its own tag.
    if (root.isWindow() && TagOf(root) != 0)
        TranslateWindowTitle<QWidget>(root, TagOf(root), language);
    for (QObject* object : root.findChildren<QObject*>()) TranslateObject(*object, language);
}

}  // namespace vnt::manager
