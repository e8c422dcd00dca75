// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The whole of standard output is compared, so any extra line printed with the version fails
    // here, and a new version number has to be changed in this string too.
    EXPECT_EQ(result.out, "vntserver 8.1.0\n");
}

TEST(CommandLineTest, UnknownOptionsAndBadKeysExitWithUsage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--frobnicate"}, {"--pipe-key", "short"}, {"--codepage", "klingon"}}) {
        // Labels a failure with the option alone, for example --pipe-key, because the three
        // argument lists share the same two checks.
        SCOPED_TRACE(arguments.front());
        std::vector<std::string> command = {ServerProcess::Binary().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = RunProgram(command);
        // Usage errors exit with 2 and print the usage text on standard error, not standard
        // output.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("Usage: vntserver"), std::string::npos) << result.err;
    }
}

// Every run ends in --version, so an accepted key file makes the program print its version and
// exit with 0 instead of starting to serve. A refused file has to win over --version and give 2,
// so the exit code alone tells the two apart.
TEST(CommandLineTest, PipeKeyFileNeedsOneGoodKeyLine) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    };
    // Each content misses a good key by one flaw. The short one has 17 letters where the accepted
    // key further down has 18, the key after a blank line is good but not on the first line, and
    // the last has 18 letters split by a blank.
    const Case cases[] = {{"missing", nullptr},
                          {"empty", ""},
                          {"short", "abcdefghijklmnopq\n"},
                          {"key after a blank line", "\nabcdefghijklmnopqr\n"},
                          {"blank inside", "abcdefghi jklmnopqr\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        // Only a null content leaves the file out; an empty one still creates a file of zero
        // bytes. The stream is a temporary, closed at the end of the statement, so the content is
        // on disk before the server runs.
        if (c.content) std::ofstream(file, std::ios::binary) << c.content;
        auto result = RunProgram(
            {ServerProcess::Binary().string(), "--pipe-key-file", file.string(), "--version"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("Usage: vntserver"), std::string::npos) << result.err;
    }
    const auto both = folder / "good";
    // The line ends in CR LF, so the run expected to succeed also shows that the carriage return
    // is not counted as part of the key.
    std::ofstream(both, std::ios::binary) << "abcdefghijklmnopqr\r\n";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--pipe-key-file", both.string(), "--version"},
             {"--pipe-key-file", both.string(), "--pipe-key", "abcdefghijklmnopqr", "--version"}}) {
        std::vector<std::string> command = {ServerProcess::Binary().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = RunProgram(command);
        // Three arguments are the key file alone, which is accepted. Five add --pipe-key, which is
        // refused even though both options give the same key.
        EXPECT_EQ(result.exitCode, arguments.size() == 3 ? 0 : 2) << result.err;
    }
    const auto help = RunProgram({ServerProcess::Binary().string(), "--help"});
    EXPECT_NE(help.out.find("--pipe-key-file FILE"), std::string::npos) << help.out;
}

// A unit folder, the packages' unit folder, and stand-ins for systemctl and systemd-sysusers
// that record their calls, and for dpkg-query, which owns no file unless told otherwise.
struct ServiceStubs {
    // Must stay the first member: the paths below are built from it in their initialisers, and
    // members are initialised in the order they are declared.
    TempFolder folder;
    std::filesystem::path units = folder / "units";
    std::filesystem::path packaged = folder / "lib-systemd-system";
    // Both recording stubs append here, so the file shows the order of calls across the two
    // programs. The constructor does not create it; it appears with the first recorded call.
    std::filesystem::path calls = folder / "calls.txt";

    explicit ServiceStubs(bool dpkgOwnsTheUnit = false) {
        std::filesystem::create_directories(units);
        std::filesystem::create_directories(packaged);
        for (const char* name : {"systemctl", "systemd-sysusers"}) {
            // For systemctl the body becomes: echo systemctl "$@" >> '<folder>/calls.txt'. Each
            // call therefore leaves one line, with the program's name first and its arguments
            // joined by blanks.
            Stub(name, std::string("echo ") + name + " \"$@\" >> '" + calls.string() + "'");
        }
        // The stub looks at no argument: it gives the same answer for whatever file is asked
        // about, 0 for owned and 1 for not owned.
        Stub("dpkg-query", dpkgOwnsTheUnit ? "exit 0" : "exit 1");
    }
    void Stub(const char* name, const std::string& body) const {
        const auto stub = folder / name;
        // The temporary stream closes the script at the end of this statement. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream(stub) << "#!/bin/sh\n" << body << "\n";
        // A new file has no execute permission, so without this the server could not start the
        // stub.
        std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    }
    // An empty argument selects the recording stub in the folder. A path such as /bin/false takes
    // its place, which makes that one step fail while the others go on being recorded.
    std::vector<std::string> Environment(const std::string& sysusers = "",
                                         const std::string& systemctl = "") const {
        return {
            "VANTOR_SYSTEMD_DIR=" + units.string(),
            "VANTOR_SYSTEMD_PACKAGE_DIRS=" + packaged.string(),
            "VANTOR_DPKG_QUERY=" + (folder / "dpkg-query").string(),
            "VANTOR_SYSTEMCTL=" + (systemctl.empty() ? (folder / "systemctl").string() : systemctl),
            "VANTOR_SYSUSERS=" +
                (sysusers.empty() ? (folder / "systemd-sysusers").string() : sysusers)};
    }
    std::filesystem::path Unit() const { return units / "vantor-server.service"; }
};

// Always uses the recording stubs. A test that needs a failing step calls RunProgram with its own
// Environment instead.
ProgramResult RunServer(const std::vector<std::string>& arguments, const ServiceStubs& stubs) {
    std::vector<std::string> command = {ServerProcess::Binary().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, stubs.Environment());
}

// Looks at the path itself and does not follow a link, so a unit that is still a link to /dev/null
// cannot pass with the permissions of the device.
std::filesystem::perms PermissionsOf(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).permissions();
}

// The options are spelled /Install and -UNINSTALL on purpose: a slash or a dash, in any mix of
// case seen here, has to be understood.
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
    // The line break right after --no-firewall makes sure that nothing follows it on the ExecStart
    // line, and the path must be that of the very program that was run.
    EXPECT_NE(unit.find("ExecStart=" + ServerProcess::Binary().string() + " --no-firewall\n"),
              std::string::npos);

    auto removed = RunProgram({ServerProcess::Binary().string(), "-UNINSTALL", "-silent"},
                              stubs.Environment());
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "");
    EXPECT_FALSE(std::filesystem::exists(stubs.units / "vantor-server.service"));
    // The order matters: the user is created before systemd hears of the unit, the reload comes
    // before enable so that systemd knows the new file, and disable comes before the reload that
    // follows the removal. The quotes around Vantor Server show up because they are part of the
    // argument; the shell would have removed its own.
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
    // The user is created before the unit is written, so both sysusers failures leave no unit:
    // /bin/false runs and fails, the nonexistent path cannot be run at all. daemon-reload comes
    // after the writing, so its failure leaves the unit in place.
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

TEST(CommandLineTest, InstallWritesA0644UnitOverAMaskOrAnOpenUnit) {
    // Taken before any install, because a write or chmod that followed the link would change the
    // device for the whole machine when the test runs as root.
    const auto devNullMode = PermissionsOf("/dev/null");
    for (const bool masked : {true, false}) {
        SCOPED_TRACE(masked ? "masked: a link to /dev/null" : "a unit every user may write");
        ServiceStubs stubs;
        if (masked) {
            std::filesystem::create_symlink("/dev/null", stubs.Unit());
        } else {
            std::ofstream(stubs.Unit()) << "[Service]\nExecStart=/bin/sh -c 'anything'\n";
            // Set explicitly, since the umask would normally have taken write permission from
            // group and others when the file was created.
            std::filesystem::permissions(stubs.Unit(), std::filesystem::perms(0666));
        }
        auto installed = RunServer({"-install", "-silent"}, stubs);
        EXPECT_EQ(installed.exitCode, 0) << installed.err;
        // symlink_status does not follow links, so this fails if the link was kept, and the 0644
        // below then belongs to a file of its own.
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(stubs.Unit())));
        EXPECT_EQ(PermissionsOf(stubs.Unit()), std::filesystem::perms(0644));
        EXPECT_NE(ReadFile(stubs.Unit()).find("User=vantor\n"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
        EXPECT_EQ(PermissionsOf("/dev/null"), devNullMode);
    }
}

TEST(CommandLineTest, UninstallLeavesAMaskedUnitAlone) {
    ServiceStubs stubs;
    std::filesystem::create_symlink("/dev/null", stubs.Unit());
    auto result = RunServer({"-uninstall"}, stubs);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("left as it is"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(stubs.Unit()));
    // The refusal has to come before the first systemctl call: not even a disable may be recorded.
    EXPECT_EQ(ReadFile(stubs.calls), "");
}

TEST(CommandLineTest, InstallAndUninstallLeaveAPackagedUnitAlone) {
    const std::string ownUnit = "[Service]\nExecStart=/usr/sbin/vntserver\n";
    // The two ways to recognise a package's unit are tried apart: with false dpkg-query denies
    // owning anything and only the folder gives it away, with true the unit lies in the ordinary
    // unit folder and only dpkg-query does.
    for (const bool dpkgOwnsIt : {false, true}) {
        SCOPED_TRACE(dpkgOwnsIt ? "dpkg owns the unit in the unit folder"
                                : "the unit lies in the packages' unit folder");
        for (const char* action : {"-install", "-uninstall"}) {
            SCOPED_TRACE(action);
            // Made anew for each action, so that calls or files left by -install cannot affect the
            // checks after -uninstall.
            ServiceStubs stubs(dpkgOwnsIt);
            const auto packagedUnit =
                dpkgOwnsIt ? stubs.Unit() : stubs.packaged / "vantor-server.service";
            std::ofstream(packagedUnit) << ownUnit;
            auto result = RunServer({action}, stubs);
            EXPECT_NE(result.exitCode, 0);
            EXPECT_NE(result.err.find("installed by a package (" + packagedUnit.string()),
                      std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find("systemctl "), std::string::npos) << result.err;
            EXPECT_EQ(ReadFile(packagedUnit), ownUnit);
            // In the packages' folder case this catches an install that puts a second unit in the
            // unit folder; in the dpkg case it catches an uninstall that removes the package's
            // own.
            EXPECT_EQ(std::filesystem::exists(stubs.Unit()), dpkgOwnsIt);
            EXPECT_EQ(ReadFile(stubs.calls), "");
        }
    }
}

}  // namespace
}  // namespace vnt::test
