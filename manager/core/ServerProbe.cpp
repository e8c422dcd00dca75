// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ServerProbe.h"

namespace vnt::manager {

// Opens a transport and feeds what it receives to a codec until the server admits us, a failure
// comes or the timer fires. All three outcomes meet in Finish, which stops the probe and then
// emits the result once. A probe serves for one run, since over_ is not reset.
ServerProbe::ServerProbe(AdminTransport* transport, std::chrono::milliseconds timeout,
                         QObject* parent)
    : QObject(parent),
      transport_(transport),
      codec_(std::make_unique<AdminCodec>(transport->Form())) {
    transport_->setParent(this);
    timer_.setSingleShot(true);
    timer_.setInterval(timeout);
    connect(&timer_, &QTimer::timeout, this, [this] { Finish(false); });
    connect(transport_, &AdminTransport::Received, this, &ServerProbe::Received);
    connect(transport_, &AdminTransport::Failed, this,
            [this](AdminFailure failure) { Refused(failure); });
}

ServerProbe::~ServerProbe() {
    Stop();
}

void ServerProbe::Start() {
    timer_.start();
    transport_->Open();
}

void ServerProbe::Stop() {
    // Set first and the signals cut before Close, so closing cannot lead to another result.
    over_ = true;
    timer_.stop();
    if (!transport_) return;
    transport_->disconnect(this);
    transport_->Close();
}

void ServerProbe::Received(const QByteArray& bytes) {
    try {
        // Not admitted yet means waiting for more bytes or the time-out.
        if (codec_->Feed(std::string_view(bytes.constData(), bytes.size())).admitted) Finish(true);
    } catch (const AdminError& error) {
        Refused(error.Failure());  // busy, or not our server
    }
}

void ServerProbe::Refused(AdminFailure failure) {
    // Stored before Finish, so a listener to Finished can read it; other failures leave no
    // refusal.
    if (failure == AdminFailure::Busy || failure == AdminFailure::NotAllowed ||
        failure == AdminFailure::NotTrusted)
        refusal_ = failure;
    Finish(false);
}

void ServerProbe::Finish(bool found) {
    if (over_) return;
    Stop();
    emit Finished(found);
}

}  // namespace vnt::manager
