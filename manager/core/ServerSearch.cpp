// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ServerSearch.h"

#include <QHostInfo>
#include <QNetworkDatagram>

namespace vnt::manager {
namespace {

const QByteArray kRequest = "where_are_you";
const QByteArray kReply = "i_am_on: ";
const QString kThisComputer = QStringLiteral(".");
constexpr std::chrono::milliseconds kReplyWait{2000};

}  // namespace

ServerSearch::ServerSearch(AdminConnection::TransportFactory transports, QObject* parent)
    : QObject(parent), transports_(std::move(transports)) {
    replyWait_.setSingleShot(true);
    replyWait_.setInterval(kReplyWait);
    connect(&replyWait_, &QTimer::timeout, this, [this] {
        ReadReplies();  // those that arrived but were not announced yet
        socket_.close();
        ProbeNext();
    });
    connect(&socket_, &QUdpSocket::readyRead, this, &ServerSearch::ReadReplies);
}

ServerSearch::~ServerSearch() {
    End();
}

void ServerSearch::Start() {
    End();
    answered_.clear();
    localRefusal_.reset();
    running_ = true;
    StartProbe(kThisComputer, &ServerSearch::LocalProbed);
}

void ServerSearch::Cancel() {
    End();
}

void ServerSearch::LocalProbed(bool found) {
    if (!found) return SendRequests();
    End();
    emit Found(kThisComputer);
}

void ServerSearch::SendRequests() {
    if (!socket_.bind(QHostAddress::AnyIPv4, 0)) return ProbeNext();
    // The servers answer to the port the request names: the one this socket listens on.
    const QByteArray request = kRequest + ':' + QByteArray::number(socket_.localPort());
    for (const DiscoveryTarget& target : DiscoveryTargets(udpPort_))
        socket_.writeDatagram(request, target.address, target.port);
    replyWait_.start();
}

void ServerSearch::ReadReplies() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        const QHostAddress sender(datagram.senderAddress().toIPv4Address());
        if (datagram.data().startsWith(kReply) && !answered_.contains(sender)) answered_ << sender;
    }
}

void ServerSearch::ProbeNext() {
    if (!running_) return;
    if (answered_.isEmpty()) {
        End();
        emit NothingFound();
        return;
    }
    const QString address = answered_.takeFirst().toString();
    lookupId_ = QHostInfo::lookupHost(address, this, [this, address](const QHostInfo& info) {
        lookupId_ = -1;
        const bool named = info.error() == QHostInfo::NoError && !info.hostName().isEmpty();
        NameKnown(named ? info.hostName() : address, address);
    });
}

void ServerSearch::NameKnown(const QString& name, const QString& address) {
    if (!running_) return;
    const QPointer<ServerSearch> alive(this);
    emit Probing(name, address);
    // The owner may have cancelled meanwhile, or deleted the search.
    if (alive && running_) StartProbe(name, &ServerSearch::RemoteProbed);
}

void ServerSearch::RemoteProbed(bool found) {
    if (!found) return ProbeNext();
    const QString server = probed_;
    End();
    emit Found(server);
}

void ServerSearch::StartProbe(const QString& server, void (ServerSearch::*done)(bool)) {
    DropProbe();
    probed_ = server;
    // Not a child: deleting the search from one of its signals must not delete the probe (and
    // its transport) in the middle of their own calls. DropProbe lets them go from the loop.
    probe_ = new ServerProbe(transports_(server), probeTimeout_);
    connect(probe_, &ServerProbe::Finished, this, [this, done](bool found) {
        if (probed_ == kThisComputer) localRefusal_ = probe_->Refusal();
        DropProbe();
        if (running_) (this->*done)(found);
    });
    probe_->Start();
}

void ServerSearch::DropProbe() {
    if (!probe_) return;
    probe_->Stop();
    probe_->deleteLater();
    probe_ = nullptr;
}

void ServerSearch::End() {
    running_ = false;
    replyWait_.stop();
    socket_.close();
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    DropProbe();
}

}  // namespace vnt::manager
