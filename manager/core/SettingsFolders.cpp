// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Builds the two config.ini folder paths by appending the same folder name and a closing slash to
// a root, and reports a folder that cannot be used as an empty string.
QString FolderIn(const QString& root) {
    return QDir(root).filePath(SettingsFolders::FolderName) + '/';
}

}  // namespace

SettingsFolders SettingsFolders::Resolve(const QString& configHome,
                                         const QString& systemConfigRoot) {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    const QString home =
        QDir::isAbsolutePath(configHome) ? configHome : QDir::home().filePath(".config");
    SettingsFolders folders;
    folders.perUser = FolderIn(home);
    if (!QDir().mkpath(folders.perUser)) folders.perUser.clear();
    const QString allUsers = FolderIn(systemConfigRoot);
    // An empty root would make the path relative to the current directory, so it is ruled out
    // before the folder's existence counts.
    if (!systemConfigRoot.isEmpty() && QFileInfo(allUsers).isDir()) folders.allUsers = allUsers;
    return folders;
}

SettingsFolders SettingsFolders::ForCurrentUser() {
    return Resolve(qEnvironmentVariable("XDG_CONFIG_HOME"), "/etc/xdg");
}
