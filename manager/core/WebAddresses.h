// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The addresses on the project's web site that the manager opens or asks: the update script, the
// download pages and the online documentation. Each has a built-in value and an environment
// variable that replaces it, so a site can mirror them and tests can point them at loopback.
namespace WebAddresses {

// The update script, without query ("...update8.php"); $VANTOR_UPDATE_URL replaces it.
QString UpdateScript();

// The download page in German for language 7, otherwise in English; $VANTOR_DOWNLOAD_URL
// replaces both (one address for every language).
QString DownloadPage(int languageId);

// The base of the online documentation, ending in "/"; $VANTOR_HELP_URL replaces it.
QString HelpBase();

}  // namespace WebAddresses
