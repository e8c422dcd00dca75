// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ManagerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "common/DateLayout.h"
#include "common/IniFile.h"
#include "common/SecretBox.h"

namespace {

using vnt::IniFile;

// Loads and saves the manager's config.ini. Load first fills the result with defaults, then
// replaces them section by section, so each early return still hands back usable settings. Save
// protects the proxy password once and passes the same text to SaveTo for each folder it writes.
// The reading and writing helpers share the section names but spell out the key names separately,
// so a renamed key must change on both sides.
constexpr const char* ServerSection = "Server";
constexpr const char* UiSection = "UI";
constexpr const char* SortSection = "SortOptions";
constexpr const char* UpdatesSection = "Updates";
constexpr const char* ProxySection = "Proxy";
// The highest updateMode that Load accepts; a stored value outside 0 to 4 becomes 1.
constexpr int LastUpdateLevel = 4;

// Builds the key of one column position: "ColumnType" and 3 give "ColumnType3".
std::string Numbered(const char* stem, int i) {
    return stem + std::to_string(i);
}
std::string Utf8(const QString& text) {
    return text.toStdString();
}
QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString ReadText(const IniFile& ini, const char* section, const char* key,
                 const QString& fallback) {
    return FromUtf8(ini.ReadString(section, key, Utf8(fallback)));
}

// A missing key reads as empty text, and text that does not parse as a date gives the fallback.
// The layout must come from the same source as in DateText, which writes the value.
QDate ReadDate(const IniFile& ini, const char* section, const char* key, QDate fallback) {
    const auto date =
        vnt::ParseShortDate(ini.ReadString(section, key, ""), vnt::LayoutFromLocale());
    if (!date) return fallback;
    // The chrono month and day convert only to unsigned, and only explicitly, hence the two casts.
    return QDate(static_cast<int>(date->year()), static_cast<int>(unsigned(date->month())),
                 static_cast<int>(unsigned(date->day())));
}

std::string DateText(QDate date) {
    const std::chrono::year_month_day ymd{std::chrono::year(date.year()),
                                          std::chrono::month(static_cast<unsigned>(date.month())),
                                          std::chrono::day(static_cast<unsigned>(date.day()))};
    return vnt::FormatShortDate(ymd, vnt::LayoutFromLocale());
}

// The window's size kept within the desktop, and its place centred on it.
QRect Centred(QSize size, const QRect& desktop) {
    // Without a valid desktop there is nothing to centre on, so the size goes to 0,0; Load then
    // moves it to the corner of the current window.
    if (!desktop.isValid()) return QRect(QPoint(), size);
    // Cutting the size first keeps the differences below from being negative. On a desktop of 1920
    // x 1080 at 0,0 a window of 718 x 490 gets left (1920 - 718) / 2 = 601 and top (1080 - 490) /
    // 2 = 295.
    size = size.boundedTo(desktop.size());
    return QRect(desktop.left() + (desktop.width() - size.width()) / 2,
                 desktop.top() + (desktop.height() - size.height()) / 2, size.width(),
                 size.height());
}

void ReadPlacement(const IniFile& ini, const SettingsContext& context, ManagerSettings& settings) {
    settings.maximized = ini.ReadBool(UiSection, "Maximized", false);
    // For a maximized window the saved place and size are not read; the window's present geometry
    // stands in for them.
    if (settings.maximized) {
        settings.geometry = context.currentGeometry;
        return;
    }
    // The minimum is applied before Centred cuts to the desktop, so the desktop has the last word:
    // a stored width of 400 is raised to 555, then cut to 500 on a desktop 500 wide.
    const int width = ini.ReadInteger(UiSection, "Width", ManagerSettings::DefaultWidth);
    const int height = ini.ReadInteger(UiSection, "Height", ManagerSettings::DefaultHeight);
    const QRect& desktop = context.desktop;
    // A saved size larger than the desktop (a smaller screen now, a larger scale) is cut to it.
    const QRect centred = Centred(QSize(std::max(width, ManagerSettings::MinimumWidth),
                                        std::max(height, ManagerSettings::MinimumHeight)),
                                  desktop);
    // Without a saved place (the first start) the window opens centred.
    QRect window(ini.ReadInteger(UiSection, "Left", centred.left()),
                 ini.ReadInteger(UiSection, "Top", centred.top()), centred.width(),
                 centred.height());
    // A window left on a monitor that is gone comes back centred on the desktop.
    if (desktop.isValid() && !window.intersects(desktop)) window = centred;
    // A window that overlaps the desktop only in part keeps its saved place: on a desktop 1920
    // wide starting at 0, a left of 1900 stays, while 1920 is outside and gets centred.
    settings.geometry = window;
}

// Reads the columns position by position; stops at an unknown type and says why, keeping the
// positions read before it. A position the file does not name keeps its default, so a file of
// fewer columns gets the newer ones at the end with their default visibility.
QString ReadColumns(const IniFile& ini, ClientColumns::Layout& columns) {
    for (int i = 0; i < ClientColumns::Count; ++i) {
        const std::string key = Numbered("ColumnType", i);
        const int type = ini.ReadInteger(UiSection, key, ClientColumns::DefaultOrder[i]);
        // The type is an index into the visible and width arrays below, so it must be checked
        // before they are touched.
        if (type < 0 || type >= ClientColumns::Count) {
            return QString("Range check error: UI/%1 is %2, not 0..%3")
                .arg(FromUtf8(key))
                .arg(type)
                .arg(ClientColumns::Count - 1);
        }
        columns.typeAt[i] = type;
        // The keys count positions, but visibility and width are held by type: when ColumnType0 is
        // 3, ColumnVisible0 goes to visible[3] and Column0 to width[3]. If two positions name the
        // same type, the later one decides both.
        columns.visible[type] = ini.ReadBool(UiSection, Numbered("ColumnVisible", i),
                                             ClientColumns::DefaultVisible[type]);
        columns.width[type] =
            ini.ReadInteger(UiSection, Numbered("Column", i), ClientColumns::DefaultWidth[type]);
    }
    return {};
}

// Text that is not in the protected form is returned as it stands. Protected text needs the key
// file; without one the password is empty.
QString ReadPassword(const IniFile& ini, const QString& keyFile) {
    const std::string stored = ini.ReadString(ProxySection, "Password", "");
    if (!vnt::SecretBox::IsProtected(stored)) return FromUtf8(stored);
    if (keyFile.isEmpty()) return {};
    try {
        // A text that yields no value and a key that throws both end as an empty password, so the
        // rest of the settings still load.
        return FromUtf8(vnt::SecretBox(keyFile.toStdString()).Unprotect(stored).value_or(""));
    } catch (const std::exception&) {
        return {};
    }
}

void ReadProxy(const IniFile& ini, const SettingsContext& context, const QString& keyFile,
               ProxySettings& proxy) {
    proxy.mode = ini.ReadInteger(ProxySection, "UseProxy", proxy.mode);
    proxy.port = ini.ReadInteger(ProxySection, "ProxyPort", proxy.port);
    proxy.server = ReadText(ini, ProxySection, "ProxyServer", {});
    proxy.user = ReadText(ini, ProxySection, "Username", {});
    proxy.password = ReadPassword(ini, keyFile);
    // The page offers manual set-up or the system's proxy; any other stored mode is the latter.
    if (proxy.mode != static_cast<int>(ProxyMode::Manual)) {
        // The mode must be set before ApplyProxyMode, which chooses its branch by it. A stored 0
        // thus becomes 2, and the server, port, user name and password just read give way to the
        // system's address and empty credentials.
        proxy.mode = static_cast<int>(ProxyMode::System);
        ApplyProxyMode(proxy, context.systemProxy);
    }
}

// The reverse of ReadColumns: with typeAt[0] equal to 3, ColumnVisible0 takes visible[3] and
// Column0 takes width[3]. Each typeAt entry must lie within 0 to Count - 1, since it is used as an
// index.
void WriteColumns(IniFile& ini, const ClientColumns::Layout& columns) {
    for (int i = 0; i < ClientColumns::Count; ++i) {
        ini.WriteInteger(UiSection, Numbered("ColumnType", i), columns.typeAt[i]);
    }
    for (int i = 0; i < ClientColumns::Count; ++i) {
        ini.WriteBool(UiSection, Numbered("ColumnVisible", i), columns.visible[columns.typeAt[i]]);
    }
    for (int i = 0; i < ClientColumns::Count; ++i) {
        ini.WriteInteger(UiSection, Numbered("Column", i), columns.width[columns.typeAt[i]]);
    }
}

// The password comes as a separate argument because settings.proxy.password holds the clear text;
// only the protected form may reach the file.
void WriteSettings(IniFile& ini, const ManagerSettings& settings, const std::string& password) {
    ini.WriteString(ServerSection, "Location", Utf8(settings.serverLocation));
    ini.WriteString(ServerSection, "LogPath", Utf8(settings.logPath));
    ini.WriteBool(UiSection, "Maximized", settings.maximized);
    ini.WriteInteger(UiSection, "Left", settings.geometry.left());
    ini.WriteInteger(UiSection, "Top", settings.geometry.top());
    ini.WriteInteger(UiSection, "Width", settings.geometry.width());
    ini.WriteInteger(UiSection, "Height", settings.geometry.height());
    WriteColumns(ini, settings.columns);
    ini.WriteInteger(SortSection, "Column", settings.sortColumn);
    ini.WriteBool(SortSection, "Direction", settings.sortAscending);
    ini.WriteInteger(UpdatesSection, "UpdateMode", settings.updateMode);
    ini.WriteString(UpdatesSection, "LastCheck", DateText(settings.lastCheck));
    ini.WriteInteger(ProxySection, "UseProxy", settings.proxy.mode);
    ini.WriteInteger(ProxySection, "ProxyPort", settings.proxy.port);
    ini.WriteString(ProxySection, "ProxyServer", Utf8(settings.proxy.server));
    ini.WriteString(ProxySection, "Username", Utf8(settings.proxy.user));
    ini.WriteString(ProxySection, "Password", password);
}

}  // namespace

// Visibility is held by type, so the columns' positions do not matter here.
bool ManagerSettings::StatisticsShown() const {
    return columns.visible[ClientColumns::TimeSaved] || columns.visible[ClientColumns::MoneySaved];
}

ManagerSettingsFile::ManagerSettingsFile(SettingsFolders folders, Log log)
    : folders_(std::move(folders)), log_(std::move(log)) {}

void ManagerSettingsFile::Report(const QString& line) const {
    // The log is optional, and calling an empty std::function would throw.
    if (log_) log_(line);
}

// The result is empty only when both folders are unknown. File names are appended without a
// separator, so the folder texts must end with one.
QString ManagerSettingsFile::FolderToRead() const {
    const bool userHasFile =
        !folders_.perUser.isEmpty() && QFileInfo::exists(folders_.perUser + FileName);
    if (userHasFile || folders_.allUsers.isEmpty()) return folders_.perUser;
    return folders_.allUsers;
}

SettingsLoadResult ManagerSettingsFile::Load(const SettingsContext& context) const {
    SettingsLoadResult result;
    ManagerSettings& settings = result.settings;
    // The defaults are set before anything is read, because the early returns below hand them out.
    settings.geometry = Centred(
        QSize(ManagerSettings::DefaultWidth, ManagerSettings::DefaultHeight), context.desktop);
    if (!context.desktop.isValid())
        settings.geometry.moveTopLeft(context.currentGeometry.topLeft());
    settings.lastCheck = context.today;
    const QString folder = FolderToRead();
    // With no folder known the defaults are returned and the error stays empty: this does not
    // count as a failure.
    if (folder.isEmpty()) return result;

    IniFile ini;
    try {
        ini = IniFile::Load((folder + FileName).toStdString());
    } catch (const std::system_error& error) {
        result.error = QString("Unable to read %1: %2").arg(folder + FileName, error.what());
        Report(result.error);
        return result;
    }
    settings.serverLocation = ReadText(ini, ServerSection, "Location", settings.serverLocation);
    settings.logPath = ReadText(ini, ServerSection, "LogPath", {});
    ReadPlacement(ini, context, settings);
    result.error = ReadColumns(ini, settings.columns);
    // Sorting, update schedule and proxy come after this return, so a bad column type leaves them
    // at their defaults, while location, log path and placement are kept.
    if (!result.error.isEmpty()) {
        Report(result.error);
        return result;
    }
    settings.sortColumn = ini.ReadInteger(SortSection, "Column", settings.sortColumn);
    settings.sortAscending = ini.ReadBool(SortSection, "Direction", settings.sortAscending);
    settings.updateMode = ini.ReadInteger(UpdatesSection, "UpdateMode", settings.updateMode);
    if (settings.updateMode < 0 || settings.updateMode > LastUpdateLevel) settings.updateMode = 1;
    settings.lastCheck = ReadDate(ini, UpdatesSection, "LastCheck", context.today);
    // The key is looked for in the user's folder even when the settings come from the all-users
    // folder, matching where ProtectedPassword takes it from.
    const QString keyFile = folders_.perUser.isEmpty() ? QString() : folders_.perUser + KeyFileName;
    ReadProxy(ini, context, keyFile, settings.proxy);
    return result;
}

std::string ManagerSettingsFile::ProtectedPassword(const QString& password) const {
    // An empty password returns before the key file is touched, so it needs no key and logs
    // nothing.
    if (password.isEmpty()) return {};
    try {
        // Thrown to the handler below, so an unknown folder is reported in the same way as a key
        // that fails.
        if (folders_.perUser.isEmpty()) throw std::runtime_error("the user's folder is unknown");
        const vnt::SecretBox box((folders_.perUser + KeyFileName).toStdString());
        return box.Protect(Utf8(password));
    } catch (const std::exception& error) {
        // Never in clear text: without a key the password is left out.
        Report(QString("Unable to protect the proxy password: %1").arg(error.what()));
        // Save goes on with this empty text, so the other settings are still written and its
        // result does not tell of the lost password.
        return {};
    }
}

bool ManagerSettingsFile::Save(const ManagerSettings& settings) const {
    const std::string password = ProtectedPassword(settings.proxy.password);
    bool saved = true;
    if (!folders_.perUser.isEmpty()) saved = SaveTo(folders_.perUser, settings, password);
    const bool allUsersWritable =
        !folders_.allUsers.isEmpty() && QFileInfo(folders_.allUsers).isWritable();
    // SaveTo stands left of the &&, so the all-users file is written even when the user's file
    // failed; the result is true only if no write failed.
    if (allUsersWritable) saved = SaveTo(folders_.allUsers, settings, password) && saved;
    return saved;
}

bool ManagerSettingsFile::SaveTo(const QString& folder, const ManagerSettings& settings,
                                 const std::string& password) const {
    const std::string path = (folder + FileName).toStdString();
    IniFile ini;
    try {
        // The present content is loaded first, so WriteSettings sets its keys in the existing file
        // instead of starting from an empty one.
        ini = IniFile::Load(path);
    } catch (const std::system_error&) {
        // An unreadable file is replaced by a whole new one.
    }
    WriteSettings(ini, settings, password);
    try {
        ini.Save(path);
    } catch (const std::system_error& error) {
        Report(QString("Unable to save %1: %2").arg(FromUtf8(path), error.what()));
        return false;
    }
    return true;
}
