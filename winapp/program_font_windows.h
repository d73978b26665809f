// SPDX-License-Identifier: MIT
#pragma once
// The font the program carries in its resources ("Tavrin CJK": the glyphs of
// the window's own Chinese texts, "文件出错", and printable ASCII). Windows
// draws a character its UI font lacks from the fonts it links to that font,
// never from one a program loads for itself; a system without a Chinese font
// would show boxes. So a text the usual font cannot draw whole is drawn in
// this one, when this one can.

#include <windows.h>

#include <string>

namespace tavrin {

// Whether `font` has a glyph for every character of `text`.
bool DrawsAll(HFONT font, const std::wstring& text);

// `usual` when it draws `text` whole; otherwise the program's font at
// `usual`'s size, when that one does (loaded from the resources on first
// use, for this process only; kept until the process ends); `usual` again
// when neither does.
HFONT FontThatDraws(const std::wstring& text, HFONT usual);

}  // namespace tavrin
