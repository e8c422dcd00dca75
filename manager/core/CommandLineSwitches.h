// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's command line: the switches "-debug" (debug trace and its page), "-block" (Block
// and Unblock buttons) and "-local" (the phrase file mode choice), in any letter case; the
// connection options "--pipe PATH" and "--pipe-key KEY"; "--help" and "--version". Other arguments
// without
// "--" are ignored, as the window always did; an unknown "--option" is an error.
#include <QString>
#include <QStringList>
#include <filesystem>

namespace vnt::manager {

struct CommandLineSwitches {
    bool debug = false;
    bool block = false;
    bool local = false;
    bool help = false;
    bool version = false;  // "--version"
    QString error;         // not empty: the command line cannot be used
    std::filesystem::path pipePath;
};

// arguments: without the program name. Unless help is asked for or the line is in error, the
// connection options are applied (the pipe key becomes the process's) and the admin socket's
// path is returned in pipePath.
CommandLineSwitches ParseCommandLine(const QStringList& arguments);

// The text "--help" prints: the switches, the options and the environment variables.
QString UsageText();

}  // namespace vnt::manager
