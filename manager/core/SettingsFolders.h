// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two folders of the manager's own config.ini: the user's (created when missing) and the
// one for all users of the computer (only when it exists; never created).
#include <QString>

struct SettingsFolders {
    static inline const QString FolderName = "Vantor RazuzoZavager";

    QString perUser;   // ends in "/"; empty when it could not be created
    QString allUsers;  // ends in "/"; empty when it does not exist

    // perUser := configHome (else ~/.config) + the folder name, created with its parents;
    // allUsers := systemConfigRoot + the folder name when that exists.
    static SettingsFolders Resolve(const QString& configHome, const QString& systemConfigRoot);
    // $XDG_CONFIG_HOME and /etc/xdg.
    static SettingsFolders ForCurrentUser();
};
