// SPDX-License-Identifier: GPL-3.0-or-later
// The settings table against the server: every row has its admin getter and setter in the
// server's real command table and, when it is stored, its config.ini key; every admin command
// is a row's or one of the commands that are no setting. Then every stored row is walked
// through load, get, set and save, with nothing but the table to tell the keys and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "common/IniFile.h"
#include "common/SecretBox.h"
#include "server/adminpipe/AdminCommand.h"
#include "server/service/VantorService.h"
#include "tests/server/adminpipe/ServiceHarness.h"
#include "tests/support/ServerProcess.h"
#include "wire/AdminWords.h"
#include "wire/ClientListDamageWords.h"
#include "wire/SettingTable.h"

namespace vnt {
namespace {

// The admin commands that read or change no setting of the table.
const std::set<std::string_view> kOtherCommands = {
    admin::kStart,        admin::kStop,          admin::kRestart,       admin::kClientCount,
    admin::kClientList,   admin::kGetLog,        admin::kGetCompatible, admin::kReloadSettings,
    admin::kGrantWrite,   admin::kRevokeWrite,   admin::kGrantConfig,   admin::kRevokeConfig,
    admin::kRemoveClient, admin::kBlock,         admin::kGetBackups,    admin::kRestoreBackup,
    admin::kReleaseLock,  admin::kReleaseLockOf, admin::kDamagedLists,  admin::kAcknowledgeDamage,
    admin::kGetEditSince, admin::kGetLogSince,
};

const AdminCommand* CommandFor(std::string_view keyword) {
    std::string message(keyword);
    if (message.ends_with(':')) message += "1";
    const AdminCommand* command = FindAdminCommand(AdminCommands(), message);
    return command && command->keyword == keyword ? command : nullptr;
}

TEST(SettingTableWalkTest, EveryRowHasItsHandlersAndItsKey) {
    for (const Setting& setting : Settings()) {
        SCOPED_TRACE(std::string(setting.key) + std::string(setting.name));
        EXPECT_EQ(ServiceSettings::StoresSetting(setting.id), IsStored(setting));
        if (!IsOffered(setting)) {
            EXPECT_TRUE(IsStored(setting)) << "a row nobody reads nor stores";
            EXPECT_TRUE(setting.setter.empty() && setting.name.empty());
            continue;
        }
        EXPECT_TRUE(CommandFor(setting.getter));
        EXPECT_EQ(setting.setter.empty(), setting.kind == SettingKind::ReadOnly);
        if (!setting.setter.empty()) {
            EXPECT_TRUE(CommandFor(setting.setter));
        }
        EXPECT_EQ(IsStored(setting), !setting.section.empty());
    }
}

TEST(SettingTableWalkTest, EveryCommandIsARowsOrNamedAsNoSetting) {
    std::set<std::string_view> ofRows;
    for (const Setting& setting : Settings())
        if (IsOffered(setting)) ofRows.insert({setting.getter, setting.setter});
    for (const AdminCommand& command : AdminCommands()) {
        SCOPED_TRACE(std::string(command.keyword));
        EXPECT_NE(ofRows.count(command.keyword) + kOtherCommands.count(command.keyword), 0u);
        EXPECT_FALSE(ofRows.count(command.keyword) && kOtherCommands.count(command.keyword));
    }
}

// Two values of the row, both other than its default, as the setter writes them.
std::pair<std::string, std::string> TwoValues(const Setting& setting, test::ServiceHarness& h) {
    switch (setting.kind) {
        case SettingKind::Flag:
            return {setting.fallback ? "0" : "1", setting.fallback ? "1" : "0"};
        case SettingKind::Mode:
            return {setting.fallback == 1 ? "2" : "1", setting.fallback == 2 ? "0" : "2"};
        case SettingKind::Text:
            if (setting.id == SettingId::File)
                return {(h.DocumentsDir() / "a.vtp").string(),
                        (h.DocumentsDir() / "b.vtp").string()};
            return {"first value", "second value"};
        case SettingKind::Number:
            if (setting.id == SettingId::UdpPort) return {"0", std::to_string(test::FreeUdpPort())};
            return {std::to_string(setting.fallback + 474), std::to_string(setting.fallback + 475)};
        case SettingKind::ReadOnly:
            break;
    }
    return {};
}

std::optional<std::string> Reply(const std::vector<std::string>& messages, const Setting& setting) {
    const std::string prefix = ReplyPrefix(setting);
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->starts_with(prefix)) return message->substr(prefix.size());
    return std::nullopt;
}

TEST(SettingTableWalkTest, EveryStoredRowLoadsGetsSetsAndSavesByTheTableAlone) {
    for (const Setting& setting : Settings()) {
        if (!IsStored(setting) || !IsOffered(setting)) continue;
        SCOPED_TRACE(std::string(setting.name));
        test::ServiceHarness harness;
        const auto [first, second] = TwoValues(setting, harness);
        const std::filesystem::path config = harness.DataDir() / "config.ini";
        IniFile ini = IniFile::Load(config);
        // A password, so that the password mode is in force.
        ini.WriteString("Network", "Password", "pw");
        ini.WriteString(setting.section, setting.key, first);
        ini.Save(config);

        harness.Start();
        EXPECT_EQ(Reply(harness.Run(std::string(setting.getter)), setting), first) << "load, get";

        harness.Run(SetMessage(setting, second));
        if (setting.change != SettingChange::Restarts)
            harness.Run(std::string(admin::kReloadSettings));
        EXPECT_EQ(Reply(harness.Run(std::string(setting.getter)), setting), second) << "set";

        const auto saved = IniFile::Load(config).ReadString(setting.section, setting.key);
        ASSERT_TRUE(saved) << "save";
        if (setting.secret) {
            EXPECT_TRUE(SecretBox::IsProtected(*saved));
        } else {
            EXPECT_EQ(*saved, second) << "save";
        }
    }
}

}  // namespace
}  // namespace vnt
