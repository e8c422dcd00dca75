// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving config.ini on a service object: a key that cannot be used costs only that
// key, its text survives a save, and a password that cannot be decrypted admits nobody.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <fstream>
#include <map>
#include <memory>

#include "common/SecretBox.h"
#include "server/service/VantorService.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Every key but DoLog with a value other than its default, so that a key left at its default
// shows. Logging stays on, so that the lines of the whole load can be seen.
const std::vector<std::pair<std::string, std::string>> kFullConfig = {
    {"File", "FileMode=1"},
    {"File", "Location="},  // a path in the test's folder
    {"File", "DoBackup=0"},
    {"File", "KeepDaily=3"},
    {"File", "BackupCount=4"},
    {"Network", "Port=2345"},
    {"Network", "UDPPort=2346"},
    {"Network", "Password=secret"},
    {"Network", "PassMode=2"},
    {"Logging", "MaxLogSize=64"},
    {"Logging", "DoLog=1"},
    {"Clients", "DefaultWriteAccess=0"},
    {"Clients", "DefaultConfigAccess=0"},
    {"Clients", "UpdateFileOnStartOnly=1"},
    {"Clients", "SameUsers=1"},
    {"Clients", "DoStats=0"},
};

// Each test writes data/config.ini in its own folder, lets a service load it and reads the
// settings back as text under the same keys, so whole maps can be compared. Resetting service_
// ends the service but leaves the files, and the next Service() call starts again from defaults.
class ServiceSettingsTest : public ::testing::Test {
  protected:
    fs::path ConfigPath() const { return temp_ / "data/config.ini"; }

    // config.ini from the full table with some lines replaced ("Key=value" by key).
    void WriteConfig(std::map<std::string, std::string> replaced = {}) {
        // emplace leaves a Location the caller gave untouched; otherwise the table's empty entry
        // is filled with a path in the test's folder.
        replaced.emplace("Location", "Location=" + (temp_ / "shared/phrases.vtp").string());
        std::string text, section;
        for (const auto& [name, line] : kFullConfig) {
            // A header is written when the section name changes, so the keys of one section must
            // stand together in the table.
            if (name != section) text += "[" + (section = name) + "]\r\n";
            // The key is the text before the first equals sign, so "Port=2345" is looked up as
            // "Port".
            const auto found = replaced.find(line.substr(0, line.find('=')));
            text += (found == replaced.end() ? line : found->second) + "\r\n";
        }
        fs::create_directories(temp_ / "data");
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before a load opens it.
        std::ofstream(ConfigPath(), std::ios::binary) << text;
    }

    // Builds the service at first use. Tests call Load themselves, after the file is in place.
    VantorService& Service() {
        if (!service_) {
            ServiceEnvironment environment;
            environment.paths.dataDir = temp_ / "data";
            environment.paths.documentsDir = temp_ / "documents";
            service_ = std::make_unique<VantorService>(loop_, std::move(environment));
        }
        return *service_;
    }

    // Every setting as "Key=value", in the table's terms.
    std::map<std::string, std::string> Settings() {
        // std::to_string turns a bool into "0" or "1", the way the file spells it, so "DoBackup=0"
        // comes back as "0".
        VantorService& s = Service();
        return {{"FileMode", std::to_string(s.PhraseFile().Store().FileNetMode())},
                {"Location", s.PhraseFile().Store().FileLocation()},
                {"DoBackup", std::to_string(s.Settings().BackupOn())},
                {"KeepDaily", std::to_string(s.PhraseFile().Store().KeepDaily())},
                {"BackupCount", std::to_string(s.PhraseFile().Store().BackupMaxCount())},
                {"Port", std::to_string(s.Settings().ServerPort())},
                {"UDPPort", std::to_string(s.Settings().UDPPort())},
                {"Password", s.Settings().Password().Text()},
                {"PassMode", std::to_string(s.Settings().PassMode())},
                {"MaxLogSize", std::to_string(s.Log().MaxLogSize())},
                {"DoLog", std::to_string(s.Log().DoLog())},
                {"DefaultWriteAccess", std::to_string(s.Settings().DefaultWriteAccess())},
                {"DefaultConfigAccess", std::to_string(s.Settings().DefaultConfigAccess())},
                {"UpdateFileOnStartOnly", std::to_string(s.Settings().UpdateFileOnStartOnly())},
                {"SameUsers", std::to_string(s.Settings().SameUsers())},
                {"DoStats", std::to_string(s.Settings().DoStats())}};
    }

    bool Logged(const std::string& message) {
        for (const std::string& line : Service().Log().Lines()) {
            // Comparing the end of the line leaves out whatever the log puts before the message,
            // while the message itself must match up to its last character.
            if (line.ends_with(": " + message)) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order: the service goes first, then the loop it was built
    // on, then the folder with its files.
    test::TempFolder temp_;
    asio::io_context loop_;
    std::unique_ptr<VantorService> service_;
};

TEST_F(ServiceSettingsTest, AnUnusableKeyTakesItsDefaultAndEveryOtherKeyIsRead) {
    WriteConfig();
    ASSERT_TRUE(Service().Settings().Load());
    // The baseline is what the service reports after a load without faults; each case below
    // differs from it in one key.
    const auto full = Settings();
    // A new service for the first case keeps the baseline's values from passing for values of the
    // next load.
    service_.reset();

    struct Case {
        const char* line;
        const char* key;
        const char* defaultValue;  // as the getter shows it
        const char* logged;
    };
    // Two kinds of unusable value: numbers outside the key's range, and text that is not a number
    // as a whole. "12a34" is not cut down to 12; the port becomes 1026.
    const Case cases[] = {
        {"FileMode=7", "FileMode", "0", "FileMode: Range check error"},
        {"PassMode=-1", "PassMode", "1", "PassMode: Range check error"},  // 0 counts as 1
        {"SameUsers=3", "SameUsers", "2", "SameUsers: Range check error"},
        {"Port=12a34", "Port", "1026", "Port: \"12a34\" is not a number"},
        {"BackupCount=ten", "BackupCount", "10", "BackupCount: \"ten\" is not a number"},
        {"KeepDaily=week", "KeepDaily", "7", "KeepDaily: \"week\" is not a number"},
        {"DoStats=yes", "DoStats", "1", "DoStats: \"yes\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteConfig({{c.key, c.line}});
        // An unusable key does not make the load fail.
        EXPECT_TRUE(Service().Settings().Load());
        auto expected = full;
        expected[c.key] = c.defaultValue;
        // Comparing the whole map also catches a neighbour that was lost: with "Port=12a34", Port
        // is 1026 while UDPPort must still be 2346.
        EXPECT_EQ(Settings(), expected);
        EXPECT_TRUE(Logged(std::string("Error reading configuration file: ") + c.logged));
        EXPECT_TRUE(Logged("Settings loaded."));
        service_.reset();
    }
}

TEST_F(ServiceSettingsTest, SaveKeepsTheTextOfUnusableKeysUntilTheSettingChanges) {
    // Two unusable keys: FileMode is changed later, Port never is.
    WriteConfig({{"FileMode", "FileMode=7"}, {"Port", "Port=12a34"}});
    ASSERT_TRUE(Service().Settings().Load());
    Service().Settings().Save();
    std::string saved = test::ReadFile(ConfigPath());
    // The load put 0 in force for FileMode, yet the save must write back the 7 it found.
    EXPECT_NE(saved.find("FileMode=7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Port=12a34\r\n"), std::string::npos) << saved;
    // The password was loaded as plain text and is saved in its encrypted form, marked by the
    // prefix.
    EXPECT_NE(saved.find("Password=vntenc1:"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PassMode=2\r\n"), std::string::npos) << saved;

    // FileMode goes from 0 to 2 and back, with a save after each step. It ends at the value that
    // was in force while "FileMode=7" was kept, so comparing with the loaded value at the last
    // save alone would wrongly bring the 7 back.
    Service().PhraseFile().Store().SetFileNetMode(2);
    Service().Settings().Save();
    Service().PhraseFile().Store().SetFileNetMode(0);  // back to the value the load put in force
    Service().Settings().Save();
    saved = test::ReadFile(ConfigPath());
    EXPECT_NE(saved.find("FileMode=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Port=12a34\r\n"), std::string::npos) << saved;

    // Loading the service's own output shows that the encrypted password can be read again.
    ASSERT_TRUE(Service().Settings().Load());
    EXPECT_EQ(Service().Settings().Password().Text(), "secret");
    EXPECT_EQ(Service().Settings().PassMode(), 2);
}

TEST_F(ServiceSettingsTest, PasswordThatCannotBeDecryptedAdmitsNobodyAndStaysStored) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(const fs::path& keyFile);
    };
    const Case cases[] = {
        {"key file removed", [](const fs::path& keyFile) { fs::remove(keyFile); }},
        {"key file damaged", [](const fs::path& keyFile) { fs::resize_file(keyFile, 5); }},
        {"key file replaced",
         [](const fs::path& keyFile) {
             // With the old file gone, Protect has to make a new key, which does not fit the
             // password encrypted before.
             fs::remove(keyFile);
             SecretBox(keyFile).Protect("x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path keyFile = temp_ / "data/secret.key";
        fs::create_directories(temp_ / "data");
        // The password is encrypted while the key is still intact; the damage must come after
        // this, or the stored text would fit the key.
        const std::string stored = SecretBox(keyFile).Protect("secret");
        WriteConfig({{"Password", "Password=" + stored}, {"PassMode", "PassMode=0"}});
        c.damage(keyFile);
        // Empty when the key file was removed.
        const std::string keyBefore = test::ReadFile(keyFile);

        ASSERT_TRUE(Service().Settings().Load());
        EXPECT_TRUE(Service().Settings().Password().Unreadable());
        EXPECT_EQ(Service().Settings().PassMode(), 1);
        EXPECT_TRUE(Logged("Error reading configuration file: the password cannot be decrypted"));
        Service().Settings().Save();
        // The encrypted text must survive the save unchanged, though the service could not read
        // it.
        EXPECT_NE(test::ReadFile(ConfigPath()).find("Password=" + stored + "\r\n"),
                  std::string::npos);
        // Neither the load nor the save may create, repair or replace the key file: a removed one
        // stays missing, and a damaged one keeps its 5 bytes.
        EXPECT_EQ(fs::exists(keyFile), !keyBefore.empty());
        EXPECT_EQ(test::ReadFile(keyFile), keyBefore);

        // Setting a new password ends the unreadable state at once, before any save.
        Service().Settings().Password().Set("renewed");
        EXPECT_FALSE(Service().Settings().Password().Unreadable());
        Service().Settings().Save();
        // Only a new service proves that the renewed password can be read from the disk and not
        // just from memory.
        service_.reset();
        ASSERT_TRUE(Service().Settings().Load());
        EXPECT_EQ(Service().Settings().Password().Text(), "renewed");
        EXPECT_FALSE(Service().Settings().Password().Unreadable());
        service_.reset();
        // Clears the key file too, so the next case encrypts with a fresh key.
        fs::remove_all(temp_ / "data");
    }
}

TEST_F(ServiceSettingsTest, ConfigThatCannotBeReadChangesNothingInForce) {
    WriteConfig();
    ASSERT_TRUE(Service().Settings().Load());
    // One service serves all the cases here, since the point is that its loaded values outlast
    // each failed load.
    const auto before = Settings();
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& config);
    };
    const Case cases[] = {
        {"folder", [](const fs::path& config) { fs::create_directory(config); }},
        {"over 1 MiB",
         [](const fs::path& config) {
             // The header takes 8 bytes, so the file has 1048584 bytes, just over the limit of
             // 1048576.
             std::ofstream(config, std::ios::binary) << "[File]\r\n" << std::string(1 << 20, ';');
         }},
        {"binary",
         [](const fs::path& config) {
             // The length is given because the text holds a zero byte, at which a plain literal
             // would end: 8 bytes of header and 3 binary ones make 11.
             std::ofstream(config, std::ios::binary) << std::string("[File]\r\n\0\x01\x02", 11);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all copes with the folder left by the first case as well as with a file.
        fs::remove_all(ConfigPath());
        c.spoil(ConfigPath());
        EXPECT_FALSE(Service().Settings().Load());
        EXPECT_EQ(Settings(), before);
    }
}

}  // namespace
}  // namespace vnt
