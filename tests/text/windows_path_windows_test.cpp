// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/windows_path.h"

namespace tavrin {
namespace {

// The current folder for a relative path to be made whole against, put back after.
class InFolder {
public:
    explicit InFolder(const wchar_t* folder) {
        // With no buffer the call returns the size needed, terminator included; the second call
        // returns the length without it. For C:\windows that is 11, then 10, so the second resize
        // drops the terminator.
        before_.resize(::GetCurrentDirectoryW(0, nullptr));
        before_.resize(::GetCurrentDirectoryW(static_cast<DWORD>(before_.size()), before_.data()));
        EXPECT_TRUE(::SetCurrentDirectoryW(folder));
    }
    // The current folder belongs to the whole process, so it is put back even when a test leaves
    // early.
    ~InFolder() { ::SetCurrentDirectoryW(before_.c_str()); }

private:
    std::wstring before_;
};

TEST(WindowsFilePath, LongPathsAreMadeWholeAndExtendedShortOnesStayAsGiven) {
    InFolder windows(L"C:\\windows");
    // Folder names of 60 characters: five make any path long.
    std::wstring deep, deepSlashed;
    // Each round adds a separator and 60 letters, so deep is 5 * 61 = 305 characters and starts
    // with a separator. deepSlashed names the same folders with forward slashes.
    for (wchar_t letter = L'a'; letter < L'a' + 5; ++letter) {
        deep += L"\\" + std::wstring(60, letter);
        deepSlashed += L"/" + std::wstring(60, letter);
    }
    // Without its leading separator the path is relative to the current folder, not to the drive's
    // root.
    const std::wstring deepRelative = deep.substr(1);
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring forCalls;
    };
    const Case cases[] = {
        {"a short drive path", L"C:\\images\\app.zpr", L"C:\\images\\app.zpr"},
        {"a short path with slashes, as Windows takes it", L"C:/images/./app.zpr", L"C:/images/./app.zpr"},
        {"a short relative path", L"images\\app.zpr", L"images\\app.zpr"},
        {"247 characters: still short", L"C:\\" + std::wstring(244, L'x'), L"C:\\" + std::wstring(244, L'x')},
        {"248 characters: a folder could not be made", L"C:\\" + std::wstring(245, L'x'),
         L"\\\\?\\C:\\" + std::wstring(245, L'x')},
        {"a long drive path", L"D:" + deep + L"\\app.zpr", L"\\\\?\\D:" + deep + L"\\app.zpr"},
        {"a long path with slashes", L"D:" + deepSlashed + L"/app.zpr", L"\\\\?\\D:" + deep + L"\\app.zpr"},
        {"a long path with . and ..", L"D:" + deep + L"\\.\\skipped\\..\\app.zpr", L"\\\\?\\D:" + deep + L"\\app.zpr"},
        {"a long relative path, against the current folder", deepRelative + L"\\app.zpr",
         L"\\\\?\\C:\\windows" + deep + L"\\app.zpr"},
        {"a long path from the current drive's root", deep + L"\\app.zpr", L"\\\\?\\C:" + deep + L"\\app.zpr"},
        {"a long UNC path", L"\\\\server\\share" + deep + L"\\app.zpr",
         L"\\\\?\\UNC\\server\\share" + deep + L"\\app.zpr"},
        {"a long UNC path with slashes", L"//server/share" + deepSlashed + L"/app.zpr",
         L"\\\\?\\UNC\\server\\share" + deep + L"\\app.zpr"},
        {"already extended: taken literally", L"\\\\?\\D:" + deepSlashed + L"/app.zpr",
         L"\\\\?\\D:" + deepSlashed + L"/app.zpr"},
        {"already extended UNC", L"\\\\?\\UNC\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep},
        {"a device", L"\\\\.\\COM10", L"\\\\.\\COM10"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowsFilePath(c.path), c.forCalls);
    }
}

// Covers narrow strings: a long one is widened and prefixed, a short one only widened. The long
// path is 3 + 100 + 1 + 100 + 1 + 100 = 305 characters, past the limit although no single name is
// long.
TEST(WindowsFilePath, TextInTheCodePageReadsAsTheAnsiCallsWouldReadIt) {
    const std::string deep =
        "D:\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" + std::string(100, 'c');
    EXPECT_EQ(WindowsFilePath(deep), L"\\\\?\\D:\\" + std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') +
                                         L"\\" + std::wstring(100, L'c'));
    EXPECT_EQ(WindowsFilePath(std::string("C:\\images\\app.zpr")), L"C:\\images\\app.zpr");
}

}  // namespace
}  // namespace tavrin
