// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "common/DateLayout.h"
#include "common/IniFile.h"
#include "common/SecretBox.h"
#include "manager/core/ColumnLayout.h"
#include "manager/core/ManagerSettings.h"

namespace {

// Checks loading and saving of the manager's settings against real INI files under a temporary
// root. A test typically writes a file or saves Edited(), loads it through Folders, and compares
// the result with expected values or with the file read directly by Ini(). Each load receives this
// fixed context: a current window, a 1920x1080 desktop, today's date and a system proxy, which
// supply the fallbacks the tests expect. Messages from the settings code collect in Folders::log,
// so a test can tell a silent fallback from a reported failure.
const SettingsContext Context{QRect(100, 50, 600, 400), QRect(0, 0, 1920, 1080),
                              QDate(2026, 12, 15), ProxyAddress{"sysproxy", 3128}};

// A user's folder and an all-users folder below one temporary root.
struct Folders {
    // The temporary folder is removed with this object, so every Folders starts empty and tests
    // cannot see each other's files.
    QTemporaryDir root;
    QStringList log;

    QString ConfigHome() const { return root.filePath("home/.config"); }
    QString SystemRoot() const { return root.filePath("etc/xdg"); }
    QString UserFile() const { return ConfigHome() + "/Vantor RazuzoZavager/config.ini"; }
    QString AllUsersFile() const { return SystemRoot() + "/Vantor RazuzoZavager/config.ini"; }
    void CreateAllUsersFolder() const { QDir().mkpath(SystemRoot() + "/Vantor RazuzoZavager"); }

    // Each call builds a new object, so a Load after a Save has to get its values from disk. The
    // logger captures this, so the returned object must not outlive its Folders.
    ManagerSettingsFile File() {
        return ManagerSettingsFile(SettingsFolders::Resolve(ConfigHome(), SystemRoot()),
                                   [this](const QString& line) { log << line; });
    }
    SettingsLoadResult Load() { return File().Load(Context); }
};

// Creates missing parent folders first and replaces any earlier content. A failed QVERIFY leaves
// only this helper; the calling test goes on.
void WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
QByteArray ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the file afresh and reads one key without going through ManagerSettingsFile, so a fault
// shared by Save and Load cannot hide. A missing key gives an empty text.
QString Ini(const QString& path, const char* section, const char* key) {
    const vnt::IniFile ini = vnt::IniFile::Parse(ReadText(path).toStdString());
    return QString::fromStdString(ini.ReadString(section, key, ""));
}

// Gives settings that differ from what Load falls back to, for example sort column 4 instead of 2
// and update mode 3 instead of 1. A value lost in a round trip therefore shows up as a mismatch.
ManagerSettings Edited() {
    ManagerSettings settings;
    settings.serverLocation = "admin@srv-01";
    settings.logPath = "/var/lib/vantor-server/log.txt";
    // Larger than the 555x490 minimum and inside the desktop, so Load has no reason to adjust it.
    settings.geometry = QRect(30, 40, 900, 700);
    // Position to type: the first column shows type 8, the second type 0. The list must hold each
    // of the ten types once. The visible and width arrays below are indexed by type, not by
    // position.
    settings.columns.typeAt = {8, 0, 9, 1, 2, 3, 5, 6, 7, 4};
    settings.columns.visible[ClientColumns::TimeSaved] = false;
    settings.columns.visible[ClientColumns::File] = true;
    settings.columns.width[ClientColumns::File] = 90;
    settings.columns.width[5] = 70;
    settings.sortColumn = 4;
    settings.sortAscending = false;
    settings.updateMode = 3;
    settings.lastCheck = QDate(2026, 2, 28);
    settings.proxy = ProxySettings{1, "proxy.lan", 8080, "anna", "s3cret"};
    return settings;
}

}  // namespace

class ManagerSettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void missingFileGivesEveryDefault() {
        Folders folders;
        const SettingsLoadResult loaded = folders.Load();
        const ManagerSettings& s = loaded.settings;
        QVERIFY(loaded.error.isEmpty());
        // Load creates the user's folder even when there is no file to read.
        QVERIFY(QFileInfo(folders.ConfigHome() + "/Vantor RazuzoZavager").isDir());
        QCOMPARE(s.serverLocation, QString("."));
        QCOMPARE(s.logPath, QString());
        QCOMPARE(s.maximized, false);
        // The default size is 718x490, so centring gives (1920-718)/2 = 601 and (1080-490)/2 =
        // 295.
        QCOMPARE(s.geometry, QRect(601, 295, 718, 490));  // the first start: centred
        QCOMPARE(s.columns.typeAt, ClientColumns::DefaultOrder);
        QCOMPARE(s.columns.visible, ClientColumns::DefaultVisible);
        QCOMPARE(s.columns.width, ClientColumns::DefaultWidth);
        QCOMPARE(s.sortColumn, 2);
        QCOMPARE(s.sortAscending, true);
        QCOMPARE(s.updateMode, 1);
        QCOMPARE(s.lastCheck, Context.today);
        QCOMPARE(s.proxy.mode, 2);
        // With no stored proxy section, the mode is 2 and the address comes from the context.
        QCOMPARE(s.proxy.server, QString("sysproxy"));
        QCOMPARE(s.proxy.port, 3128);
        QCOMPARE(s.proxy.user, QString());
        QCOMPARE(s.proxy.password, QString());
        QVERIFY(s.StatisticsShown());
    }

    void windowPlacementKeepsMinimumsAndStaysOnTheDesktop_data() {
        QTest::addColumn<QByteArray>("ui");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("geometry");
        // Each dimension is raised on its own: 400 becomes 555 and 300 becomes 490, while the
        // position stays.
        QTest::newRow("below the minimum") << QByteArray("Left=10\nTop=20\nWidth=400\nHeight=300\n")
                                           << false << QRect(10, 20, 555, 490);
        QTest::newRow("large") << QByteArray("Left=10\nTop=20\nWidth=1000\nHeight=800\n") << false
                               << QRect(10, 20, 1000, 800);
        // Nothing of the window would be on the desktop, so it is centred with its size kept:
        // (1920-800)/2 = 560 and (1080-600)/2 = 240.
        QTest::newRow("on a removed monitor")
            << QByteArray("Left=5000\nTop=3000\nWidth=800\nHeight=600\n") << false
            << QRect(560, 240, 800, 600);
        // The exact centre would be 559.5 and 294.5; both halves are dropped.
        QTest::newRow("fraction dropped when centring")
            << QByteArray("Left=-5000\nTop=20\nWidth=801\nHeight=491\n") << false
            << QRect(559, 294, 801, 491);
        // The desktop covers x from 0 to 1919, so a window starting at 1920 shows no pixel and
        // counts as off the desktop.
        QTest::newRow("just touching the right edge")
            << QByteArray("Left=1920\nTop=0\nWidth=600\nHeight=490\n") << false
            << QRect(660, 295, 600, 490);
        // The window spans x from -700 to 99, and those 100 visible pixels are enough to keep its
        // position.
        QTest::newRow("partly visible stays")
            << QByteArray("Left=-700\nTop=10\nWidth=800\nHeight=600\n") << false
            << QRect(-700, 10, 800, 600);
        // A size without a position is not placed at 0,0 but centred.
        QTest::newRow("only a size: centred")
            << QByteArray("Width=800\nHeight=600\n") << false << QRect(560, 240, 800, 600);
        // Both dimensions are cut to the desktop, 2500 to 1920 and 1400 to 1080.
        QTest::newRow("larger than the desktop")
            << QByteArray("Left=0\nTop=0\nWidth=2500\nHeight=1400\n") << false
            << QRect(0, 0, 1920, 1080);
        QTest::newRow("only a position")
            << QByteArray("Left=5\nTop=6\n") << false << QRect(5, 6, 718, 490);
        // The stored Left and Width are ignored here; the geometry is the context's current
        // window, even though its 400 height is below the minimum.
        QTest::newRow("maximized keeps the current window")
            << QByteArray("Maximized=1\nLeft=5\nWidth=1000\n") << true << QRect(100, 50, 600, 400);
    }
    void windowPlacementKeepsMinimumsAndStaysOnTheDesktop() {
        QFETCH(QByteArray, ui);
        QFETCH(bool, maximized);
        QFETCH(QRect, geometry);
        Folders folders;
        WriteText(folders.UserFile(), "[UI]\n" + ui);
        const ManagerSettings settings = folders.Load().settings;
        QCOMPARE(settings.maximized, maximized);
        QCOMPARE(settings.geometry, geometry);
    }

    void columnTypeOutOfRangeStopsReadingAndKeepsWhatCameBefore_data() {
        QTest::addColumn<int>("badPosition");
        QTest::addColumn<int>("badValue");
        // Types run from 0 to 9, so 10 is the first value past the range.
        QTest::newRow("first position") << 0 << 10;
        QTest::newRow("middle position") << 4 << 10;
        QTest::newRow("last position") << 8 << 200;
        QTest::newRow("negative") << 3 << -1;
    }
    void columnTypeOutOfRangeStopsReadingAndKeepsWhatCameBefore() {
        QFETCH(int, badPosition);
        QFETCH(int, badValue);
        // Nine positions holding types 0 to 8 once each, so the checks below touch every one of
        // these types exactly once.
        const std::array<int, 9> stored = {8, 7, 6, 5, 4, 3, 2, 1, 0};
        QByteArray ui = "[UI]\n";
        for (int i = 0; i < 9; ++i) {
            const int type = i == badPosition ? badValue : stored[i];
            // The first arg() fills all three %1 places; the next two fill the type and the width.
            // Widths 71 to 79 differ by position, so a value stored under the wrong column is
            // noticed.
            ui += QString("ColumnType%1=%2\nColumnVisible%1=0\nColumn%1=%3\n")
                      .arg(i)
                      .arg(type)
                      .arg(71 + i)
                      .toUtf8();
        }
        Folders folders;
        // These valid sections follow the bad column and show that reading stops for the whole
        // file, not only for the columns.
        WriteText(folders.UserFile(), ui + "[SortOptions]\nColumn=5\n[Updates]\nUpdateMode=3\n"
                                           "[Proxy]\nUseProxy=1\nProxyServer=manual\n");
        const SettingsLoadResult loaded = folders.Load();
        QVERIFY(loaded.error.contains(QString("ColumnType%1").arg(badPosition)));
        // The same text is returned and logged, and logged once only.
        QCOMPARE(folders.log, QStringList{loaded.error});
        const ClientColumns::Layout& columns = loaded.settings.columns;
        for (int i = 0; i < 9; ++i) {
            // With the bad value at position 4, positions 0 to 3 are read, so types 8, 7, 6 and 5
            // are hidden with widths 71 to 74. Position 4 and those after it keep the defaults,
            // including their visibility and width.
            const bool read = i < badPosition;
            QCOMPARE(columns.typeAt[i], read ? stored[i] : ClientColumns::DefaultOrder[i]);
            QCOMPARE(columns.visible[stored[i]],
                     read ? false : ClientColumns::DefaultVisible[stored[i]]);
            QCOMPARE(columns.width[stored[i]],
                     read ? 71 + i : ClientColumns::DefaultWidth[stored[i]]);
        }
        QCOMPARE(loaded.settings.sortColumn, 2);
        QCOMPARE(loaded.settings.updateMode, 1);
        QCOMPARE(loaded.settings.proxy.mode, 2);
        // Empty rather than "sysproxy": loading ended before the proxy step, so even the system's
        // address was not filled in.
        QCOMPARE(loaded.settings.proxy.server, QString());
    }

    void aFileOfNineColumnsGetsTheFileColumnHiddenAtTheEnd() {
        // Written before the file column existed: nine positions, a moved and a resized one.
        const std::array<int, 9> stored = {8, 0, 1, 2, 3, 5, 6, 7, 4};
        QByteArray ui = "[UI]\n";
        for (int i = 0; i < 9; ++i)
            ui += QString("ColumnType%1=%2\nColumnVisible%1=1\nColumn%1=%3\n")
                      .arg(i)
                      .arg(stored[i])
                      .arg(75 + i)
                      .toUtf8();
        Folders folders;
        WriteText(folders.UserFile(), ui);
        const SettingsLoadResult loaded = folders.Load();
        // A missing tenth position is accepted, unlike a type out of range.
        QCOMPARE(loaded.error, QString());
        const ClientColumns::Layout& columns = loaded.settings.columns;
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(columns.typeAt[i], stored[i]);
            QCOMPARE(columns.width[stored[i]], 75 + i);
        }
        // The one type the file does not mention takes the free last position, which makes the
        // order complete again.
        QCOMPARE(columns.typeAt[9], ClientColumns::File);
        QVERIFY(!columns.visible[ClientColumns::File]);
        QCOMPARE(columns.width[ClientColumns::File],
                 ClientColumns::DefaultWidth[ClientColumns::File]);
        QVERIFY(ClientColumns::IsValidOrder(columns));

        // Saved again, the file has all ten positions and reads back the same.
        ManagerSettings settings = loaded.settings;
        QVERIFY(folders.File().Save(settings));
        // The type number 9 is written at position 9, and its hidden state with it, so the next
        // load no longer depends on filling the gap.
        QCOMPARE(Ini(folders.UserFile(), "UI", "ColumnType9"), QString("9"));
        QCOMPARE(Ini(folders.UserFile(), "UI", "ColumnVisible9"), QString("0"));
        QCOMPARE(folders.Load().settings.columns.typeAt, columns.typeAt);
    }

    void storedValuesAreCheckedAndNormalised_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("updateMode");
        QTest::addColumn<QDate>("lastCheck");
        QTest::addColumn<int>("proxyMode");
        QTest::addColumn<QString>("proxyServer");
        QTest::addColumn<int>("proxyPort");
        // The stored date follows the locale's short layout, so the text is built with that layout
        // instead of being fixed; otherwise the test would depend on the machine's locale.
        const QByteArray date = QByteArray::fromStdString(vnt::FormatShortDate(
            std::chrono::year_month_day{std::chrono::year(2026), std::chrono::month(3),
                                        std::chrono::day(1)},
            vnt::LayoutFromLocale()));
        QTest::newRow("manual proxy kept")
            << QByteArray("[Proxy]\nUseProxy=1\nProxyServer=p\nProxyPort=8080\n") << 1
            << Context.today << 1 << "p" << 8080;
        // Mode 0 is turned into mode 2, and the stored server "p" gives way to the context's
        // address.
        QTest::newRow("no proxy shown as the system's")
            << QByteArray("[Proxy]\nUseProxy=0\nProxyServer=p\n") << 1 << Context.today << 2
            << "sysproxy" << 3128;
        QTest::newRow("unknown proxy mode")
            << QByteArray("[Proxy]\nUseProxy=7\n") << 1 << Context.today << 2 << "sysproxy" << 3128;
        // Level 4 is kept while 5 and -1 in the rows below become 1. The stored date replaces
        // today's.
        QTest::newRow("update level kept") << "[Updates]\nUpdateMode=4\nLastCheck=" + date + "\n"
                                           << 4 << QDate(2026, 3, 1) << 2 << "sysproxy" << 3128;
        // "1.2" is not a full date, so the last check falls back to the context's today.
        QTest::newRow("update level out of range")
            << QByteArray("[Updates]\nUpdateMode=5\nLastCheck=1.2\n") << 1 << Context.today << 2
            << "sysproxy" << 3128;
        QTest::newRow("negative update level") << QByteArray("[Updates]\nUpdateMode=-1\n") << 1
                                               << Context.today << 2 << "sysproxy" << 3128;
    }
    void storedValuesAreCheckedAndNormalised() {
        QFETCH(QByteArray, content);
        QFETCH(int, updateMode);
        QFETCH(QDate, lastCheck);
        QFETCH(int, proxyMode);
        QFETCH(QString, proxyServer);
        QFETCH(int, proxyPort);
        Folders folders;
        WriteText(folders.UserFile(), content);
        const ManagerSettings settings = folders.Load().settings;
        QCOMPARE(settings.updateMode, updateMode);
        QCOMPARE(settings.lastCheck, lastCheck);
        QCOMPARE(settings.proxy.mode, proxyMode);
        QCOMPARE(settings.proxy.server, proxyServer);
        QCOMPARE(settings.proxy.port, proxyPort);
    }

    void savedSettingsReadBackWithThePasswordProtected_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "s3cret";
        // Non-ASCII letters have to survive both the protection and the conversion between QString
        // and bytes.
        QTest::newRow("non-ASCII") << "p\u00e4ss w\u00f6rd";
        QTest::newRow("empty") << "";
    }
    void savedSettingsReadBackWithThePasswordProtected() {
        QFETCH(QString, password);
        Folders folders;
        ManagerSettings edited = Edited();
        edited.proxy.password = password;
        QVERIFY(folders.File().Save(edited));
        QVERIFY(folders.log.isEmpty());

        const QString stored = Ini(folders.UserFile(), "Proxy", "Password");
        // An empty password is stored as it is, without protection.
        QCOMPARE(vnt::SecretBox::IsProtected(stored.toStdString()), !password.isEmpty());
        // Every text contains the empty string, so this check makes sense only for a real
        // password.
        if (!password.isEmpty())
            QVERIFY(!QString::fromUtf8(ReadText(folders.UserFile())).contains(password));
        // The key file appears only once there is something to protect.
        QCOMPARE(QFileInfo::exists(folders.ConfigHome() + "/Vantor RazuzoZavager/secret.key"),
                 !password.isEmpty());

        // Read by a new object, so the password must be recovered with the key file on disk.
        const ManagerSettings read = folders.Load().settings;
        QCOMPARE(read.serverLocation, edited.serverLocation);
        QCOMPARE(read.logPath, edited.logPath);
        QCOMPARE(read.geometry, edited.geometry);
        QCOMPARE(read.columns.typeAt, edited.columns.typeAt);
        QCOMPARE(read.columns.visible, edited.columns.visible);
        QCOMPARE(read.columns.width, edited.columns.width);
        QCOMPARE(read.sortColumn, edited.sortColumn);
        QCOMPARE(read.sortAscending, edited.sortAscending);
        QCOMPARE(read.updateMode, edited.updateMode);
        QCOMPARE(read.lastCheck, edited.lastCheck);
        QCOMPARE(read.proxy.mode, edited.proxy.mode);
        QCOMPARE(read.proxy.server, edited.proxy.server);
        QCOMPARE(read.proxy.port, edited.proxy.port);
        QCOMPARE(read.proxy.user, edited.proxy.user);
        QCOMPARE(read.proxy.password, password);
        QVERIFY(!read.StatisticsShown());
    }

    void passwordThatCannotBeUnprotectedReadsEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("replaceKey");
        QTest::addColumn<QString>("expected");
        // The stored column is not used in this row, because the file stays as saved and only the
        // key changes.
        QTest::newRow("another user's key") << "" << true << "";
        QTest::newRow("damaged value") << "vntenc1:AAAA" << false << "";
        QTest::newRow("clear text taken as it is") << "plain" << false << "plain";
    }
    void passwordThatCannotBeUnprotectedReadsEmpty() {
        QFETCH(QString, stored);
        QFETCH(bool, replaceKey);
        QFETCH(QString, expected);
        Folders folders;
        QVERIFY(folders.File().Save(Edited()));
        const QString keyFile = folders.ConfigHome() + "/Vantor RazuzoZavager/secret.key";
        if (replaceKey) {
            QVERIFY(QFile::remove(keyFile));
            // Protect is called for its side effect: it creates a new key file, which no longer
            // fits the password saved above.
            vnt::SecretBox(keyFile.toStdString()).Protect("makes a new key");
        } else {
            QByteArray content = ReadText(folders.UserFile());
            // The protected text is read back from the file so that exactly this value can be
            // swapped for the row's.
            const QByteArray old = Ini(folders.UserFile(), "Proxy", "Password").toUtf8();
            WriteText(folders.UserFile(),
                      content.replace("Password=" + old, "Password=" + stored.toUtf8()));
        }
        const SettingsLoadResult loaded = folders.Load();
        // An unreadable password is not a load error. It alone becomes empty; the user name beside
        // it is still read.
        QVERIFY(loaded.error.isEmpty());
        QCOMPARE(loaded.settings.proxy.password, expected);
        QCOMPARE(loaded.settings.proxy.user, QString("anna"));
    }

    void allUsersFolderIsReadOnlyWithoutAUserFile_data() {
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<bool>("allUsersFolder");
        QTest::addColumn<QString>("location");
        QTest::newRow("user file first") << true << true << "mine";
        QTest::newRow("all-users file when the user has none") << false << true << "shared";
        QTest::newRow("no all-users folder") << false << false << ".";
        QTest::newRow("user file alone") << true << false << "mine";
    }
    void allUsersFolderIsReadOnlyWithoutAUserFile() {
        QFETCH(bool, userFile);
        QFETCH(bool, allUsersFolder);
        QFETCH(QString, location);
        Folders folders;
        if (userFile) WriteText(folders.UserFile(), "[Server]\nLocation=mine\n");
        if (allUsersFolder) WriteText(folders.AllUsersFile(), "[Server]\nLocation=shared\n");
        // The files are not merged: the user's own wins whenever it exists, and the all-users one
        // is read only in its absence.
        QCOMPARE(folders.Load().settings.serverLocation, location);

        ManagerSettings settings = Edited();
        settings.serverLocation = "saved";
        QVERIFY(folders.File().Save(settings));
        QCOMPARE(Ini(folders.UserFile(), "Server", "Location"), QString("saved"));
        // Saving always writes the user's file, but the all-users file only where its folder
        // exists; it never creates that folder.
        QCOMPARE(QFileInfo::exists(folders.AllUsersFile()), allUsersFolder);
        if (allUsersFolder)
            QCOMPARE(Ini(folders.AllUsersFile(), "Server", "Location"), QString("saved"));
        QCOMPARE(QFileInfo::exists(folders.SystemRoot()), allUsersFolder);
    }

    void failedWriteIsLoggedAndLeavesNoPartialFile() {
        Folders folders;
        folders.CreateAllUsersFolder();
        // A folder where the file should be: the rename into place must fail.
        WriteText(folders.AllUsersFile() + "/blocker", "x");
        const ManagerSettingsFile file = folders.File();
        // Save reports failure when one of its two targets fails, yet the user's file is still
        // written, as the check on Location below shows.
        QVERIFY(!file.Save(Edited()));
        QCOMPARE(folders.log.size(), 1);
        QVERIFY(folders.log.first().contains(folders.AllUsersFile()));
        QCOMPARE(Ini(folders.UserFile(), "Server", "Location"), QString("admin@srv-01"));
        const QStringList left = QDir(folders.SystemRoot() + "/Vantor RazuzoZavager")
                                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        // The one entry left is the blocking folder itself, so no temporary file stays behind
        // after the failed rename.
        QCOMPARE(left, QStringList{"config.ini"});
    }

    void savingKeepsKeysItDoesNotKnow() {
        Folders folders;
        // Save has to change the existing file rather than write a new one: Location is replaced
        // while the unknown section stays.
        WriteText(folders.UserFile(), "[Extra]\nKeep=yes\n[Server]\nLocation=old\n");
        QVERIFY(folders.File().Save(Edited()));
        QCOMPARE(Ini(folders.UserFile(), "Extra", "Keep"), QString("yes"));
        QCOMPARE(Ini(folders.UserFile(), "Server", "Location"), QString("admin@srv-01"));
    }
};

// The tests need no window, so this main creates only a core application and runs without a
// display.
QTEST_GUILESS_MAIN(ManagerSettingsTest)
#include "ManagerSettingsTest.moc"
