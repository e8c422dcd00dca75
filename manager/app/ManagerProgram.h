// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop manager as a program: command line, one instance per user, language, connection,
// settings and window wired together, then the event loop. vntmanager is this alone; the
// screenshot program adds its tour through the start hook.
#include <QObject>
#include <functional>
#include <memory>

namespace vnt::manager {

class MainWindow;
class ManagerSession;

// Called once the window is shown; what it returns lives until the event loop ends.
using StartHook = std::function<std::unique_ptr<QObject>(MainWindow&, ManagerSession&)>;

// The exit code of the program.
int RunManager(int argc, char* argv[], const StartHook& onStart = {});

}  // namespace vnt::manager
