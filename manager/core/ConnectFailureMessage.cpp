// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ConnectFailureMessage.h"

#include "manager/core/TextIds.h"

namespace vnt::manager {
namespace {

// What a tool wrote about a failure, on a line of its own in parentheses; nothing when empty.
QString DetailLine(const QString& detail) {
    return detail.isEmpty() ? QString() : "\n(" + detail + ')';
}

// The advice for the way over SSH, in the user's language. Nothing for a server that is not
// running or busy there: those are told as on this computer.
std::optional<ConnectFailureMessage> DescribeBridgeEnd(const BridgeFailure& bridge,
                                                       const QString& description,
                                                       const LocalAccount& account) {
    const QString host = QString::fromStdString(bridge.host);
    // The form ssh takes on its command line: user "ann" and host "box" give "ann@box", without a
    // user just "box".
    const QString destination =
        bridge.user.empty() ? host : QString::fromStdString(bridge.user) + '@' + host;
    // ssh logs in as the local user when the destination names none.
    const QString user = bridge.user.empty() ? account.user : QString::fromStdString(bridge.user);
    const QString detail = DetailLine(QString::fromStdString(bridge.detail));
    // Appends the detail as the last argument of every text, even when it is empty, so the number
    // of arguments per text is fixed: Unreachable always has two, the host and the detail.
    auto message = [&](int heading, int text, QStringList arguments) {
        return ConnectFailureMessage{heading, text, arguments << detail, description};
    };
    switch (bridge.kind) {
        case BridgeFailureKind::HostKeyUnknown:
            // Arguments go by position, so their order and number belong to the text. A name is
            // listed again where the text takes it more than once, as the host is for a changed
            // key.
            return message(TextId::NotAllowedHeading, TextId::SshHostKeyUnknown,
                           {host, destination});
        case BridgeFailureKind::HostKeyChanged:
            return message(TextId::NotAllowedHeading, TextId::SshHostKeyChanged,
                           {host, host, destination});
        case BridgeFailureKind::LoginRefused:
            return message(TextId::NotAllowedHeading, TextId::SshLoginRefused, {host, destination});
        case BridgeFailureKind::ProgramMissing:
            return message(TextId::WizardServerNotFound, TextId::SshProgramMissing, {host, host});
        case BridgeFailureKind::NotInAdminGroup:
            return message(TextId::NotAllowedHeading, TextId::SshNotInAdminGroup,
                           {user, host, user, user});
        case BridgeFailureKind::Unreachable:
            return message(TextId::WizardServerNotFound, TextId::SshUnreachable, {host});
        case BridgeFailureKind::Other:
            return message(TextId::WizardServerNotFound, TextId::SshEndedBeforeAnswer, {host});
        // No text of their own: the empty result sends DescribeConnectFailure on to its switch
        // over the general failure.
        case BridgeFailureKind::NoServer:
        case BridgeFailureKind::Busy:
            break;
    }
    return std::nullopt;
}

}  // namespace

ConnectFailureMessage DescribeConnectFailure(AdminFailure failure, const QString& description,
                                             bool local, const LocalAccount& account,
                                             const std::optional<BridgeFailure>& bridge) {
    // The reason the bridge gave is more exact than the general failure, so it is tried first.
    // Without a bridge, or when it yields nothing, the failure alone decides.
    if (bridge)
        if (std::optional<ConnectFailureMessage> told =
                DescribeBridgeEnd(*bridge, description, account))
            return *told;
    switch (failure) {
        case AdminFailure::NoServer:
            return {TextId::WizardServerNotFound, TextId::NoServerFound, {}, description};
        case AdminFailure::Busy:
            return {TextId::ManagerBusyHeading, TextId::ManagerBusy, {}, description};
        case AdminFailure::NotAllowed:
            // The account and its group describe this computer, so the advice built from them fits
            // only a local server. For any other location the description is shown instead.
            if (local)
                return {TextId::NotAllowedHeading,
                        TextId::NotInAdminGroup,
                        {account.user, account.group, account.group, account.user},
                        description};
            break;
        case AdminFailure::NotTrusted:
            return {TextId::NotTrustedHeading,
                    TextId::SocketNotTrusted,
                    {DetailLine(description)},
                    description};
        case AdminFailure::TimedOut:
            return {TextId::WizardServerNotFound, TextId::NoHandshake, {}, description};
        default:
            break;
    }
    // Reached by failures without a text of their own and by a refusal from a server elsewhere.
    // Text 0 makes the description the message.
    return {TextId::WizardServerNotFound, 0, {}, description};
}

}  // namespace vnt::manager
