// SPDX-License-Identifier: MIT
#pragma once
// Some of the window's texts are Chinese ("文件出错"), and a freshly installed
// system may have no font with their glyphs. The program carries its own: a
// subset of a CJK font with the glyphs of its texts (resources/fonts, made by
// scripts/make-font-subset), in its resources, so an installed binary needs
// no font file beside it.

namespace tavrin {

// The family of the font the program carries.
inline constexpr const char* kTextFontFamily = "Tavrin CJK";

// Registers the program's font and puts it behind the application font's own
// families, so every widget falls back to it for a glyph its font lacks.
// False when the font could not be loaded. Needs the application object.
bool UseTheProgramsFont();

}  // namespace tavrin
