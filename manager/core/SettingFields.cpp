// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/SettingFields.h"

#include <array>

namespace vnt::manager {
namespace {

// Ties each setting id that the manager can send to three functions over ManagerState: one renders
// the edited value as text, one renders the reported value the same way, and one copies the edited
// value over the reported one. Comparing the two texts is how the change detection decides whether
// a row differs, and the copy is what settles that difference after sending. The table is constant
// and keeps no state of its own; FieldOf finds a row in it by id.
QString Number(int value) {
    return QString::number(value);
}

// The text also becomes the value in the message that SendChangedSettings builds, so changing it
// alters what the server receives, not just the comparison.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

using S = ManagerState;
using Id = SettingId;

const std::array kFields = {
    SettingField{Id::Password, [](const S& s) { return s.curPass; },
                 [](const S& s) { return s.oldSettings.Password; },
                 [](S& s) { s.oldSettings.Password = s.curPass; }},
    SettingField{Id::PassMode, [](const S& s) { return Number(s.curPassMode); },
                 [](const S& s) { return Number(s.oldSettings.askPassowrd); },
                 [](S& s) { s.oldSettings.askPassowrd = s.curPassMode; }},
    SettingField{Id::FileMode, [](const S& s) { return Number(s.edited.fileMode); },
                 [](const S& s) { return Number(s.oldSettings.phMode); },
                 [](S& s) { s.oldSettings.phMode = s.edited.fileMode; }},
    SettingField{Id::File, [](const S& s) { return s.edited.location; },
                 [](const S& s) { return s.oldSettings.phLocation; },
                 [](S& s) { s.oldSettings.phLocation = s.edited.location; }},
    SettingField{Id::FileUpdate, [](const S& s) { return Flag(s.edited.fileUpdateStart); },
                 [](const S& s) { return Flag(s.oldSettings.FileUpdateStart); },
                 [](S& s) { s.oldSettings.FileUpdateStart = s.edited.fileUpdateStart; }},
    SettingField{Id::DoStats, [](const S& s) { return Flag(s.doStats); },
                 [](const S& s) { return Flag(s.oldSettings.doStats); },
                 [](S& s) { s.oldSettings.doStats = s.doStats; }},
    SettingField{Id::Port, [](const S& s) { return Number(s.edited.tcpPort); },
                 [](const S& s) { return Number(s.oldSettings.tcpPort); },
                 [](S& s) { s.oldSettings.tcpPort = s.edited.tcpPort; }},
    SettingField{Id::UdpPort, [](const S& s) { return Number(s.edited.udpPort); },
                 [](const S& s) { return Number(s.oldSettings.udpPort); },
                 [](S& s) { s.oldSettings.udpPort = s.edited.udpPort; }},
    SettingField{Id::BackupCount, [](const S& s) { return Number(s.edited.backupCount); },
                 [](const S& s) { return Number(s.oldSettings.BackupCount); },
                 [](S& s) { s.oldSettings.BackupCount = s.edited.backupCount; }},
};

}  // namespace

// The result points into the constant table, so the caller does not own it. If an id were entered
// twice, the first entry would win.
const SettingField* FieldOf(SettingId id) {
    for (const SettingField& field : kFields)
        if (field.id == id) return &field;
    return nullptr;
}

}  // namespace vnt::manager
