// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/HealthCheck.h"

#include <algorithm>

#include "common/IsoTime.h"
#include "wire/AdminWords.h"
#include "wire/DecimalText.h"

namespace vnt {
namespace {

// Judges a server's state against the limits and words the result as one line with a state.
// ParseHealthArguments makes the limits, and JudgeHealth gathers problems in Findings and hands
// the worst state, the summary and the performance data to Line. UnreachableHealth uses the same
// Line without performance data when there is no state to judge. The current time comes in as an
// argument, so the lock's age is measured against the caller's clock reading.
const char* StateWord(HealthState state) {
    switch (state) {
        case HealthState::Ok:
            return "OK";
        case HealthState::Warning:
            return "WARNING";
        case HealthState::Critical:
            return "CRITICAL";
        case HealthState::Unknown:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

struct Findings {
    HealthState state = HealthState::Ok;
    std::vector<std::string> problems;

    void Add(HealthState severity, std::string what) {
        // Relies on the order of the enumerators: a Warning added after a Critical leaves
        // Critical. Unknown ranks highest, so adding it here would cover a Critical.
        state = std::max(state, severity);
        problems.push_back(std::move(what));
    }
};

std::string Line(HealthState state, const std::string& summary, const std::string& performance) {
    std::string line = std::string("VANTOR ") + StateWord(state) + " - " + summary;
    if (!performance.empty()) line += " | " + performance;
    return line;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// How long the edit lock has been held; nothing when free or when the server does not say.
std::optional<std::chrono::seconds> LockAge(const ServerState& state,
                                            std::chrono::system_clock::time_point now) {
    const std::optional<std::chrono::system_clock::time_point> since =
        ParseIsoUtcTime(state.Value(admin::kGetEditSince));
    if (!since) return std::nullopt;
    // A start time ahead of this clock would give a negative age, so it is raised to 0. Part
    // seconds are cut off: 3599.9 s counts as 3599 and does not yet reach a limit of 3600.
    return std::max(std::chrono::seconds(0),
                    std::chrono::floor<std::chrono::seconds>(now - *since));
}

std::string Performance(const ServerState& state, const std::optional<std::chrono::seconds>& age,
                        const HealthLimits& limits) {
    size_t connected = 0, blocked = 0;
    for (const ClientRecord& client : state.clients) {
        connected += client.Connected;
        blocked += client.Blocked;
    }
    // Each entry reads label=value;warning;critical;minimum, so ";;;0" means no limits and a
    // minimum of 0. Blocked clients are taken out of the first count: five records with two
    // blocked give clients=3.
    std::string text = "clients=" + std::to_string(state.clients.size() - blocked) + ";;;0" +
                       " connected=" + std::to_string(connected) + ";;;0" +
                       " blocked=" + std::to_string(blocked) + ";;;0";
    // Without an age the entry stays, with 0, so the monitoring system gets the same labels on
    // each run. An age of 120 with the default limits gives lock_age=120s;3600;;0, the critical
    // field being empty.
    text += " lock_age=" + std::to_string(age ? age->count() : 0) + "s;" +
            std::to_string(limits.lockWarning.count()) + ";" +
            (limits.lockCritical ? std::to_string(limits.lockCritical->count()) : "") + ";0";
    return text;
}

std::chrono::seconds Seconds(const std::string& option, const std::string& value) {
    const std::optional<int32_t> seconds = ParseDecimal(value);
    // Zero is refused too: as a limit it would be reached by a lock in the moment it is taken.
    if (!seconds || *seconds <= 0)
        throw AdminError(AdminFailure::Usage, option + " needs a positive number of seconds");
    return std::chrono::seconds(*seconds);
}

}  // namespace

HealthLimits ParseHealthArguments(const std::vector<std::string>& arguments) {
    HealthLimits limits;
    // Options come in pairs of name and value. The test for a missing value comes before
    // arguments[at + 1] is read, and a repeated option overrides the earlier one.
    for (size_t at = 0; at < arguments.size(); at += 2) {
        const std::string& option = arguments[at];
        if (at + 1 >= arguments.size() ||
            (option != "--lock-warning" && option != "--lock-critical"))
            throw AdminError(AdminFailure::Usage,
                             "usage: vntadmin check [--lock-warning S] [--lock-critical S]");
        if (option == "--lock-warning")
            limits.lockWarning = Seconds(option, arguments[at + 1]);
        else
            limits.lockCritical = Seconds(option, arguments[at + 1]);
    }
    return limits;
}

HealthReport JudgeHealth(const ServerState& state, std::chrono::system_clock::time_point now,
                         const HealthLimits& limits) {
    Findings findings;
    const std::string port = state.Value(admin::kGetPort);
    // The two TCP problems exclude each other: a port that could not be bound is the more exact
    // cause, so it is tested first and reported alone.
    if (state.Value(admin::kGetTcpOk) == "0")
        findings.Add(HealthState::Critical, "TCP port " + port + " not listening (cannot bind)");
    else if (state.running != admin::kStart)
        findings.Add(HealthState::Critical, "TCP server not running");
    const std::string status = state.Value(admin::kGetFileStatus);
    if (state.Value(admin::kGetFileMode) == "0" && status.starts_with("1"))
        findings.Add(HealthState::Critical,
                     "phrase file read-only or unreadable: " + state.Value(admin::kGetFile));
    const std::optional<std::chrono::seconds> age = LockAge(state, now);
    // The holder is what follows the first semicolon: "0;PC7" gives PC7. Without a holder the lock
    // counts as free, even if the server told a start time.
    const std::string holder =
        status.find(';') == std::string::npos ? "" : status.substr(status.find(';') + 1);
    if (age && !holder.empty()) {
        const std::string held =
            "edit lock held by " + holder + " for " + std::to_string(age->count()) + " s";
        // The critical limit is tested first, so one lock gives one problem. Reaching a limit is
        // enough: with limits 3600 and 7200, an age of 3599 gives nothing, 3600 a warning and 7200
        // a critical.
        if (limits.lockCritical && *age >= *limits.lockCritical)
            findings.Add(HealthState::Critical, held);
        else if (*age >= limits.lockWarning)
            findings.Add(HealthState::Warning, held);
    }
    const std::string summary =
        findings.problems.empty()
            ? "server " + state.Value(admin::kGetVersion) + " running on port " + port
            : Join(findings.problems);
    // The age is dropped when nobody holds the lock, so the performance data agrees with the
    // judgement above.
    return {findings.state, Line(findings.state, summary,
                                 Performance(state, holder.empty() ? std::nullopt : age, limits))};
}

HealthReport UnreachableHealth(const AdminError& error) {
    // A server that does not run is itself the finding; the other failures say nothing about its
    // health.
    const HealthState state =
        error.Failure() == AdminFailure::NoServer ? HealthState::Critical : HealthState::Unknown;
    return {state, Line(state, error.what(), "")};
}

}  // namespace vnt
