// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "manager/core/LanguageFile.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/core/UserLanguage.h"

namespace {

// English, German and French texts for Tag 12 and a few marks.
const QByteArray ThreeLanguages =
    "0=English|1000:9;Deutsch|3000:7;Fran\xc3\xa7"
    "ais|5000:12;\n"
    "1012=TCP Status:\n3012=TCP-Status:\n5012=Statut TCP :\n";

// Writes the content as cmlang.lng in the folder and returns its path. The QFile closes on return,
// so the caller can load the module at once. A second call with the same folder replaces the file,
// and a failed open ends the whole test program.
QString WriteModule(const QTemporaryDir& folder, const QByteArray& content) {
    const QString path = folder.filePath("cmlang.lng");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

using Environment = QHash<QString, QString>;

// The lambda holds its own copy of the table, so it may outlive the caller's. A name that is not
// in the table gives an empty string, just like a variable set to nothing.
EnvironmentLookup LookupIn(const Environment& environment) {
    return [environment](const char* name) { return environment.value(QString::fromLatin1(name)); };
}

// A module loaded from the given content whose reported errors are collected.
struct LoadedModule {
    // The order of the members matters: errors must exist before module, whose callback appends to
    // it, and the folder is removed only after the module is gone. The callback holds this, so the
    // object must stay where it was built.
    QTemporaryDir folder;
    QStringList errors;
    LanguageModule module{[this](const QString& message) { errors << message; }};

    // Loading happens in the body, when all members are ready, so errors found while loading are
    // already collected when a test gets the object.
    explicit LoadedModule(const QByteArray& content) {
        module.SetSource(WriteModule(folder, content));
    }
};

}  // namespace

// Tests the path of a text from the module file to the user. SetSource loads the file, the
// language list under number 0 gives each language a base and a language number, and a text is
// looked up at base plus tag. Most tests load small modules through LoadedModule, while the two
// shippedModule tests read the real file named by VANTOR_LANGUAGE_MODULE. The remaining ones cover
// the locale names, the search for the module and FormatText.
class LanguageModuleTest : public QObject {
    Q_OBJECT

  private slots:
    void userLanguageChoosesTheListedLanguage_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tag12");
        QTest::newRow("German system") << Environment{{"LANG", "de_DE.UTF-8"}} << "Deutsch"
                                       << "TCP-Status:";
        QTest::newRow("French system") << Environment{{"LC_ALL", "fr_FR.UTF-8"}} << "Fran\u00e7ais"
                                       << "Statut TCP :";
        // LANGUAGE may hold several names; the first one, "de", decides, and LC_ALL and LANG are
        // not used.
        QTest::newRow("LANGUAGE comes first")
            << Environment{{"LANGUAGE", "de:en"}, {"LC_ALL", "fr_FR"}, {"LANG", "en_US"}}
            << "Deutsch"
            << "TCP-Status:";
        // LC_MESSAGES is the first variable with a value, so it wins over LANG.
        QTest::newRow("empty variables are skipped") << Environment{{"LANGUAGE", ""},
                                                                    {"LC_ALL", ""},
                                                                    {"LC_MESSAGES", "de_CH"},
                                                                    {"LANG", "fr"}}
                                                     << "Deutsch"
                                                     << "TCP-Status:";
        // Japanese has no entry in the module, so the first language stays selected.
        QTest::newRow("language not listed") << Environment{{"LANG", "ja_JP.UTF-8"}} << "English"
                                             << "TCP Status:";
        QTest::newRow("C locale") << Environment{{"LANG", "C.UTF-8"}} << "English"
                                  << "TCP Status:";
        QTest::newRow("nothing set") << Environment{} << "English"
                                     << "TCP Status:";
    }
    void userLanguageChoosesTheListedLanguage() {
        QFETCH(Environment, environment);
        QFETCH(QString, language);
        QFETCH(QString, tag12);
        LoadedModule loaded(ThreeLanguages);
        loaded.module.SelectUserLanguage(UserPrimaryLanguage(LookupIn(environment)));
        QCOMPARE(loaded.module.CurLanguageName(), language);
        QCOMPARE(loaded.module.GetCaption(12, "design text"), tag12);
        QCOMPARE(loaded.module.TranslateStr(12), tag12);
        QVERIFY(loaded.errors.isEmpty());
    }

    // Region, encoding and modifier are dropped and letter case is ignored, so "de_AT@euro" and
    // "DE" both give 7. Names without a known language give 0.
    void localeNamesMapToPrimaryLanguageNumbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("number");
        const QList<std::pair<const char*, int>> rows = {
            {"de_DE.UTF-8", 7}, {"en_GB", 9},  {"fr_CA", 12}, {"es_ES", 10}, {"it_IT", 16},
            {"nl_NL", 19},      {"pl_PL", 21}, {"pt_BR", 22}, {"ru_RU", 25}, {"cs_CZ", 5},
            {"da_DK", 6},       {"sv_SE", 29}, {"fi_FI", 11}, {"hu_HU", 14}, {"tr_TR", 31},
            {"de_AT@euro", 7},  {"DE", 7},     {"pt:en", 22}, {"C", 0},      {"POSIX", 0},
            {"xx_YY", 0},       {"", 0}};
        for (const auto& [locale, number] : rows)
            QTest::newRow(locale) << QString(locale) << number;
    }
    void localeNamesMapToPrimaryLanguageNumbers() {
        QFETCH(QString, locale);
        QFETCH(int, number);
        QCOMPARE(PrimaryLanguageOfLocale(locale), number);
    }

    void textMarksAreHandled_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break") << "two#13lines"
                                    << "two\nlines";
        // A doubled hash before 13 stands for one plain hash, so no line break is made.
        QTest::newRow("hash before the break mark") << "shows ##13 itself"
                                                    << "shows #13 itself";
        QTest::newRow("break at both ends") << "#13middle#13"
                                            << "\nmiddle\n";
        // The first hash stays as it is and the "##13" after it becomes "#13", which together
        // gives "##13".
        QTest::newRow("three hashes") << "###13"
                                      << "##13";
        QTest::newRow("lone hash") << "no. #1 and #"
                                   << "no. #1 and #";
        QTest::newRow("application name is empty") << "%appname% settings"
                                                   << " settings";
        // TranslateStr returns the raw mark; splitting at it is left to GetCaption and GetHint.
        QTest::newRow("hint mark kept by TranslateStr") << "Browse{HINT}551"
                                                        << "Browse{HINT}551";
    }
    void textMarksAreHandled() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        LoadedModule loaded("0=English|1000:9;\n1005=" + stored.toUtf8() + "\n");
        QCOMPARE(loaded.module.TranslateStr(5), shown);
    }

    void captionsAndHintsSplitAtTheHintMark_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("caption with hint") << 51 << "Browse"
                                           << "Pick the file#";
        QTest::newRow("caption without hint") << 52 << "Connect"
                                              << "";
        QTest::newRow("hint number without text") << 53 << "Search"
                                                  << "";
        QTest::newRow("hint number unreadable") << 54 << "Help"
                                                << "";
        QTest::newRow("empty caption keeps the old one") << 55 << "old"
                                                         << "";
        QTest::newRow("missing text keeps the old one") << 56 << "old"
                                                        << "";
        QTest::newRow("marks in the caption") << 57 << "a\nb"
                                              << "";
    }
    void captionsAndHintsSplitAtTheHintMark() {
        QFETCH(int, tag);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        LoadedModule loaded(
            "0=English|1000:9;\n1051=Browse{HINT}551\n1551=Pick the file#\n1052=Connect\n"
            "1053=Search{HINT}999\n1054=Help{HINT}x\n1055={HINT}551\n1057=a#13b\n");
        QCOMPARE(loaded.module.GetCaption(tag, "old"), caption);
        // Tag 55 has no caption of its own but does point to hint 551, so its expected hint is set
        // here and not taken from the table.
        QCOMPARE(loaded.module.GetHint(tag), tag == 55 ? QString("Pick the file#") : hint);
    }

    // Each row gives a faulty module, the exact errors expected, and what is still usable: the
    // number of languages, the current language number and text 5.
    void failuresAreReportedAndTheRestIsKept_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("languageId");
        QTest::addColumn<QString>("text5");
        QTest::newRow("base not a number")
            << QByteArray("0=English|x:9;Deutsch|3000:7;\n5=base zero\n1005=English\n")
            << QStringList{LanguageModule::LanguageEntryBroken} << 2 << 9 << "base zero";
        // An unreadable language number is replaced by 9 without a report, and the base 3000 still
        // works.
        QTest::newRow("number not a number counts as 9")
            << QByteArray("0=Deutsch|3000:x;\n3005=Deutsch\n") << QStringList{} << 1 << 9
            << "Deutsch";
        // The bad line is reported and skipped, and the line after it is still read.
        QTest::newRow("damaged line")
            << QByteArray("0=English|1000:9;\nnot a text\n1005=kept\n")
            << QStringList{LanguageModule::ModuleUnreadable} << 1 << 9 << "kept";
        // The lone byte E9 is not valid UTF-8. It becomes the replacement character, and the rest
        // of the text stays.
        QTest::newRow("not UTF-8")
            << QByteArray("0=English|1000:9;\n1005=caf\xe9\n")
            << QStringList{LanguageModule::ModuleUnreadable} << 1 << 9 << "caf\uFFFD";
        // Without a list there is no base to add, so text 1005 cannot be reached. This is not
        // reported as an error.
        QTest::newRow("no language list")
            << QByteArray("1005=orphan\n") << QStringList{} << 0 << 9 << "";
        QTest::newRow("list without an entry")
            << QByteArray("0=English\n1005=unreachable\n")
            << QStringList{LanguageModule::ModuleUnreadable} << 0 << 9 << "";
        QTest::newRow("entries out of order give defaults")
            << QByteArray("0=Odd:x|1000;\n") << QStringList{LanguageModule::LanguageEntryBroken}
            << 1 << 9 << "";
    }
    void failuresAreReportedAndTheRestIsKept() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, errors);
        QFETCH(int, count);
        QFETCH(int, languageId);
        QFETCH(QString, text5);
        LoadedModule loaded(content);
        QCOMPARE(loaded.errors, errors);
        // A module with errors still counts as loaded; only a file that is missing or not given
        // does not.
        QVERIFY(loaded.module.IsLoaded());
        QCOMPARE(loaded.module.LanguageCount(), count);
        // Loading selects the first language, or -1 when the list gave none.
        QCOMPARE(loaded.module.CurrentLanguage(), count > 0 ? 0 : -1);
        QCOMPARE(loaded.module.CurLanguageID(), languageId);
        QCOMPARE(loaded.module.TranslateStr(5), text5);
    }

    void missingModuleReportsAndGivesEmptyTexts() {
        QStringList errors;
        LanguageModule module([&errors](const QString& message) { errors << message; });
        QTemporaryDir folder;
        module.SetSource(folder.filePath("cmlang.lng"));
        QCOMPARE(errors, QStringList{LanguageModule::ModuleMissing});
        QVERIFY(!module.IsLoaded());
        QCOMPARE(module.TranslateStr(12), QString());
        QCOMPARE(module.GetHint(12), QString());
    }

    // An empty path unloads the module without an error, unlike a path to a missing file, which is
    // reported.
    void emptySourceMeansNoLanguage() {
        LoadedModule loaded(ThreeLanguages);
        loaded.module.SetSource(QString());
        QVERIFY(loaded.errors.isEmpty());
        QCOMPARE(loaded.module.LanguageCount(), 0);
        QCOMPARE(loaded.module.CurrentLanguage(), -1);
        QCOMPARE(loaded.module.CurLanguageIDStr(), QString("09"));
        // With no language selected even the design text is dropped, whereas a text missing from a
        // selected language keeps it.
        QCOMPARE(loaded.module.GetCaption(12, "design text"), QString());
        QCOMPARE(loaded.module.TranslateStr(12), QString());
    }

    void languagePropertiesFollowTheList() {
        LoadedModule loaded(ThreeLanguages);
        LanguageModule& module = loaded.module;
        QCOMPARE(module.IndexOfLangID(12), 2);
        QCOMPARE(module.IndexOfLangID(25), -1);
        QCOMPARE(module.LanguageById(1), QString("Deutsch"));
        QCOMPARE(module.LanguageById(3), QString());
        QCOMPARE(module.LanguageById(-1), QString());
        module.SetCurrentLanguage(2);
        // The number is written as two hexadecimal digits in capitals: 12 gives "0C".
        QCOMPARE(module.CurLanguageIDStr(), QString("0C"));
        // Indexes outside the list are ignored, so French at index 2 stays selected.
        module.SetCurrentLanguage(3);
        module.SetCurrentLanguage(-1);
        QCOMPARE(module.CurrentLanguage(), 2);
        module.SetCurrentLanguage(1);
        QCOMPARE(module.CurLanguageID(), 7);
        QCOMPARE(module.CurLanguageIDStr(), QString("07"));
    }

    void longTextsAreCutAt1024Characters() {
        LoadedModule loaded("0=English|1000:9;\n1005=" + QByteArray(1500, 'x') + "\n");
        QCOMPARE(loaded.module.TranslateStr(5), QString(1024, 'x'));
    }

    void moduleIsFoundBesideTheProgramThenInShare_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << true << true << "bin/cmlang.lng";
        QTest::newRow("share only") << false << true << "share/vantor/cmlang.lng";
        // When neither file exists, the path beside the program is returned all the same, and
        // loading it then reports the missing module.
        QTest::newRow("neither") << false << false << "bin/cmlang.lng";
    }
    void moduleIsFoundBesideTheProgramThenInShare() {
        QFETCH(bool, beside);
        QFETCH(bool, shared);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("share/vantor");
        // Opening for writing creates an empty file, which is enough because only its presence
        // matters here. The temporary QFile closes at the end of the statement.
        if (beside) QFile(root.filePath("bin/cmlang.lng")).open(QIODevice::WriteOnly);
        if (shared) QFile(root.filePath("share/vantor/cmlang.lng")).open(QIODevice::WriteOnly);
        QCOMPARE(LanguageModulePath(root.filePath("bin")), root.filePath(expected));
    }

    // Guards the real module: a number added to AllLanguageNumbers needs a text in both languages,
    // with the same format marks in the same order.
    void shippedModuleHoldsEveryNumberInEveryLanguage() {
        QStringList errors;
        LanguageModule module([&errors](const QString& message) { errors << message; });
        module.SetSource(VANTOR_LANGUAGE_MODULE);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(module.LanguageCount(), 2);
        QCOMPARE(module.IndexOfLangID(9), 0);
        QCOMPARE(module.IndexOfLangID(7), 1);
        const QRegularExpression formatMarks("%[sd]");
        for (int number : AllLanguageNumbers) {
            QStringList marks;
            for (int language = 0; language < module.LanguageCount(); ++language) {
                module.SetCurrentLanguage(language);
                const QString text = module.TranslateStr(number);
                QVERIFY2(!text.isEmpty(), qPrintable(QString("text %1 missing in %2")
                                                         .arg(number)
                                                         .arg(module.CurLanguageName())));
                // Joins the marks of one text in order, so "%s has %d" gives "%s%d". FormatText
                // fills arguments by position, so a translation with another order would show them
                // in the wrong places.
                QString found;
                for (const auto& match : formatMarks.globalMatch(text)) found += match.captured();
                marks << found;
                if (text.contains("{HINT}")) {
                    QVERIFY2(!module.GetHint(number).isEmpty(),
                             qPrintable(QString("hint of %1 missing").arg(number)));
                }
            }
            // The language count was checked to be 2, so first and last cover the whole list.
            QVERIFY2(marks.first() == marks.last(),
                     qPrintable(QString("text %1 has different arguments").arg(number)));
        }
    }

    void shippedModuleHoldsNoUnknownNumber() {
        QFile file(VANTOR_LANGUAGE_MODULE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const LanguageFileContent content = ParseLanguageFile(file.readAll());
        QVERIFY(!content.damaged);
        const QSet<int> known(AllLanguageNumbers.begin(), AllLanguageNumbers.end());
        for (int id : content.strings.keys()) {
            // Number 0 is the language list, not a text.
            if (id == 0) continue;
            // Takes off the base of the language: 1012 and 3012 both give 12. This relies on the
            // shipped bases 1000 and 3000.
            const int base = id >= 3000 ? 3000 : 1000;
            QVERIFY2(known.contains(id - base), qPrintable(QString("unknown text %1").arg(id)));
        }
        // One language list plus two texts for each number. As every id was found to be known, an
        // equal count means that none is missing either.
        QCOMPARE(content.strings.size(), 1 + 2 * int(AllLanguageNumbers.size()));
    }

    void formatTextFillsArgumentsInOrder_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one text") << "from %s." << QStringList{"10.0.0.7"} << "from 10.0.0.7.";
        QTest::newRow("two in order") << "%s and %s" << QStringList{"1h", "20"} << "1h and 20";
        QTest::newRow("number") << "port %d" << QStringList{"1026"} << "port 1026";
        QTest::newRow("percent sign") << "100%% of %s" << QStringList{"all"} << "100% of all";
        // A mark without an argument is replaced by nothing.
        QTest::newRow("missing argument") << "%s-%s" << QStringList{"a"} << "a-";
        // Percent signs that do not form a known mark stay, and the unused argument is dropped.
        QTest::newRow("other percent kept") << "50% %x %" << QStringList{"a"} << "50% %x %";
        // The inserted "%s" must not take the next argument. Replacing marks one after another in
        // the whole text would put "b" in the first place.
        QTest::newRow("argument with marks is not read again")
            << "%s %s" << QStringList{"%s", "b"} << "%s b";
    }
    void formatTextFillsArgumentsInOrder() {
        QFETCH(QString, format);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(FormatText(format, arguments), expected);
    }
};

QTEST_GUILESS_MAIN(LanguageModuleTest)
#include "LanguageModuleTest.moc"
