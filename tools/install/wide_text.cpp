/*
 * Converts text between UTF-8 and UTF-16 with MultiByteToWideChar and WideCharToMultiByte. Each
 * conversion makes two calls: the first measures the output, the second fills it.
 */
#include "wide_text.h"

#include "win/kernel32.h"

#include <climits>

namespace qinst {

std::u16string toWide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::u16string out((size_t)n, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
    return out;
}

bool toWideExact(std::string_view utf8, std::u16string& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    // The conversion takes an int length, so longer input is refused instead of being cut short by
    // the cast.
    if (utf8.size() > (size_t)INT_MAX) return false;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(),
                                nullptr, 0);
    // With MB_ERR_INVALID_CHARS, invalid UTF-8 makes the measuring call return 0, and that case
    // gives false with `wide` left empty.
    if (n <= 0) return false;
    wide.resize((size_t)n);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), wide.data(),
                        n);
    return true;
}

std::string toUtf8(const std::u16string& wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                nullptr);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::string oneLine(const WCHAR* text) {
    std::string utf8 = text ? toUtf8(text) : std::string(), line;
    for (char c : utf8) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        // A blank is dropped at the start and after a space; any other blank becomes one space.
        // For example, "  a\n\n b " becomes "a b " and then "a b".
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    // At most one trailing space can remain after the loop, and it is removed here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace qinst
