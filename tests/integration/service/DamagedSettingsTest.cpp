// SPDX-License-Identifier: GPL-3.0-or-later
// Settings that cannot be read in full, seen from outside: a workstation still has to give the
// password, an administrator finds config.ini as it was, and a config.ini that cannot be read
// at all stops the start instead of serving with defaults.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sysexits.h>

#include <fstream>
#include <optional>

#include "client/workstation/WorkstationClient.h"
#include "common/PipeKey.h"
#include "common/SecretBox.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a workstation is told: the PASSMODE reply, the PASS reply (0 when none was sent) and
// the REGISTER reply (kClosed when a refused PASS ended the connection before it).
constexpr int kPassTyped = 240, kAccepted = 200, kRefused = 500, kRegistered = 232;
// Negative so that it cannot be mistaken for a reply code, nor for the 0 that LogIn reports when a
// refused PASS leaves the connection open.
constexpr int kClosed = -1;

// A member left at 0 means that its step was not reached. The defaulted comparison lets a test
// check the whole conversation in one EXPECT_EQ.
struct Login {
    int passMode = 0, pass = 0, registered = 0;
    bool operator==(const Login&) const = default;
};

// GoogleTest prints a Login through this operator when a comparison fails; without it the message
// would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Login& login) {
    return out << "{PASSMODE " << login.passMode << ", PASS " << login.pass << ", REGISTER "
               << login.registered << "}";
}

// Opens a connection of its own for each call and goes through PASSMODE, PASS and REGISTER in that
// order. Without a value no PASS is sent at all, while an empty string sends a PASS with an empty
// password; the tests expect different outcomes for the two.
Login LogIn(int port, const std::string& user, const std::optional<std::string>& password) {
    client::WorkstationClient workstation("127.0.0.1", port, 10s);
    Login login;
    login.passMode = workstation.Connection().Command("PASSMODE").code;
    if (password) {
        login.pass =
            workstation.Connection().Command("PASS " + client::PassParameter(*password)).code;
        if (login.pass != 200) {
            // After a refused PASS no REGISTER is tried. Whether the server hung up is recorded in
            // its place.
            login.registered = workstation.Connection().ServerClosed() ? kClosed : 0;
            return login;
        }
    }
    login.registered = workstation.Register({"8.1.0", "PC", "WG", user}).code;
    return login;
}

// The password stays required and only the right one admits a workstation.
void ExpectOnlyTheRightPassword(int port, const std::string& right, const std::string& tag) {
    // Without a PASS the connection gets as far as REGISTER and is refused there, whereas a wrong
    // or empty PASS ends it earlier. The right password comes last, so it also shows that three
    // refusals do not keep a later login out. The tag keeps user names apart, as in wrongFileMode.
    EXPECT_EQ(LogIn(port, "none" + tag, std::nullopt), (Login{kPassTyped, 0, kRefused}));
    EXPECT_EQ(LogIn(port, "wrong" + tag, "wrong"), (Login{kPassTyped, kRefused, kClosed}));
    EXPECT_EQ(LogIn(port, "empty" + tag, ""), (Login{kPassTyped, kRefused, kClosed}));
    EXPECT_EQ(LogIn(port, "right" + tag, right), (Login{kPassTyped, kAccepted, kRegistered}));
}

// A non-zero exit is reported here together with vntadmin's error output, so callers need not
// check the code again.
int RunAdmin(const ServerProcess& server, const std::vector<std::string>& command) {
    std::vector<std::string> line = {VNTADMIN_PATH, "--pipe", server.PipePath().string()};
    line.insert(line.end(), command.begin(), command.end());
    const auto result = RunProgram(line);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode;
}

TEST(DamagedSettingsTest, UnusableKeyLeavesThePasswordRequired) {
    // Each case damages one key, either with a number such as 7 for FileMode or with text that is
    // no number, such as 12a34.
    const std::vector<ConfigValue> cases[] = {
        {{"File", "FileMode", "7"}},    {{"File", "BackupCount", "12a34"}},
        {{"Network", "PassMode", "3"}}, {{"Clients", "SameUsers", "-1"}},
        {{"Logging", "DoLog", "on"}},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.front().key + "=" + damage.front().value);
        ServerOptions options;
        options.config = damage;
        options.config.push_back({"Network", "Password", "right password"});
        // Where PassMode itself is the damaged key, a second, good value would hide the damage.
        // That case must still answer PASSMODE with 240.
        if (damage.front().key != "PassMode")
            options.config.push_back({"Network", "PassMode", "1"});
        ServerProcess server(options);
        // The log has to name the damaged key, as in "FileMode: ", and not merely say that
        // something went wrong.
        EXPECT_NE(server.ReadLog().find(
                      ": Error reading configuration file: " + damage.front().key + ": "),
                  std::string::npos)
            << server.ReadLog();
        ExpectOnlyTheRightPassword(server.TcpPort(), "right password", damage.front().key);
        EXPECT_EQ(server.Stop(), 0);
    }
}

TEST(DamagedSettingsTest, StopAfterAPartialReadLeavesConfigByteForByte) {
    TempFolder data, documents;
    // Protected in advance with the key in the server's own data folder. A clear text password
    // would be rewritten in protected form on saving, and the comparison of the whole file would
    // fail.
    const std::string protectedPassword = SecretBox(data / "secret.key").Protect("right");
    // In the form and order the server writes, so that any rewritten key would show.
    const std::string config =
        "[File]\r\nFileMode=7\r\nLocation=" + (documents / "phrases.vtp").string() +
        "\r\nDoBackup=1\r\nKeepDaily=7\r\nBackupCount=10\r\n\r\n[Network]\r\nPort=" +
        std::to_string(FreeTcpPort()) + "\r\nUDPPort=" + std::to_string(FreeUdpPort()) +
        "\r\nPassword=" + protectedPassword +
        "\r\nPassMode=1\r\n\r\n[Logging]\r\nMaxLogSize=12a34\r\nDoLog=1\r\n\r\n[Clients]\r\n"
        "DefaultWriteAccess=1\r\nDefaultConfigAccess=1\r\nUpdateFileOnStartOnly=0\r\n"
        "SameUsers=2\r\nDoStats=1\r\n";
    std::ofstream(data / "config.ini", std::ios::binary) << config;
    ServerOptions options;
    // Keeps ServerProcess from writing a config.ini of its own; --data-dir then points the server
    // at the one prepared above.
    options.writeConfig = false;
    options.extraArguments = {"--data-dir", data.Path().string()};
    ServerProcess server(options);
    EXPECT_EQ(server.Stop(), 0);
    const std::string log = ReadFile(data / "log.txt");
    // The two damaged keys lie in different sections, so finding both messages shows that reading
    // goes on after the first error.
    EXPECT_NE(log.find(": Error reading configuration file: FileMode: Range check error\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": Error reading configuration file: MaxLogSize: \"12a34\" is not a number"),
              std::string::npos)
        << log;
    // Without this line the comparison below would prove nothing, since a server that skipped
    // saving would leave the file unchanged too.
    EXPECT_NE(log.find(": Settings saved\r\n"), std::string::npos) << log;
    // FileMode=7 and MaxLogSize=12a34 have to survive as written, not as the values the server
    // runs with in their place.
    EXPECT_EQ(ReadFile(data / "config.ini"), config);
}

// Replaces the key file the password was protected with.
struct KeyDamage {
    const char* name;
    void (*apply)(const fs::path& keyFile);
};

// Three different failures: no key, a key file one byte short of its 32, and a whole key that
// loads but does not fit the stored password.
const KeyDamage kKeyDamages[] = {
    {"removed", [](const fs::path& keyFile) { fs::remove(keyFile); }},
    {"damaged", [](const fs::path& keyFile) { fs::resize_file(keyFile, 31); }},
    {"replaced",
     [](const fs::path& keyFile) {
         // The old file has to go first, or SecretBox would find the existing key and use it
         // again.
         fs::remove(keyFile);
         // Called only for the key file it creates; the protected text is dropped.
         SecretBox(keyFile).Protect("another key");
     }},
};

// Gives 0 when the file cannot be examined, so a missing file fails a comparison with 0600. The
// mask removes the file type: 0100600 becomes 0600.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(DamagedSettingsTest, PasswordThatCannotBeDecryptedRefusesEveryPassUntilANewOneIsSet) {
    for (const KeyDamage& damage : kKeyDamages) {
        SCOPED_TRACE(damage.name);
        TempFolder data;
        const std::string stored = SecretBox(data / "secret.key").Protect("right");
        const std::string passwordLine = "Password=" + stored + "\r\n";
        const int port = FreeTcpPort();
        std::ofstream(data / "config.ini", std::ios::binary)
            << "[Network]\r\nPort=" << port << "\r\nUDPPort=" << FreeUdpPort() << "\r\n"
            << passwordLine << "PassMode=1\r\n";
        // Has to come after Protect, so that the stored password belongs to a key that is no
        // longer there.
        damage.apply(data / "secret.key");
        // Empty when the key was removed, which the checks after the reload use to tell whether a
        // key file should exist.
        const std::string keyBefore = ReadFile(data / "secret.key");

        ServerOptions options;
        options.writeConfig = false;
        options.extraArguments = {"--data-dir", data.Path().string()};
        ServerProcess server(options);
        const std::string log = ReadFile(data / "log.txt");
        EXPECT_NE(log.find(": Error reading configuration file: the password cannot be "
                           "decrypted\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("\"vntadmin set pass\""), std::string::npos) << log;
        // Even the former password is refused, because the server has nothing left to compare it
        // with. The empty one below must be refused too: a password that cannot be decrypted is
        // not the same as none being set.
        EXPECT_EQ(LogIn(port, "old", "right"), (Login{kPassTyped, kRefused, kClosed}));
        EXPECT_EQ(LogIn(port, "empty", ""), (Login{kPassTyped, kRefused, kClosed}));
        EXPECT_EQ(LogIn(port, "none", std::nullopt), (Login{kPassTyped, 0, kRefused}));

        // Saving before the administrator acts keeps the stored password and the key file.
        RunAdmin(server, {"raw", "reloadsettings"});
        EXPECT_NE(ReadFile(data / "config.ini").find(passwordLine), std::string::npos);
        // In the removed case this catches a reload that quietly makes a new key file while the
        // old password is still stored.
        EXPECT_EQ(fs::exists(data / "secret.key"), !keyBefore.empty());
        EXPECT_EQ(ReadFile(data / "secret.key"), keyBefore);
        EXPECT_EQ(LogIn(port, "old2", "right"), (Login{kPassTyped, kRefused, kClosed}));

        // From here on the stored text may be given up: the new password replaces the old line,
        // and a usable key file has to be there to protect it.
        RunAdmin(server, {"set", "pass", "brand new"});
        ExpectOnlyTheRightPassword(port, "brand new", damage.name);
        EXPECT_EQ(server.Stop(), 0);
        EXPECT_EQ(ReadFile(data / "config.ini").find(passwordLine), std::string::npos);
        // Holds for all three damages, so a missing key must have been created and the 31 byte one
        // replaced by a full one.
        EXPECT_EQ(fs::file_size(data / "secret.key"), 32u);
        EXPECT_EQ(ModeOf(data / "secret.key"), 0600u);
    }
}

TEST(DamagedSettingsTest, NewKeyFileIsPrivate) {
    ServerOptions options;
    options.config = {{"Network", "Password", "clear text"}};
    ServerProcess server(options);
    // Stopped before the checks so that the final save is done. The password was given in clear
    // text and must be in the file in its protected form by then.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(server.ReadConfig().find("Password=vntenc1:"), std::string::npos);
    EXPECT_EQ(ModeOf(server.DataDir() / "secret.key"), 0600u);
}

// EX_CONFIG is 78, the status that the installed unit lists in RestartPreventExitStatus, so
// systemd does not start the server over and over with a file it cannot read.
TEST(DamagedSettingsTest, ConfigThatCannotBeReadAtAllStopsTheStartWithExConfig) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& config);
    };
    const Case cases[] = {
        {"a folder in its place",
         [](const fs::path& config) {
             // The file inside keeps the folder from being empty, so it cannot simply be replaced
             // by renaming a new config.ini over it.
             fs::create_directories(config);
             std::ofstream(config / "keep") << "keep";
         }},
        {"larger than 1 MiB",
         [](const fs::path& config) {
             // The x characters alone make 1048576 bytes, so the lines around them push the file
             // over 1 MiB. They sit in a comment line, which leaves size as the only thing wrong.
             std::ofstream(config, std::ios::binary)
                 << "[Network]\r\nPassword=secret\r\n;" << std::string(1 << 20, 'x') << "\r\n";
         }},
        {"not text",
         [](const fs::path& config) {
             // The length is given because the zero bytes would otherwise end the text after 28
             // characters. It is 11 for the section line, 17 for the password line, 4 for the odd
             // bytes and 1 for the literal's closing zero: 33.
             std::ofstream(config, std::ios::binary)
                 << std::string("[Network]\r\nPassword=secret\r\n\0\0\x7f\x01", 33);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        c.spoil(data / "config.ini");
        const std::string before = ReadFile(data / "config.ini");
        ServerOptions options;
        options.writeConfig = false;
        // This start is meant to fail, so there is no readiness to wait for.
        options.waitUntilReady = false;
        options.extraArguments = {"--data-dir", data.Path().string()};
        ServerProcess server(options);
        EXPECT_EQ(server.WaitExit(), EX_CONFIG);
        EXPECT_NE(server.Stderr().find("vntserver: " + (data / "config.ini").string() +
                                       " cannot be read"),
                  std::string::npos)
            << server.Stderr();
        const std::string log = ReadFile(data / "log.txt");
        EXPECT_NE(log.find(": Error reading configuration file: "), std::string::npos) << log;
        // The server has to give up before it opens its port, so that no workstation is ever
        // served with default settings.
        EXPECT_EQ(log.find("Starting TCP Server."), std::string::npos) << log;
        EXPECT_EQ(ReadFile(data / "config.ini"), before);
        // Reading a folder as a file says nothing about what it holds, so the file inside is
        // checked by itself.
        if (fs::is_directory(data / "config.ini")) {
            EXPECT_EQ(ReadFile(data / "config.ini" / "keep"), "keep");
        }
    }
}

TEST(DamagedSettingsTest, ConfigLostWhileRunningKeepsTheSettingsInForce) {
    ServerOptions options;
    options.config = {{"Network", "Password", "right"}, {"Network", "PassMode", "1"}};
    ServerProcess server(options);
    const fs::path config = server.DataDir() / "config.ini";
    fs::rename(config, server.DataDir() / "config.away");
    // A folder under the same name makes both reading and saving fail, where a merely missing file
    // could be created again.
    fs::create_directory(config);

    server.Signal(SIGHUP);
    // The signal returns at once, so the logins have to wait for this line; otherwise they might
    // be served before the reload took place and prove nothing.
    ASSERT_TRUE(server.WaitForLog(": Error reading configuration file: ")) << server.ReadLog();
    ExpectOnlyTheRightPassword(server.TcpPort(), "right", "-reloaded");
    RunAdmin(server, {"restart"});
    ExpectOnlyTheRightPassword(server.TcpPort(), "right", "-restarted");

    // The save on stopping fails because of the folder, yet the exit code must still be 0; the
    // failure is told in the log only.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_NE(server.ReadLog().find(": Failed to save settings: "), std::string::npos);
}

TEST(DamagedSettingsTest, LargeConfigIsReadToItsLastKeyAndKeptWhole) {
    // Large, but within the 1 MiB limit: a line such as Key12345=12345 takes 16 bytes with its
    // line end, and all 40000 come to 617780 bytes. Raising the count much further would run into
    // the refusal tested above.
    constexpr int kKeys = 40000;
    ServerOptions options;
    for (int i = 0; i < kKeys; ++i) {
        options.config.push_back({"Extra", "Key" + std::to_string(i), std::to_string(i)});
    }
    // Sections are written in name order: [Network] with the password comes after [Extra].
    options.config.push_back({"Network", "Password", "right"});
    ServerProcess server(options);
    ExpectOnlyTheRightPassword(server.TcpPort(), "right", "");
    EXPECT_EQ(server.Stop(), 0);
    const std::string config = server.ReadConfig();
    // The first, middle and last key, 0, 20000 and 39999, so a file cut off at either reading or
    // saving is noticed.
    for (int i : {0, kKeys / 2, kKeys - 1}) {
        const std::string line = "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
        EXPECT_NE(config.find(line), std::string::npos) << line;
    }
}

TEST(DamagedSettingsTest, SigtermEndsAStartThatIsHeldUp) {
    TempFolder data;
    std::ofstream(data / "config.ini", std::ios::binary)
        << "[Network]\r\nPort=" << FreeTcpPort() << "\r\nUDPPort=" << FreeUdpPort() << "\r\n";
    // Reading the known clients waits for a writer that never comes.
    ASSERT_EQ(::mkfifo((data / "clients.txt").c_str(), 0600), 0);
    ServerOptions options;
    options.writeConfig = false;
    // The start is held up on purpose, so waiting for readiness here would not end in a ready
    // server.
    options.waitUntilReady = false;
    options.extraArguments = {"--data-dir", data.Path().string()};
    ServerProcess server(options);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The signal should meet a server that has read its settings and gone on to the clients. The
    // deadline keeps the test from hanging if the line never appears.
    while (server.Stderr().find("Settings loaded.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    // A server that reports ready was not held up by the pipe, and SIGTERM would then test an
    // ordinary stop instead.
    if (server.WaitForNotify("READY=1", 300ms)) {
        GTEST_SKIP() << "the start no longer waits for clients.txt, so it cannot be held up";
    }
    server.Signal(SIGTERM);
    // 128 + 15 = 143, the shell's usual number for a program ended by SIGTERM, unlike the 0 of an
    // ordinary stop.
    EXPECT_EQ(server.WaitExit(5s), 128 + SIGTERM);
}

TEST(DamagedSettingsTest, PipeKeyFromAFileIsUsedAndNeverLogged) {
    TempFolder folder;
    // 18 characters, the length that the command line tests show to be accepted, where 17 are
    // refused.
    const std::string key = "k3y-from-a-file!!x";
    std::ofstream(folder / "pipe.key", std::ios::binary) << key << "\n";
    ServerOptions options;
    options.config = {{"Network", "Password", "right"}};
    options.extraArguments = {"--pipe-key-file", (folder / "pipe.key").string()};
    ServerProcess server(options);
    // A PASS scrambled with the key from the file is only understood with that key.
    SetPipeKey(key);
    const Login login = LogIn(server.TcpPort(), "keyed", "right");
    // Comes straight after the login and ahead of the checks, so that the key set for this test
    // does not stay in force for later ones in the same process.
    ChoosePipeKey(nullptr);
    EXPECT_EQ(login, (Login{kPassTyped, kAccepted, kRegistered}));
    const std::string log = server.ReadLog();
    // The line ends right after the option's name, so the log shows that a key file was given
    // without naming the file on that line.
    EXPECT_NE(log.find(": --pipe-key-file\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos) << log;
    EXPECT_EQ(server.Stderr().find(key), std::string::npos);
}

}  // namespace
}  // namespace vnt::test
