// vntserver's command line: version, usage errors, and installing as a systemd service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/ServerProcess.h"

namespace vnt::test {
namespace {

TEST(CommandLineTest, VersionComesFromTheProgramFile) {
    auto result = RunProgram({ServerProcess::Binary().string(), "--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "vntserver 8.1.0\n");
}

TEST(CommandLineTest, UnknownOptionsAndBadKeysExitWithUsage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--frobnicate"}, {"--pipe-key", "short"}, {"--codepage", "klingon"}}) {
        SCOPED_TRACE(arguments.front());
        std::vector<std::string> command = {ServerProcess::Binary().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = RunProgram(command);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("Usage: vntserver"), std::string::npos) << result.err;
    }
}

TEST(CommandLineTest, PipeKeyFileNeedsOneGoodKeyLine) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    };
    const Case cases[] = {{"missing", nullptr},
                          {"empty", ""},
                          {"short", "abcdefghijklmnopq\n"},
                          {"key after a blank line", "\nabcdefghijklmnopqr\n"},
                          {"blank inside", "abcdefghi jklmnopqr\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        if (c.content) std::ofstream(file, std::ios::binary) << c.content;
        auto result = RunProgram(
            {ServerProcess::Binary().string(), "--pipe-key-file", file.string(), "--version"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("Usage: vntserver"), std::string::npos) << result.err;
    }
    const auto both = folder / "good";
    std::ofstream(both, std::ios::binary) << "abcdefghijklmnopqr\r\n";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--pipe-key-file", both.string(), "--version"},
             {"--pipe-key-file", both.string(), "--pipe-key", "abcdefghijklmnopqr", "--version"}}) {
        std::vector<std::string> command = {ServerProcess::Binary().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = RunProgram(command);
        EXPECT_EQ(result.exitCode, arguments.size() == 3 ? 0 : 2) << result.err;
    }
    const auto help = RunProgram({ServerProcess::Binary().string(), "--help"});
    EXPECT_NE(help.out.find("--pipe-key-file FILE"), std::string::npos) << help.out;
}

// A unit folder and stand-ins for systemctl and systemd-sysusers that record their calls.
struct ServiceStubs {
    TempFolder folder;
    std::filesystem::path units = folder / "units";
    std::filesystem::path calls = folder / "calls.txt";

    ServiceStubs() {
        std::filesystem::create_directories(units);
        for (const char* name : {"systemctl", "systemd-sysusers"}) {
            const auto stub = folder / name;
            std::ofstream(stub) << "#!/bin/sh\necho " << name << " \"$@\" >> '" << calls.string()
                                << "'\n";
            std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
        }
    }
    std::vector<std::string> Environment(const std::string& sysusers = "",
                                         const std::string& systemctl = "") const {
        return {
            "VANTOR_SYSTEMD_DIR=" + units.string(),
            "VANTOR_SYSTEMCTL=" + (systemctl.empty() ? (folder / "systemctl").string() : systemctl),
            "VANTOR_SYSUSERS=" +
                (sysusers.empty() ? (folder / "systemd-sysusers").string() : sysusers)};
    }
};

TEST(CommandLineTest, InstallWritesTheUnitAndUninstallRemovesIt) {
    ServiceStubs stubs;
    auto installed =
        RunProgram({ServerProcess::Binary().string(), "/Install"}, stubs.Environment());
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_NE(installed.out.find("installed"), std::string::npos);
    const std::string unit = ReadFile(stubs.units / "vantor-server.service");
    for (const char* line : {"Description=Vantor Server\n", "Type=notify\n", "Restart=on-failure\n",
                             "WantedBy=multi-user.target\n", "After=network-online.target\n",
                             "RestartPreventExitStatus=78\n", "User=vantor\n"}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    }
    EXPECT_NE(unit.find("ExecStart=" + ServerProcess::Binary().string() + " --no-firewall\n"),
              std::string::npos);

    auto removed = RunProgram({ServerProcess::Binary().string(), "-UNINSTALL", "-silent"},
                              stubs.Environment());
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "");
    EXPECT_FALSE(std::filesystem::exists(stubs.units / "vantor-server.service"));
    EXPECT_EQ(ReadFile(stubs.calls),
              "systemd-sysusers --inline u vantor - \"Vantor Server\" /var/lib/vantor\n"
              "systemctl daemon-reload\nsystemctl enable vantor-server.service\n"
              "systemctl disable vantor-server.service\nsystemctl daemon-reload\n");
}

TEST(CommandLineTest, InstallFailsClearlyAndWritesNoUnitWhenAStepFails) {
    struct Case {
        const char* name;
        const char* sysusers;   // empty: the recording stub
        const char* systemctl;  // empty: the recording stub
        const char* message;
        bool unitWritten;
    };
    const Case cases[] = {
        {"the user cannot be created", "/bin/false", "",
         "Create it yourself with: useradd --system --user-group", false},
        {"no systemd-sysusers", "/nonexistent/systemd-sysusers", "",
         "could not create the system user vantor", false},
        {"systemctl fails", "", "/bin/false", "daemon-reload failed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceStubs stubs;
        auto result = RunProgram({ServerProcess::Binary().string(), "-install"},
                                 stubs.Environment(c.sysusers, c.systemctl));
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::filesystem::exists(stubs.units / "vantor-server.service"), c.unitWritten);
    }
}

}  // namespace
}  // namespace vnt::test
