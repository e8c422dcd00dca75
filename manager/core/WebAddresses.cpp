// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/WebAddresses.h"

#include <QtGlobal>

namespace {

// Supplies the web addresses the manager uses, reading the environment at each call so that a
// variable can replace the built-in value.
constexpr int GermanLanguageId = 7;

QString FromEnvironment(const char* name, const QString& builtIn) {
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as not set.
    return value.isEmpty() ? builtIn : value;
}

QString WithTrailingSlash(QString address) {
    if (!address.endsWith('/')) address += '/';
    return address;
}

}  // namespace

namespace WebAddresses {

QString UpdateScript() {
    return FromEnvironment("VANTOR_UPDATE_URL", "https://updates.vantor.example/update8.php");
}

QString DownloadPage(int languageId) {
    const QString builtIn = languageId == GermanLanguageId
                                ? "https://www.vantor.example/de/download.html"
                                : "https://www.vantor.example/en/download.html";
    return FromEnvironment("VANTOR_DOWNLOAD_URL", builtIn);
}

QString HelpBase() {
    // The slash is added after the replacement, so an address from the environment may come
    // without one.
    return WithTrailingSlash(FromEnvironment("VANTOR_HELP_URL", "https://www.vantor.example/"));
}

}  // namespace WebAddresses
