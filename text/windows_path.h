// SPDX-License-Identifier: MIT
#pragma once
// Paths as Windows' wide file calls take them. Those calls refuse a path of
// MAX_PATH (260) characters or more unless it comes in the extended form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), which Windows takes
// literally: no current folder, no '/' for '\', no "." or "..". A long
// path is therefore made whole first, as Windows would, then extended. The
// extended form is for the calls only: what the user sees stays as given.

#include <string>

namespace tavrin {

// `path` for CreateFileW and its kin: as given while its whole form is
// short, else the whole form extended. A path already extended, or in the
// device namespace ("\\.\COM10"), stays as given.
std::wstring WindowsFilePath(const std::wstring& path);

// The same for a path in the process's code page (UTF-8 in both programs,
// as their manifests ask), as the "A" calls would read it.
std::wstring WindowsFilePath(const std::string& path);

}  // namespace tavrin
