// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the manager finds its language module and which language the user reads: the first of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set, as a primary language number of the kind
// the module's language list uses (7 German, 9 English, 12 French ...).
#include <QString>
#include <functional>

// Returns the value of an environment variable, empty when it is not set.
using EnvironmentLookup = std::function<QString(const char* name)>;

// The process environment.
QString ProcessEnvironment(const char* name);

// The user's primary language number; 0 when no variable is set or the language is unknown.
int UserPrimaryLanguage(const EnvironmentLookup& environment = ProcessEnvironment);

// The primary language number of a locale name such as "de_DE.UTF-8" or "pt:en"; 0 if unknown.
int PrimaryLanguageOfLocale(const QString& localeName);

// The two-letter code of a primary language number ("de" for 7); empty if unknown. Of codes
// that share a number, the first in alphabetical order.
QString LanguageCodeOf(int primaryLanguage);

// cmlang.lng beside the program, else in ../share/vantor/ from there; the path beside the program
// when neither exists, so that loading reports the missing module.
QString LanguageModulePath(const QString& programFolder);
