// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/JournalMirror.h"

namespace vnt {
namespace {

// Chooses which log messages are mirrored and in what form. Append first asks Mirrors, then writes
// either a stamped plain line or, on the journal's stream, lines that start with a syslog level in
// angle brackets and carry no stamp. Traffic gets the lowest level, "<7>", and only the scope All
// lets it through.
const char* PriorityOf(LogKind kind) {
    switch (kind) {
        case LogKind::Error:
            return "<3>";
        case LogKind::Warning:
            return "<4>";
        case LogKind::Event:
            return "<6>";
        case LogKind::Traffic:
            break;
    }
    return "<7>";
}

}  // namespace

const char* JournalMirror::Priority(LogKind kind) const {
    return journalStream ? PriorityOf(kind) : "";
}

bool JournalMirror::Mirrors(LogKind kind) const {
    switch (scope) {
        case Scope::None:
            return false;
        case Scope::Events:
            return kind != LogKind::Traffic;
        case Scope::All:
            break;
    }
    return true;
}

void JournalMirror::Append(LogKind kind, std::string_view stamp, std::string_view message,
                           std::string& out) const {
    if (!Mirrors(kind)) return;
    if (!journalStream) {
        // Off the journal a message of several lines keeps its breaks, with the stamp on the first
        // line only.
        out.append(stamp).append(": ").append(message).append("\n");
        return;
    }
    // The journal makes an entry of every line it reads: a message of several lines gives
    // each of them the priority.
    const std::string_view priority = Priority(kind);
    // The test comes last so that an empty message still makes one line. "a\nb" gives two lines,
    // and "a\n" just one, because nothing is left after the break.
    do {
        const size_t end = message.find('\n');
        out.append(priority).append(message.substr(0, end)).append("\n");
        message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
    } while (!message.empty());
}

std::optional<JournalMirror::Scope> JournalScopeNamed(std::string_view name) {
    if (name == "none") return JournalMirror::Scope::None;
    if (name == "events") return JournalMirror::Scope::Events;
    if (name == "all") return JournalMirror::Scope::All;
    // Names match exactly, so "All" or an empty name gives no scope and the caller has to deal
    // with it.
    return std::nullopt;
}

}  // namespace vnt
