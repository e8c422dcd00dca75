// SPDX-License-Identifier: GPL-3.0-or-later
// The service's start, settings, stop and reload, observed as an administrator would: through
// log.txt, config.ini and the network.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>

#include "client/workstation/WorkstationClient.h"
#include "tests/support/ServerProcess.h"

namespace vnt::test {
namespace {

// The INI text with its lines in order, CR LF dropped.
std::vector<std::string> Lines(const std::string& text) {
    // Walks the text byte by byte and closes a line at each LF, so files with CR LF and with a
    // bare LF both split correctly.
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            // One CR directly before the LF is dropped: "Port=1\r\n" becomes "Port=1", and "\r\n"
            // alone becomes an empty line. A CR elsewhere in a line stays.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text without a final line end still yields its last line, while text that ends in LF adds no
    // empty one.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// "[Section]" and "Key" names in file order.
std::vector<std::string> IniNames(const std::string& text) {
    std::vector<std::string> names;
    for (const auto& line : Lines(text)) {
        // Empty lines carry no name, and front() below needs at least one character.
        if (line.empty()) continue;
        // "Port=1026" gives "Port" and "[Network]" stays whole. A line without '=' is kept entire,
        // because find returns npos, so stray text shows up as an unexpected name in the
        // comparisons.
        names.push_back(line.front() == '[' ? line : line.substr(0, line.find('=')));
    }
    return names;
}

// A TCP listener on every IPv4 address that keeps the port busy while it lives.
class PortHolder {
  public:
    explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed sin_addr is INADDR_ANY, which is what makes the bind cover every address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 1) != 0) {
            throw std::runtime_error("cannot hold the port");
        }
    }
    ~PortHolder() { close(fd_); }

  private:
    int fd_;
};

// Every section and key the server writes into config.ini, in the order it writes them.
std::vector<std::string> ConfigNamesInOrder() {
    // Sixteen keys under four sections, twenty names in all. A file the server creates from
    // nothing is compared in this order; one that began with the test's own sections is compared
    // sorted.
    return {"[File]",
            "FileMode",
            "Location",
            "DoBackup",
            "KeepDaily",
            "BackupCount",
            "[Network]",
            "Port",
            "UDPPort",
            "Password",
            "PassMode",
            "[Logging]",
            "MaxLogSize",
            "DoLog",
            "[Clients]",
            "DefaultWriteAccess",
            "DefaultConfigAccess",
            "UpdateFileOnStartOnly",
            "SameUsers",
            "DoStats"};
}

// Reads log.txt twice, once while the server runs and once after the stop, because the lines about
// saving and stopping appear only at the end.
TEST(ServiceLifecycleTest, FirstStartUsesDefaultsAndTheStopSavesAllSixteenKeys) {
    ServerProcess server;
    ASSERT_TRUE(server.WaitForLog("Settings loaded."));
    const std::string log = server.ReadLog();
    EXPECT_NE(log.find(": Vantor Server Version: 8.1.0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Service started\r\n"), std::string::npos);
    EXPECT_NE(log.find(": Loading Settings: " + (server.DataDir() / "config.ini").string()),
              std::string::npos);
    EXPECT_NE(log.find(": Checking backups\r\n"), std::string::npos);
    // With no backup there is no name to print, hence the two spaces. 10 is the count in force
    // when the config names none.
    EXPECT_NE(log.find(": Oldest backup file:  (0 of 10)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TCP Server started -> IP: "), std::string::npos);
    EXPECT_NE(log.find(" Port: " + std::to_string(server.TcpPort()) + "\r\n"), std::string::npos);
    // The start creates the folder for the phrase file but not the file itself.
    EXPECT_TRUE(std::filesystem::is_directory(server.DocumentsDir() / "Vantor"));
    EXPECT_FALSE(std::filesystem::exists(server.DefaultPhraseFile()));

    EXPECT_EQ(server.Stop(), 0);
    const std::string stopped = server.ReadLog();
    // Each search begins where the previous line was found, so the four lines must appear in this
    // order. A missing one gives npos, a search from npos gives npos again, and the check of the
    // last position therefore covers them all.
    auto stopping = stopped.find(": TCP Server stopping\r\n");
    auto saved = stopped.find(": Settings saved\r\n", stopping);
    auto tcpStopped = stopped.find(": TCP Server stopped\r\n", saved);
    auto serviceStopped = stopped.find(": Service stopped\r\n", tcpStopped);
    EXPECT_NE(serviceStopped, std::string::npos) << stopped;

    const std::string config = server.ReadConfig();
    // The test's config.ini held only the ports, so [Network] came first there.
    std::vector<std::string> names = IniNames(config);
    // Sorting both lists drops the order but not the count, so a missing, extra or repeated name
    // still fails.
    std::vector<std::string> sorted = names, wanted = ConfigNamesInOrder();
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted) << config;
    // The save writes the default path out in full, although no Location was configured and the
    // file did not exist at the start.
    EXPECT_NE(config.find("Location=" + server.DefaultPhraseFile().string() + "\r\n"),
              std::string::npos)
        << config;
}

// With no earlier config.ini to shape the result, the exact order of sections and keys can be
// checked here.
TEST(ServiceLifecycleTest, NewConfigFileGetsFourSectionsInOrder) {
    ServerOptions options;
    options.writeConfig = false;
    // A recognisable key on the command line, so that its absence from the log can be checked
    // below.
    options.extraArguments = {"--pipe-key", "abcdefghijklmnopqr"};
    options.waitUntilReady = true;
    // Without config.ini the server takes port 1026; hold nothing and accept either outcome.
    ServerProcess server(options);
    EXPECT_EQ(server.Stop(), 0);
    const std::string config = server.ReadConfig();
    // An empty config means that the stop saved nothing. That is what happens when the TCP server
    // could not start, as BusyPortIsReportedAndTheServiceKeepsRunning shows, so the order cannot
    // be tested.
    if (config.empty()) GTEST_SKIP() << "port 1026 is taken on this machine";
    EXPECT_EQ(IniNames(config), ConfigNamesInOrder()) << config;
    const std::string log = server.ReadLog();
    // The log lists the option's name on one line and "***" in place of its value on another; the
    // key itself must appear nowhere.
    EXPECT_NE(log.find(": --pipe-key\r\n"), std::string::npos);
    EXPECT_NE(log.find(": ***\r\n"), std::string::npos);
    EXPECT_EQ(log.find("abcdefghijklmnopqr"), std::string::npos);
}

// The saved PassMode follows from the stored mode and from whether there is a password. A password
// with mode 0 is saved as mode 1, an empty password with mode 2 is saved as 0, and a password with
// mode 2 keeps it.
TEST(ServiceLifecycleTest, ClearTextPasswordIsStoredProtectedWithItsEffectiveMode) {
    struct Case {
        const char* password;
        const char* storedMode;
        const char* savedMode;
    };
    for (const Case& c :
         {Case{"first-secret", "0", "1"}, Case{"", "2", "0"}, Case{"another-secret", "2", "2"}}) {
        SCOPED_TRACE(c.password + std::string("/") + c.storedMode);
        ServerOptions options;
        options.config = {{"Network", "Password", c.password},
                          {"Network", "PassMode", c.storedMode}};
        ServerProcess server(options);
        EXPECT_EQ(server.Stop(), 0);
        const std::string config = server.ReadConfig();
        EXPECT_NE(config.find(std::string("PassMode=") + c.savedMode + "\r\n"), std::string::npos)
            << config;
        // The empty password must be left out: searching for "" succeeds at position 0 in any
        // text, so the check below would fail for it.
        if (*c.password) {
            EXPECT_EQ(config.find(c.password), std::string::npos) << config;
            // The prefix marks the protected form, which replaces the clear text at the first
            // save.
            EXPECT_NE(config.find("Password=vntenc1:"), std::string::npos) << config;
        }
    }
}

TEST(ServiceLifecycleTest, OutOfRangeFileModeCostsOnlyThatKey) {
    TempFolder elsewhere;
    const std::string location = (elsewhere / "elsewhere.vtp").string();
    ServerOptions options;
    // Location comes after the bad FileMode in the same section, so finding it in the saved file
    // shows that reading went on past the error.
    options.config = {{"File", "FileMode", "3"}, {"File", "Location", location}};
    ServerProcess server(options);
    const std::string log = server.ReadLog();
    EXPECT_NE(log.find(": Error reading configuration file: FileMode: Range check error\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": Settings loaded.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Port: " + std::to_string(server.TcpPort()) + "\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(server.Stop(), 0);
    const std::string config = server.ReadConfig();
    // The refused value is written back as it stood, so the save does not replace the
    // administrator's text with a default.
    EXPECT_NE(config.find("FileMode=3\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("Location=" + location + "\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("Port=" + std::to_string(server.TcpPort()) + "\r\n"), std::string::npos)
        << config;
}

TEST(ServiceLifecycleTest, BusyPortIsReportedAndTheServiceKeepsRunning) {
    const int port = FreeTcpPort();
    // The port has to be taken before the server starts. The holder is also declared before the
    // server, so it is destroyed after it and the port stays busy for the server's whole life.
    PortHolder holder(port);
    ServerOptions options;
    options.config = {{"Network", "Port", std::to_string(port)}};
    ServerProcess server(options);
    const std::string log = server.ReadLog();
    // The second search starts at the first line's position, so the failure has to be logged after
    // the attempt to start.
    auto starting = log.find(": Starting TCP Server.\r\n");
    auto failed = log.find(": Unable to start server: ", starting);
    EXPECT_NE(failed, std::string::npos) << log;
    EXPECT_EQ(log.find("TCP Server started"), std::string::npos);
    // Stopping a service whose TCP server never started neither stops servers nor saves.
    const std::string configBefore = server.ReadConfig();
    EXPECT_EQ(server.Stop(), 0);
    const std::string stopped = server.ReadLog();
    EXPECT_EQ(stopped.find("TCP Server stopping"), std::string::npos);
    EXPECT_NE(stopped.find(": Service stopped\r\n"), std::string::npos);
    EXPECT_EQ(server.ReadConfig(), configBefore);
}

TEST(ServiceLifecycleTest, HangupReadsAHandEditedConfigWithoutOverwritingIt) {
    ServerProcess server;
    std::string config = server.ReadConfig();
    // The config the test wrote holds only [Network], so this adds a new section and no duplicate.
    config += "[File]\r\nBackupCount=7\r\n";
    std::ofstream(server.DataDir() / "config.ini", std::ios::binary) << config;
    server.Signal(SIGHUP);
    // The reload checks the backups again and logs the count it now uses: 7 from the edited file,
    // where the first start would have logged 10.
    ASSERT_TRUE(server.WaitForLog("(0 of 7)")) << server.ReadLog();
    EXPECT_EQ(server.Stop(), 0);
    // The stop saves the settings held in memory, so the 7 survives only if the hangup really
    // loaded it.
    EXPECT_NE(server.ReadConfig().find("BackupCount=7\r\n"), std::string::npos);
}

// True while someone listens on the TCP port of loopback.
bool TcpPortAnswers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback a port without a listener refuses at once, so the blocking connect does not hold
    // the test up.
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// True while a socket of someone else holds the UDP port.
bool UdpPortTaken(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // UDP has no connection to try, so binding is the probe: it fails while another socket has the
    // port. The probe's own socket is closed again before returning.
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(fd);
    return taken;
}

// "systemctl reload" (SIGHUP) after an administrator changed a port in config.ini: the server
// listens where the file says, as after "setport:" or "setudpport:".
TEST(ServiceLifecycleTest, HangupAppliesPortsChangedInTheConfig) {
    struct Case {
        const char* name;
        bool newTcp, newUdp;
    } cases[] = {{"tcp", true, false}, {"udp", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        // A port that is not under test keeps its present number, so the file names both ports and
        // only the intended one differs.
        const int tcpPort = c.newTcp ? FreeTcpPort() : server.TcpPort();
        const int udpPort = c.newUdp ? FreeUdpPort() : server.UdpPort();
        // This replaces the whole file. The temporary stream is closed at the end of the
        // statement, so the text is on disk before the hangup makes the server read it.
        std::ofstream(server.DataDir() / "config.ini", std::ios::binary)
            << "[Network]\r\nPort=" << tcpPort << "\r\nUDPPort=" << udpPort << "\r\n";
        server.Signal(SIGHUP);
        // Only a changed TCP port is awaited through the log; the UDP port is polled below
        // instead.
        if (c.newTcp) {
            ASSERT_TRUE(server.WaitForLog("Port: " + std::to_string(tcpPort) + "\r\n"))
                << server.ReadLog();
        }
        // Up to 100 tries 20 ms apart, about 2 seconds. An unchanged UDP port is already taken, so
        // the loop then ends at its first test.
        for (int tries = 0; tries < 100 && !UdpPortTaken(udpPort); ++tries) usleep(20'000);
        EXPECT_TRUE(TcpPortAnswers(tcpPort));
        EXPECT_TRUE(UdpPortTaken(udpPort));
        // TcpPort() still gives the port the server was started with, which must be free after a
        // move. Without a move it is the port in use, so the check would be wrong.
        if (c.newTcp) {
            EXPECT_FALSE(TcpPortAnswers(server.TcpPort()));
        }
        if (c.newUdp) {
            EXPECT_FALSE(UdpPortTaken(server.UdpPort()));
        }
        EXPECT_EQ(server.Stop(), 0);
    }
}

// Ten backups with a limit of three: the seven oldest, phrases_0 to phrases_6, have to go at the
// start.
TEST(ServiceLifecycleTest, StartPrunesSurplusBackups) {
    TempFolder documents;
    const auto folder = documents / "Vantor/Vantor Backup";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 10; ++i) {
        auto file = folder / ("phrases_" + std::to_string(i) + ".vtp.bak");
        std::ofstream(file) << i;
        // File i is made 10 - i minutes old, so phrases_0 is 10 minutes old and phrases_9 one
        // minute. Files written in one quick loop could otherwise have times too close to order.
        // The stream above is already closed, so no late write changes the time again.
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10 - i));
    }
    ServerOptions options;
    // Minutes-old backups fall on both sides of midnight when the test runs then; the day rule
    // would keep one of yesterday's, so this test of the count leaves it off.
    options.config = {{"File", "BackupCount", "3"}, {"File", "KeepDaily", "0"}};
    options.extraArguments = {"--documents-dir", documents.Path().string()};
    ServerProcess server(options);
    const std::string log = server.ReadLog();
    size_t deletions = 0;
    // Searching on from one character past each hit counts every deletion line once.
    for (size_t at = log.find("Backup file deleted: "); at != std::string::npos;
         at = log.find("Backup file deleted: ", at + 1)) {
        ++deletions;
    }
    EXPECT_EQ(deletions, 7u) << log;
    // The oldest file is logged with the count before each deletion. With phrases_6 to phrases_9
    // left that is "4 of 3", one too many, so phrases_6 is the last to go.
    EXPECT_NE(log.find("Oldest backup file: phrases_6.vtp.bak (4 of 3)"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "phrases_9.vtp.bak"));
    EXPECT_FALSE(std::filesystem::exists(folder / "phrases_6.vtp.bak"));
}

// Every file of the folder with its bytes, to compare before and after.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
    // Keyed by path, so comparing two maps shows a file that was added, removed or changed.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] = ReadFile(entry.path());
    return files;
}

TEST(ServiceLifecycleTest, ASecondServerOnTheSameDataFolderLeavesTheFirstOnesFilesAlone) {
    ServerProcess first;
    // The snapshot includes log.txt, so the first server must have finished its start before the
    // files are read.
    ASSERT_TRUE(first.WaitForLog("TCP Server started"));
    const auto before = FilesIn(first.DataDir());

    ServerOptions options;
    options.dataDir = first.DataDir();
    // Keeps the test itself from writing a config.ini into the folder the first server is using.
    options.writeConfig = false;
    // The second server is expected to exit, so waiting for it to become ready would be pointless.
    options.waitUntilReady = false;
    ServerProcess second(options);
    EXPECT_EQ(second.WaitExit(), 75);  // EX_TEMPFAIL
    EXPECT_NE(second.Stderr().find("another vntserver runs on the data folder " +
                                   first.DataDir().string()),
              std::string::npos)
        << second.Stderr();
    // Compared before the workstation below connects, because its traffic would add lines to the
    // first server's log.txt.
    EXPECT_EQ(FilesIn(first.DataDir()), before);

    client::WorkstationClient workstation("127.0.0.1", first.TcpPort(), std::chrono::seconds(10));
    EXPECT_EQ(workstation.Authenticate("").code, 242);  // the first one serves on
    EXPECT_EQ(first.Stop(), 0);
}

}  // namespace
}  // namespace vnt::test
