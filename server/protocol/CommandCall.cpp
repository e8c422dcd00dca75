// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/CommandHandlers.h"
#include "server/protocol/ReplyText.h"
#include "server/service/VantorService.h"

namespace vnt {

// Takes the code as it stands now: replySent keeps Execute from appending a reply, so changing the
// code afterwards has no effect.
void CommandCall::SendReplyNow() {
    result.output += FormatReply(code);
    replySent = true;
}

// Leaves replySent alone, so without an earlier SendReplyNow the reply follows these lines.
void CommandCall::SendLine(std::string_view text) {
    result.output += FormatDataLine(text);
}

void CommandCall::LogWithPeer(std::string_view text, LogKind kind) const {
    service.WriteLog(std::string(text) + session.ip + ")", kind);
}

void CommandCall::Refuse(int refusalCode) {
    code = refusalCode;
    SendReplyNow();
    result.close = true;
}

}  // namespace vnt
