// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/PipeKeyFile.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vnt {
namespace {

// A key is one short line; reading stops long before a file in the wrong place could hurt.
constexpr std::streamsize kLineLimit = 1024;

std::string FirstLine(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kLineLimit, '\0');
    in.read(text.data(), kLineLimit);
    if (!in.is_open() || in.bad()) {
        throw std::invalid_argument("cannot read the pipe key file \"" + file + "\"");
    }
    text.resize(static_cast<size_t>(in.gcount()));
    text.resize(std::min(text.size(), text.find('\n')));
    if (text.ends_with('\r')) text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> CommandLinePipeKey(const ServiceCommandLine& line) {
    if (line.pipeKey && line.pipeKeyFile) {
        throw std::invalid_argument("--pipe-key and --pipe-key-file exclude each other");
    }
    if (line.pipeKeyFile) return FirstLine(*line.pipeKeyFile);
    return line.pipeKey;
}

}  // namespace vnt
