// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the manager checks for updates and with what: a check the user asks for, and the
// automatic one after start-up, due when the last check lies 6 days plus a random 0..2 back.
// Builds the options of the check; the caller starts it. Main thread.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "manager/core/UpdateCheck.h"

struct UpdateInputs {
    int updateMode = 1;          // the update level chosen on the Online Updates page
    QString workstationVersion;  // the lowest version among the clients; empty when none
    QString serverVersion;       // as the server last reported it; empty before that
    QString managerVersion;      // the manager's own
    QString languageId;          // the user-interface language as two hexadecimal digits
    ProxySettings proxy;
    ProxyAddress systemProxy;
};

class UpdateSchedule {
  public:
    using Today = std::function<QDate()>;
    static constexpr int MinimumDays = 6;

    UpdateSchedule(QDate lastUpdate, int updateInc, Today today = &QDate::currentDate);

    // A random 0, 1 or 2, drawn once per run.
    static int DrawUpdateInc();

    // Marks today as the last check; the check to start, or nullopt when the level says never
    // and the check is automatic.
    std::optional<UpdateCheckOptions> StartUpdateCheck(bool silent, const UpdateInputs& inputs);
    // The automatic check when it is due and the manager is connected.
    std::optional<UpdateCheckOptions> AutoUpdateCheck(bool connected, const UpdateInputs& inputs);

    QDate LastUpdate() const { return lastUpdate_; }

  private:
    QDate lastUpdate_;
    int updateInc_;
    Today today_;
};

// The lowest of the versions by their version numbers, empty ones left out; empty for none.
QString LowestVersionText(const QStringList& versions);

// The update script's address with the query "version=...&langid=...&priority=N".
QUrl UpdateRequest(const QString& workstationVersion, const QString& languageId, int priority);
