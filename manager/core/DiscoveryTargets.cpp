// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/DiscoveryTargets.h"

#include <QNetworkInterface>

namespace vnt::manager {
namespace {

// Works out the UDP endpoints that a server search sends to. DiscoveryTargets looks at the
// environment variable first: a value that is set goes through ParseDiscoveryTarget and gives one
// target or an empty list, and only an unset or empty one leads here, to a walk over the
// interfaces. Nothing is cached, so each call sees the environment and the interfaces as they are
// at that moment.
QList<DiscoveryTarget> BroadcastTargets(quint16 udpPort) {
    QList<DiscoveryTarget> targets;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const DiscoveryTarget target{entry.broadcast(), udpPort};
            // Two interfaces on one subnet share a broadcast address; contains keeps it from being
            // listed twice.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                !entry.broadcast().isNull() && !targets.contains(target))
                targets << target;
        }
    }
    return targets;
}

}  // namespace

std::optional<DiscoveryTarget> ParseDiscoveryTarget(const QString& text) {
    // The last colon separates, so "::1:1037" gives the address "::1", which then fails the IPv4
    // check.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(text.left(colon).trimmed()) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    bool number = false;
    const uint port = text.mid(colon + 1).trimmed().toUInt(&number);
    // Checked before the narrowing cast, which would turn 65537 into port 1.
    if (!number || port == 0 || port > 65535) return std::nullopt;
    return DiscoveryTarget{address, static_cast<quint16>(port)};
}

QList<DiscoveryTarget> DiscoveryTargets(quint16 udpPort) {
    const QString chosen = qEnvironmentVariable("VANTOR_DISCOVERY");
    if (chosen.isEmpty()) return BroadcastTargets(udpPort);
    // A target that cannot be read is no reason to broadcast onto a network nobody chose.
    if (std::optional<DiscoveryTarget> target = ParseDiscoveryTarget(chosen)) return {*target};
    return {};
}

}  // namespace vnt::manager
