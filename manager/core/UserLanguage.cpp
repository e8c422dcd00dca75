// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UserLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtGlobal>

namespace {

// Translates between locale names and primary language numbers, and locates the language module.
// UserPrimaryLanguage picks the variable that decides, PrimaryLanguageOfLocale reduces its value
// to a bare language code, and the table gives the number; LanguageCodeOf searches the same table
// the other way round.
const QString ModuleFileName = "cmlang.lng";

// Two-letter language codes and their primary language numbers.
const QHash<QString, int>& PrimaryLanguages() {
    static const QHash<QString, int> table = {
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
        {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
        {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
        {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
        {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B},
        {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22},
        {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A},
        {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ga", 0x3C},
        {"ms", 0x3E}, {"gl", 0x56},
    };
    return table;
}

}  // namespace

QString ProcessEnvironment(const char* name) {
    return qEnvironmentVariable(name);
}

int PrimaryLanguageOfLocale(const QString& localeName) {
    // LANGUAGE may list several languages ("pt:en"); the first is the user's choice.
    QString language = localeName.section(':', 0, 0);
    // Cuts at each separator in turn: "pt_BR.UTF-8" becomes "pt" and "sr@latin" becomes "sr". A
    // name such as "C" has no entry in the table and gives 0.
    for (QChar end : {'_', '.', '@', '-'}) language = language.section(end, 0, 0);
    return PrimaryLanguages().value(language.trimmed().toLower(), 0);
}

int UserPrimaryLanguage(const EnvironmentLookup& environment) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment(name);
        // The first variable with a value decides, even when its language is unknown: LC_ALL=C
        // gives 0 although LANG may say de_DE.
        if (!value.isEmpty()) return PrimaryLanguageOfLocale(value);
    }
    return 0;
}

QString LanguageCodeOf(int primaryLanguage) {
    QString code;
    // QHash has no fixed order, so taking the smallest matching code keeps the result stable: 0x14
    // gives "nb" out of "nb", "nn" and "no".
    for (auto entry = PrimaryLanguages().cbegin(); entry != PrimaryLanguages().cend(); ++entry)
        if (entry.value() == primaryLanguage && (code.isEmpty() || entry.key() < code))
            code = entry.key();
    return code;
}

QString LanguageModulePath(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(ModuleFileName);
    // For a program in /usr/bin this is /usr/share/vantor/cmlang.lng; cleanPath resolves the ".."
    // in the text alone.
    const QString shared = QDir::cleanPath(folder.filePath("../share/vantor/" + ModuleFileName));
    if (!QFileInfo::exists(beside) && QFileInfo::exists(shared)) return shared;
    return beside;
}
