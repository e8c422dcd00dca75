// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin channel's message frame, the same in both directions:
//   '"' + Base64EncodeText(ScrambleText(message, PipeKey())) with CR/LF removed + '"' + LF.
// Manager-to-server messages travel as UTF-16LE with a U+0000 terminator; server-to-manager
// messages as the frame's ASCII bytes.
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

std::string EncodePipeFrame(std::string_view message);
// Decodes one piece cut by PipeCarry: the content between its opening quote and the next quote
// (two adjacent quotes stand for one); a piece without an opening quote is taken as it stands.
// Throws ScrambleError for a damaged frame.
std::string DecodePipeFrame(std::string_view piece);

// Manager-to-server wire form: the text in UTF-16LE plus a U+0000 terminator.
std::string ToPipeUtf16(std::string_view text);
// The text of a UTF-16LE message up to its first U+0000 (or its end).
std::string FromPipeUtf16(std::string_view bytes);

// Reassembles frames from received text that may split or join them: text after the last LF
// is carried to the next call. Pieces come back trimmed of blanks and control characters, empty
// pieces dropped, in arrival order. A frame still without its LF after kMaxPending bytes is
// dropped with a ScrambleError, so a peer that never ends its frame cannot exhaust memory.
class PipeCarry {
  public:
    static constexpr size_t kMaxPending = 16u << 20;

    std::vector<std::string> Feed(std::string_view text);
    void Reset() { carry_.clear(); }
    const std::string& Pending() const { return carry_; }

  private:
    std::string carry_;
};

}  // namespace vnt
