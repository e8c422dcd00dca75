// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Base64Text.h"

#include "common/Base64.h"
#include "common/CodePage.h"

namespace vnt {

// Chains the code page conversion and Base64 in both directions; decoding is lenient, so the line
// breaks added here are skipped.
std::string Base64EncodeText(std::string_view text) {
    return EncodeBase64(CodePage::Active().EncodeUtf8(text), true);
}

std::string Base64DecodeText(std::string_view data) {
    return CodePage::Active().DecodeToUtf8(DecodeBase64Lenient(data));
}

}  // namespace vnt
