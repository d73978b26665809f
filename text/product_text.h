// SPDX-License-Identifier: MIT
#pragma once
// An image's product text is 16 bytes written by the tools that made the
// image, on Chinese Windows systems more often than not: text that is not
// UTF-8 is usually GB18030 (code page 54936), which a UTF-8 screen shows as
// noise. These decode it where that succeeds, so the operator reads the
// product's real name.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The whole of `raw` decoded from GB18030 into UTF-8, or nullopt when any of
// it is not GB18030.
std::optional<std::string> Gb18030ToUtf8(std::string_view raw);

// `raw` as it stands when it is well-formed UTF-8, else decoded from GB18030
// when the whole of it decodes, else as it stands. The result may still hold
// control characters and undecodable bytes: it is for outputs that escape
// on their own (JSON); a screen takes ShownProductText.
std::string DecodedProductText(std::string_view raw);

// DecodedProductText as a terminal or a window may show it (ShownText):
// control characters and undecodable bytes as \xNN.
std::string ShownProductText(std::string_view raw);

}  // namespace tavrin
