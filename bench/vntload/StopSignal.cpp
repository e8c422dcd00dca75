// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/StopSignal.h"

#include <csignal>

namespace vntload {
namespace {

volatile std::sig_atomic_t raised = 0;

void Note(int) {
    raised = 1;
}

}  // namespace

void StopSignal::Install() {
    struct sigaction action {};
    action.sa_handler = Note;
    action.sa_flags = SA_RESETHAND;  // the second signal takes its default course
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignal::Raised() {
    return raised != 0;
}

}  // namespace vntload
