#pragma once
// The keyed text coding shared by every party of the system: Base64 text with 76-character
// lines and the scrambling of a text with a key. Results must be bit-identical across all
// peers, so the algorithms follow the protocol exactly, filler and trailer included.
// Texts are UTF-8; bytes go through CodePage::Active().
#include <stdexcept>
#include <string>
#include <string_view>

namespace vnt {

// Raised by UnscrambleText for data that is not a scrambled text.
class ScrambleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string Base64EncodeText(std::string_view text);
std::string Base64DecodeText(std::string_view data);
std::string ScrambleText(std::string_view text, std::string_view key);
std::string UnscrambleText(std::string_view data, std::string_view key);

// The shared key: the built-in value unless the process chose another with SetPipeKey. It is
// chosen once at program start, before other threads run, and only read afterwards.
std::string_view BuiltInPipeKey();
const std::string& PipeKey();
// Throws std::invalid_argument unless the key is 18 printable ASCII characters (33..126).
void SetPipeKey(std::string key);
// The key from a command-line value, else $VANTOR_PIPE_KEY, else the built-in one; validated.
void ChoosePipeKey(const char* commandLineValue);

}  // namespace vnt
