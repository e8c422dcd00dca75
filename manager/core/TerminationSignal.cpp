// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/TerminationSignal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace vnt::manager {
namespace {

// The socket pair: the handler writes into [0], the event loop reads [1].
int pipeEnds[2] = {-1, -1};

// Does nothing but write, since few functions may be called inside a signal handler. When the
// socket is full the byte is dropped, but the unread ones still wake the event loop.
void WriteWakeUp(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    // On failure no handler is installed, so both signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::Drain);
    struct sigaction action {};
    action.sa_handler = WriteWakeUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Comes last, so the handler cannot run before the socket pair exists.
    for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    // The handler must be gone before the sockets close, or it could write to a closed descriptor.
    for (int signal : {SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void TerminationSignal::Drain() {
    char bytes[16];
    // Ends because the socket is non-blocking; several signals read together give one received().
    while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
    }
    emit received();
}

}  // namespace vnt::manager
