// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's own settings file, config.ini: server location, window placement, client list
// columns and sorting, update schedule and proxy. Read from the user's folder, or from the
// all-users folder when the user has no file yet; written to the user's folder and to the
// all-users folder when that exists and may be written. The proxy password is stored protected
// with a key in the user's folder. Used on the main thread.
#include <QDate>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "manager/core/ClientColumns.h"
#include "manager/core/ProxySettings.h"
#include "manager/core/SettingsFolders.h"

struct ManagerSettings {
    static constexpr int DefaultWidth = 718;
    static constexpr int DefaultHeight = 490;
    static constexpr int MinimumWidth = 555;
    static constexpr int MinimumHeight = 490;

    QString serverLocation = ".";
    QString logPath;
    bool maximized = false;
    QRect geometry;  // left, top, width and height of the window when not maximized
    ClientColumns::Layout columns;
    int sortColumn = 2;
    bool sortAscending = true;
    int updateMode = 1;  // update level index: 0 never checks automatically
    QDate lastCheck;
    ProxySettings proxy;

    // Usage statistics are collected while a statistics column is shown.
    bool StatisticsShown() const;
};

// What the defaults of a load depend on.
struct SettingsContext {
    QRect currentGeometry;  // the window as it is; its left and top are the defaults
    QRect desktop;          // a window outside it is centred on it
    QDate today;            // the default of the last update check
    ProxyAddress systemProxy;
};

struct SettingsLoadResult {
    ManagerSettings settings;
    // Empty, or why reading stopped early; the values read before it are kept, the rest are
    // defaults.
    QString error;
};

class ManagerSettingsFile {
  public:
    using Log = std::function<void(const QString& line)>;
    static inline const QString FileName = "config.ini";
    static inline const QString KeyFileName = "secret.key";

    explicit ManagerSettingsFile(SettingsFolders folders, Log log = {});

    SettingsLoadResult Load(const SettingsContext& context) const;
    // False when a file could not be written; that is logged and the old file stays whole.
    bool Save(const ManagerSettings& settings) const;

  private:
    QString FolderToRead() const;
    std::string ProtectedPassword(const QString& password) const;
    bool SaveTo(const QString& folder, const ManagerSettings& settings,
                const std::string& password) const;
    void Report(const QString& line) const;

    SettingsFolders folders_;
    Log log_;
};
