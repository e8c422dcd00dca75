// SPDX-License-Identifier: GPL-3.0-or-later
// vntsavefloor: what a durable replacement of a file of the given size costs in a folder, the
// floor a server's save in the same folder is measured against. Prints one JSON line.
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "bench/vntload/SaveFloor.h"

int main(int argc, char** argv) {
    using vntload::SaveFloorOptions;
    SaveFloorOptions options;
    try {
        options = SaveFloorOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "vntsavefloor: " << error.what() << "\n" << SaveFloorOptions::Usage();
        return 2;
    }
    try {
        std::cout << vntload::MeasureSaveFloor(options) << std::endl;
    } catch (const std::system_error& error) {
        std::cerr << "vntsavefloor: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
