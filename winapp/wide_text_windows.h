// SPDX-License-Identifier: MIT
#pragma once
// The program's texts are UTF-8; the Win32 API's W functions take UTF-16.

#include <string>

namespace tavrin {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace tavrin
