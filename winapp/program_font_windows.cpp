// SPDX-License-Identifier: MIT
#include "winapp/program_font_windows.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "winapp/resource.h"

namespace tavrin {

namespace {

// Chooses a font that has glyphs for a whole text. The usual font is tested first, and the
// embedded one is loaded only when a text fails that test. Whether loading was tried, its result
// and the fonts made are kept in statics under one mutex. Callers share the returned handles, so
// they must not delete them.
constexpr wchar_t kFamily[] = L"Tavrin CJK";

bool LoadProgramFont() {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_PROGRAM_FONT), MAKEINTRESOURCEW(10));  // RT_RCDATA
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return false;
    DWORD fonts = 0;
    return ::AddFontMemResourceEx(bytes, ::SizeofResource(module, found), nullptr, &fonts) != nullptr && fonts > 0;
}

// The program's font at the size and weight of `usual`, made once for each.
HFONT ProgramFontLike(HFONT usual) {
    static std::mutex mutex;
    static bool loaded = false, tried = false;
    static std::map<std::pair<LONG, LONG>, HFONT> made;
    std::lock_guard lock(mutex);
    // Loading is tried once: after a failure each later call returns null without searching the
    // resources again.
    if (!tried) {
        tried = true;
        loaded = LoadProgramFont();
    }
    if (!loaded) return nullptr;
    LOGFONTW like{};
    // Without a readable usual font, the system's message font supplies the size, weight and
    // quality.
    if (!usual || ::GetObjectW(usual, sizeof like, &like) != sizeof like) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
        like = metrics.lfMessageFont;
    }
    // Height -12 at weight 400 and height -12 at weight 700 are two keys, so each gets its own
    // font.
    const std::pair<LONG, LONG> key{like.lfHeight, like.lfWeight};
    if (const auto it = made.find(key); it != made.end()) return it->second;
    LOGFONTW font{};
    font.lfHeight = like.lfHeight;
    font.lfWeight = like.lfWeight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = like.lfQuality;
    ::wcsncpy(font.lfFaceName, kFamily, LF_FACESIZE - 1);
    const HFONT created = ::CreateFontIndirectW(&font);
    made[key] = created;
    return created;
}

}  // namespace

bool DrawsAll(HFONT font, const std::wstring& text) {
    if (text.empty()) return true;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    // When glyphs cannot be looked up the answer is true, which makes FontThatDraws keep the usual
    // font.
    if (!dc) return true;
    const HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    std::vector<WORD> glyphs(text.size());
    const DWORD got = ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                         GGI_MARK_NONEXISTING_GLYPHS);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    if (got == GDI_ERROR) return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Line breaks and tabs are laid out, not drawn.
        if (text[i] == L'\n' || text[i] == L'\r' || text[i] == L'\t') continue;
        // GGI_MARK_NONEXISTING_GLYPHS makes 0xFFFF the mark of a character without a glyph.
        if (glyphs[i] == 0xFFFF) return false;
    }
    return true;
}

HFONT FontThatDraws(const std::wstring& text, HFONT usual) {
    if (DrawsAll(usual, text)) return usual;
    const HFONT program = ProgramFontLike(usual);
    // Falling back to the same handle lets a caller compare the result with `usual` to see whether
    // a change is needed.
    return program && DrawsAll(program, text) ? program : usual;
}

}  // namespace tavrin
