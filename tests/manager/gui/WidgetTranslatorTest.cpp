// SPDX-License-Identifier: GPL-3.0-or-later
// Translating a form of every kind of control by Tag, from a small module with English (base
// 1000) and German (base 3000) texts.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "manager/core/LanguageModule.h"
#include "manager/gui/WidgetTranslator.h"

using namespace vnt::manager;

namespace {

// Text 0 of each language ("Nie") is what a control with Tag 0 would wrongly show.
const QByteArray kModule =
    "0=English|1000:9;Deutsch|3000:7;\n"
    "1000=Never\n3000=Nie\n"
    "1012=TCP Status:\n3012=TCP-Status:\n"
    "3001=Seite 1\n3002=Seite 2\n3003=Seite 3\n3004=Seite 4\n3005=Seite 5\n3006=Seite 6\n"
    "3007=Seite 7\n"
    "3051=Durchsuchen{HINT}551\n3551=Die Phrasendatei w\xc3\xa4hlen\n"
    "3052=Werkzeug\n3053=Ankreuzen\n3057=Einzeln\n3058=Gruppe\n3059=Eingabe\n"
    "3054=Dateimodus\n3055=Inhalt\n3056=Pfad\n"
    "3060=Zwei#13Zeilen\n3061=Raute ##13 bleibt\n"
    "3070=Regler{HINT}570\n3570=Mit der Maus ziehen\n3071=Schieber\n"
    "3080=Nicht suchen\n3081=Wichtig\n"
    "3090=Erster Eintrag\n3091=Zweiter Eintrag\n"
    "3100=Formular\n3110=Datei\n3111=\xc3\x96"
    "ffnen\n3120=Datei speichern\n";

// The number that stands behind Deutsch in the module's first line; it selects base 3000, so Tag
// 12 reads string 3012.
const int kGerman = 7;

// What a control shows as its text, whatever its kind.
QString ShownText(const QObject& object) {
    // The order matters: the buttons, labels, line edits, group boxes and menus are QWidgets too
    // and would give their window title if that case came first. QAbstractButton covers push, tool
    // and radio buttons and check boxes.
    if (auto* button = qobject_cast<const QAbstractButton*>(&object)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(&object)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(&object)) return edit->text();
    if (auto* group = qobject_cast<const QGroupBox*>(&object)) return group->title();
    if (auto* menu = qobject_cast<const QMenu*>(&object)) return menu->title();
    if (auto* action = qobject_cast<const QAction*>(&object)) return action->text();
    // Reached by the form itself and the file dialog, whose text is the window title, and by
    // widgets without a case above, such as sliders.
    if (auto* widget = qobject_cast<const QWidget*>(&object)) return widget->windowTitle();
    // Layouts and other objects that are neither widgets nor actions end here, which lets AllTexts
    // pass in every child it finds.
    return {};
}

// Page titles belong to the tab widget's items, and ShownText would only return its window title.
// ComboTexts and ListTexts exist for the same reason.
QStringList TabTexts(const QTabWidget& tabs) {
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i) texts << tabs.tabText(i);
    return texts;
}

// Reads every entry, not only the current one, so untranslated entries show up as well.
QStringList ComboTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    return texts;
}

// Lists the rows in order, so a text that landed on the wrong index fails the comparison.
QStringList ListTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

// Names the widget for Child, tags it and puts it into the form's layout, which also makes the
// form its parent and owner. The form must therefore have its layout already. The result keeps the
// widget's own type, so a caller can go on with setText or addItems.
template <class Widget>
Widget* Add(QWidget& form, const QString& name, int tag, Widget* widget) {
    widget->setObjectName(name);
    // Tag 0 is never set here, so such a control stands for one that was never tagged.
    if (tag != 0) SetTag(*widget, tag);
    form.layout()->addWidget(widget);
    return widget;
}

// A window with a control of every kind, each with its design-time English text.
struct Form {
    // Owns every control below it, so they are all deleted with the form.
    QWidget window;

    Form() {
        window.setWindowTitle("Design form");
        // With the German base this is string 3000 + 100 = 3100, "Formular".
        SetTag(window, 100);
        auto* layout = new QVBoxLayout(&window);
        Add(window, "Status", 12, new QLabel("Status:"));
        Add(window, "Untagged", 0, new QLabel("Keep me"))->setToolTip("Own tip");
        // The module has neither 3099 nor 1099, so this label has to keep its design text.
        Add(window, "Missing", 99, new QLabel("No text for me"));
        Add(window, "Browse", 51, new QPushButton("Browse"));
        Add(window, "Tool", 52, new QToolButton)->setText("Tool");
        Add(window, "Check", 53, new QCheckBox("Check"));
        Add(window, "Single", 57, new QRadioButton("Single"));
        Add(window, "Group", 58, new QGroupBox("Group"));
        Add(window, "Edit", 59, new QLineEdit("Input"));
        Add(window, "TwoLines", 60, new QLabel("Two lines"));
        Add(window, "Hash", 61, new QLabel("Hash"));
        // A slider has no text to show, so its translation can only appear as the tool tip. Tag 70
        // has a {HINT} and Tag 71 has none, which covers both ways of getting one.
        Add(window, "Slider", 70, new QSlider)->setToolTip("Slide");
        Add(window, "Scroller", 71, new QSlider)->setToolTip("Scroll");
        AddRadioGroup();
        AddItemControls();
        AddMenu();
        // The dialog is a window of its own and is not in the layout, but as a child object of the
        // form it has to be translated with it.
        auto* dialog = new QFileDialog(&window, "Save file");
        dialog->setObjectName("FileDialog");
        SetTag(*dialog, 120);
        layout->addStretch();
    }

    // The group's Tag 54 is its title, and the buttons take the numbers after it: 54 + 1 = 55 for
    // the first and 56 for the second.
    void AddRadioGroup() {
        auto* group = Add(window, "Mode", 54, new QGroupBox("File mode"));
        // Marks this box as one that numbers its buttons; the plain box "Group" is built without
        // this call.
        MakeRadioGroup(*group);
        auto* buttons = new QVBoxLayout(group);
        // Created in the other order: the layout's order decides the items' numbers.
        auto* second = new QRadioButton("Path", group);
        auto* first = new QRadioButton("Content", group);
        first->setObjectName("ModeContent");
        second->setObjectName("ModePath");
        // If this Tag counted, the button would show "Einzeln" from string 3057 instead of "Pfad"
        // from 3056.
        SetTag(*second, 57);  // an item's own tag does not count: the group numbers its items
        buttons->addWidget(first);
        buttons->addWidget(second);
    }

    // Items count from the control's own Tag, so page 0 takes Tag 1 and page 6 takes Tag 7. The
    // combo box has one entry more than the module has texts for: 80 and 81 exist, 82 does not.
    void AddItemControls() {
        auto* tabs = Add(window, "Pages", 1, new QTabWidget);
        for (int i = 1; i <= 7; ++i) tabs->addTab(new QWidget, QString("Page %1").arg(i));
        Add(window, "Combo", 80, new QComboBox)
            ->addItems({"Do not check", "Important", "Beta (no text)"});
        Add(window, "List", 90, new QListWidget)->addItems({"First item", "Second item"});
    }

    // The menu and its actions are not in the layout and carry Tags of their own. "Quit" gets
    // none, to show that an untagged action keeps its text.
    void AddMenu() {
        auto* menu = new QMenu("File", &window);
        menu->setObjectName("Menu");
        SetTag(*menu, 110);
        QAction* open = menu->addAction("Open");
        open->setObjectName("Open");
        SetTag(*open, 111);
        menu->addAction("Quit")->setObjectName("Quit");
    }

    // Searches all levels below the window, so it also finds the radio buttons and the menu's
    // actions, but never the window itself. A misspelt name ends the test program with a message.
    QObject& Child(const QString& name) {
        auto* child = window.findChild<QObject*>(name);
        if (child == nullptr) qFatal("no control %s", qPrintable(name));
        return *child;
    }
    // The caller must name a type the control really has, because the result of the cast is used
    // without a check. The inner call picks the plain overload, since Widget cannot be deduced
    // from the argument.
    template <class Widget>
    Widget& Child(const QString& name) {
        return *qobject_cast<Widget*>(&Child(name));
    }

    // Every text the form shows, to compare two translations.
    QStringList AllTexts() {
        // The window's title is added by hand because findChildren returns only what lies below
        // it.
        QStringList texts{window.windowTitle()};
        for (const QObject* object : window.findChildren<QObject*>()) {
            texts << ShownText(*object);
            if (auto* widget = qobject_cast<const QWidget*>(object)) texts << widget->toolTip();
        }
        // The item texts are appended separately, as ShownText does not return them. Two lists can
        // be compared entry by entry as long as no child object is added or removed in between.
        return texts + TabTexts(Child<QTabWidget>("Pages")) +
               ComboTexts(Child<QComboBox>("Combo")) + ListTexts(Child<QListWidget>("List"));
    }
};

// A module loaded from content, with its reported errors collected.
struct Module {
    // Holds the module file and removes it with the struct. Members are built from top to bottom
    // and destroyed in reverse, so the folder and the error list exist for as long as the language
    // object.
    QTemporaryDir folder;
    QStringList errors;
    // The callback writes into errors through this, so errors has to be declared before it.
    LanguageModule language{[this](const QString& message) { errors << message; }};

    // Writes the content to a real file, because the language object reads from a path. A short
    // write counts as a failure too, so no test runs on half a module.
    explicit Module(const QByteArray& content, int userLanguage = kGerman) {
        const QString path = folder.filePath("cmlang.lng");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        // Closing flushes the buffered bytes; the file has to be complete before SetSource gets
        // its path.
        file.close();
        language.SetSource(path);
        language.SelectUserLanguage(userLanguage);
    }
};

}  // namespace

// The tests share one pattern: load a Module, build a fresh Form, call Translate and read the
// controls back. The expected text is the string whose number is the language's base plus the
// control's Tag. Only the test without a language sets up its LanguageModule itself.
class WidgetTranslatorTest : public QObject {
    Q_OBJECT

  private slots:
    // The label has Tag 12, so base 3000 gives 3012 and base 1000 gives 1012. The 12 in the last
    // row is a language number and has nothing to do with that Tag; the module does not list it,
    // so English is used.
    void theUsersLanguageGivesTheLabelsText_data() {
        QTest::addColumn<int>("userLanguage");
        QTest::addColumn<QString>("text");
        QTest::newRow("German: string 3012") << 7 << "TCP-Status:";
        QTest::newRow("English: string 1012") << 9 << "TCP Status:";
        QTest::newRow("French is not listed: English") << 12 << "TCP Status:";
    }
    void theUsersLanguageGivesTheLabelsText() {
        QFETCH(int, userLanguage);
        QFETCH(QString, text);
        Module module(kModule, userLanguage);
        Form form;
        Translate(form.window, module.language);
        QCOMPARE(ShownText(form.Child("Status")), text);
        // The form contains a Tag without a text, 99, and a language may be unlisted; neither may
        // be reported as an error.
        QVERIFY(module.errors.isEmpty());
    }

    // One row for each kind of control, then the special cases: #13 turns into a line break, a
    // doubled # keeps it as visible text, and a missing text or Tag 0 leaves the design text.
    void eachKindShowsItsText_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("window title") << ""
                                      << "Formular";
        QTest::newRow("push button") << "Browse"
                                     << "Durchsuchen";
        QTest::newRow("tool button") << "Tool"
                                     << "Werkzeug";
        QTest::newRow("check box") << "Check"
                                   << "Ankreuzen";
        QTest::newRow("radio button alone") << "Single"
                                            << "Einzeln";
        QTest::newRow("group box") << "Group"
                                   << "Gruppe";
        QTest::newRow("line edit") << "Edit"
                                   << "Eingabe";
        QTest::newRow("menu") << "Menu"
                              << "Datei";
        QTest::newRow("menu action") << "Open"
                                     << "\u00d6ffnen";
        QTest::newRow("file dialog") << "FileDialog"
                                     << "Datei speichern";
        QTest::newRow("#13 breaks the line") << "TwoLines"
                                             << "Zwei\nZeilen";
        QTest::newRow("##13 shows #13") << "Hash"
                                        << "Raute #13 bleibt";
        QTest::newRow("no text in the module") << "Missing"
                                               << "No text for me";
        QTest::newRow("Tag 0") << "Untagged"
                               << "Keep me";
        QTest::newRow("action with Tag 0") << "Quit"
                                           << "Quit";
    }
    void eachKindShowsItsText() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        // An empty name stands for the form itself, which Child cannot find.
        QCOMPARE(ShownText(control.isEmpty() ? form.window : form.Child(control)), text);
    }

    // The number after {HINT} is added to the base like a Tag: 3000 + 551 = 3551. The visible text
    // ends before the {HINT}, as the push button's row in eachKindShowsItsText expects.
    void hintsBecomeToolTips_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("{HINT}551: string 3551") << "Browse"
                                                << "Die Phrasendatei w\u00e4hlen";
        QTest::newRow("no {HINT}: no tool tip") << "Check"
                                                << "";
        QTest::newRow("Tag 0 keeps its own") << "Untagged"
                                             << "Own tip";
        QTest::newRow("slider with a {HINT}") << "Slider"
                                              << "Mit der Maus ziehen";
        // Without a {HINT} a slider's whole text replaces the tool tip "Scroll"; the check box
        // above shows that other controls get no tool tip this way.
        QTest::newRow("slider without one: its text") << "Scroller"
                                                      << "Schieber";
    }
    void hintsBecomeToolTips() {
        QFETCH(QString, control);
        QFETCH(QString, toolTip);
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        QCOMPARE(form.Child<QWidget>(control).toolTip(), toolTip);
    }

    // Tag 0 exempts only the window's own title. The label is checked too, because the children
    // must still be translated.
    void aWindowWithTagZeroKeepsItsTitle() {
        Module module(kModule);
        Form form;
        SetTag(form.window, 0);
        Translate(form.window, module.language);
        QCOMPARE(form.window.windowTitle(), QString("Design form"));
        QCOMPARE(ShownText(form.Child("Status")), QString("TCP-Status:"));
    }

    // Seven pages with Tag 1 read strings 3001 to 3007, so a count starting at the wrong index
    // shifts every title.
    void aTabWidgetsPagesTakeItsTagPlusTheirIndex() {
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        QCOMPARE(TabTexts(form.Child<QTabWidget>("Pages")),
                 (QStringList{"Seite 1", "Seite 2", "Seite 3", "Seite 4", "Seite 5", "Seite 6",
                              "Seite 7"}));
    }

    // The button for "Path" was created first but stands second in the layout, so numbering by
    // creation order would swap the two texts.
    void aRadioGroupsButtonsFollowItsTitleInLayoutOrder() {
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        QCOMPARE(ShownText(form.Child("Mode")), QString("Dateimodus"));
        QCOMPARE(ShownText(form.Child("ModeContent")), QString("Inhalt"));
        QCOMPARE(ShownText(form.Child("ModePath")), QString("Pfad"));
    }

    // The third combo entry would need string 3082, which is not there, so it keeps its text while
    // the entries before it change.
    void comboAndListItemsTakeTheTagPlusTheirIndex() {
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        QCOMPARE(ComboTexts(form.Child<QComboBox>("Combo")),
                 (QStringList{"Nicht suchen", "Wichtig", "Beta (no text)"}));
        QCOMPARE(ListTexts(form.Child<QListWidget>("List")),
                 (QStringList{"Erster Eintrag", "Zweiter Eintrag"}));
    }

    // The second run starts from texts that are already German, so the result must depend on the
    // Tags and not on what the controls show.
    void translatingTwiceGivesTheSameResult() {
        Module module(kModule);
        Form form;
        Translate(form.window, module.language);
        const QStringList once = form.AllTexts();
        Translate(form.window, module.language);
        QCOMPARE(form.AllTexts(), once);
        // Makes sure the first run translated something; two runs without effect would also give
        // equal lists.
        QVERIFY(once.contains("Durchsuchen"));
    }

    // Neither source gives a language, so the form has to keep its titles, texts, items and tool
    // tips.
    void withoutALanguageNothingChanges_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("module missing") << "/nonexistent/cmlang.lng";
        QTest::newRow("the program's own texts: no language") << "";
    }
    void withoutALanguageNothingChanges() {
        QFETCH(QString, source);
        // Messages are dropped, because this test looks only at the form.
        LanguageModule language([](const QString&) {});
        language.SetSource(source);
        Form form;
        // Taken before Translate, so the comparison covers every text the form shows and not just
        // one control.
        const QStringList before = form.AllTexts();
        Translate(form.window, language);
        QCOMPARE(form.AllTexts(), before);
    }
};

// Creates the application object before the tests run, which the widgets in Form need.
QTEST_MAIN(WidgetTranslatorTest)
#include "WidgetTranslatorTest.moc"
