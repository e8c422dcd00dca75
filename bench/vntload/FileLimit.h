// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vntload {

// Raises this process's open-file limit to its hard maximum (thousands of connections need one
// descriptor each) and returns the limit now in force, or -1 when it cannot be read.
long RaiseOpenFileLimit();

}  // namespace vntload
