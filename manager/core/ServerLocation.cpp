// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ServerLocation.h"

#include <QRegularExpression>
#include <optional>
#include <stdexcept>

#include "adminsocket/PipePath.h"
#include "common/PipeKey.h"
#include "manager/core/ManagerState.h"

namespace vnt::manager {
namespace {

// The value of an option, if given; its last use counts.
std::optional<QString> OptionValue(const QStringList& arguments, const QString& option) {
    std::optional<QString> value;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        if (arguments[at] != option) continue;
        // An option that stands last has no value to take.
        if (at + 1 >= arguments.size())
            throw std::invalid_argument(option.toStdString() + " needs a value");
        // Stepping past the value keeps it from being read as an option: in "--pipe --pipe x" the
        // value is the second "--pipe".
        value = arguments[++at];
    }
    return value;
}

}  // namespace

bool IsServerLocation(const QString& location) {
    // Neither user nor host may begin with "-" or ".", so "." is compared separately.
    static const QRegularExpression destination(
        QStringLiteral("^(?:[A-Za-z0-9_][A-Za-z0-9._-]*@)?[A-Za-z0-9_][A-Za-z0-9._-]*$"));
    return location == QLatin1String(".") || destination.match(location).hasMatch();
}

QString LocationAfterEditing(const QString& text) {
    const QString location = StripBackslashes(text);
    return IsServerLocation(location) ? location : QStringLiteral(".");
}

std::filesystem::path ApplyConnectionOptions(const QStringList& arguments) {
    // Both options are read before the key is chosen, so a missing value throws with the process's
    // key unchanged.
    const std::optional<QString> key = OptionValue(arguments, QStringLiteral("--pipe-key"));
    const std::optional<QString> pipe = OptionValue(arguments, QStringLiteral("--pipe"));
    const std::string keyText = key ? key->toStdString() : std::string();
    // Null stands for an option not given, which differs from one given with empty text. The
    // string must outlive the call that uses its pointer.
    ChoosePipeKey(key ? keyText.c_str() : nullptr);
    const std::string pipeText = pipe ? pipe->toStdString() : std::string();
    return ManagerPipePath(pipe ? pipeText.c_str() : nullptr);
}

}  // namespace vnt::manager
