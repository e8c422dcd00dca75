// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a server search sends its UDP discovery request ("where_are_you"): the broadcast
// address of every IPv4 interface that is up, at the servers' UDP port; or, when
// $VANTOR_DISCOVERY names one "address:port", only there (another network, or a test that must
// stay on loopback).
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

namespace vnt::manager {

struct DiscoveryTarget {
    QHostAddress address;
    quint16 port = 0;
    bool operator==(const DiscoveryTarget&) const = default;
};

constexpr quint16 kDefaultDiscoveryPort = 1037;

// "address:port" with an IPv4 address and a port 1..65535; nothing for anything else.
std::optional<DiscoveryTarget> ParseDiscoveryTarget(const QString& text);

// $VANTOR_DISCOVERY when it is set (nothing when it is not valid), else the broadcast addresses
// at udpPort.
QList<DiscoveryTarget> DiscoveryTargets(quint16 udpPort);

}  // namespace vnt::manager
