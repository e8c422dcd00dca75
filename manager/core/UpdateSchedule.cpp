// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UpdateSchedule.h"

#include <QRandomGenerator>
#include <QUrlQuery>
#include <chrono>

#include "common/CalendarDays.h"
#include "common/VersionNumber.h"
#include "manager/core/WebAddresses.h"

namespace {

// Decides when an update check is due and assembles the options it runs with. AutoUpdateCheck
// tests connection, level and elapsed days, then hands over to StartUpdateCheck, which also serves
// the user's own request and records the date. Version texts become integers here, so that offers
// can later be compared with them.
std::chrono::year_month_day Ymd(QDate date) {
    return std::chrono::year_month_day{std::chrono::year(date.year()),
                                       std::chrono::month(static_cast<unsigned>(date.month())),
                                       std::chrono::day(static_cast<unsigned>(date.day()))};
}

int32_t VersionNumber(const QString& text) {
    return vnt::VersionToInt(3, text.toStdString());
}

}  // namespace

UpdateSchedule::UpdateSchedule(QDate lastUpdate, int updateInc, Today today)
    : lastUpdate_(lastUpdate), updateInc_(updateInc), today_(std::move(today)) {}

int UpdateSchedule::DrawUpdateInc() {
    return QRandomGenerator::global()->bounded(3);
}

std::optional<UpdateCheckOptions> UpdateSchedule::StartUpdateCheck(bool silent,
                                                                   const UpdateInputs& inputs) {
    // Set before the level is tested, so a silent call at level 0 moves the date as well. The date
    // marks the start of a check, whatever its outcome.
    lastUpdate_ = today_();
    if (inputs.updateMode == 0 && silent) return std::nullopt;
    UpdateCheckOptions options;
    options.request =
        UpdateRequest(inputs.workstationVersion, inputs.languageId, inputs.updateMode);
    options.silent = silent;
    // Only a check the user asked for gets here with level 0. The request still carries priority
    // 0, and UpdateCheck::Start raises the level of such a check anyway.
    options.highestLevel = inputs.updateMode == 0 ? 1 : inputs.updateMode;
    options.installed = {VersionNumber(inputs.workstationVersion),
                         VersionNumber(inputs.serverVersion), VersionNumber(inputs.managerVersion)};
    options.proxy = inputs.proxy;
    options.systemProxy = inputs.systemProxy;
    return options;
}

std::optional<UpdateCheckOptions> UpdateSchedule::AutoUpdateCheck(bool connected,
                                                                  const UpdateInputs& inputs) {
    if (!connected || inputs.updateMode == 0) return std::nullopt;
    const bool valid = lastUpdate_.isValid();
    // Without a valid last date the check is due at once. With an increment of 2 the limit is 8
    // days: 7 days back still waits, 8 days back is due.
    if (valid && vnt::DaysBetween(Ymd(lastUpdate_), Ymd(today_())) < MinimumDays + updateInc_) {
        return std::nullopt;
    }
    return StartUpdateCheck(true, inputs);
}

QString LowestVersionText(const QStringList& versions) {
    QString lowest;
    for (const QString& version : versions) {
        // A client the server knows only from earlier runs has told no version: it says
        // nothing about what the office runs.
        if (version.trimmed().isEmpty()) continue;
        // Compared as numbers, because as text "10" would sort before "9"; among equal versions
        // the earliest in the list stays.
        if (lowest.isEmpty() || VersionNumber(version) < VersionNumber(lowest)) lowest = version;
    }
    return lowest;
}

QUrl UpdateRequest(const QString& workstationVersion, const QString& languageId, int priority) {
    QUrl url(WebAddresses::UpdateScript());
    QUrlQuery query;
    query.addQueryItem("version", workstationVersion);
    query.addQueryItem("langid", languageId);
    query.addQueryItem("priority", QString::number(priority));
    url.setQuery(query);
    return url;
}
