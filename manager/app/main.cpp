// SPDX-License-Identifier: GPL-3.0-or-later
// vntmanager: the desktop manager of a Vantor server.
#include "manager/app/ManagerProgram.h"

int main(int argc, char* argv[]) {
    return vnt::manager::RunManager(argc, argv);
}
