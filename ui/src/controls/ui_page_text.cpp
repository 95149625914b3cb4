// Text pieces shared by the page handlers, the markers and the tool tips.
#include "entry/ui_internal.h"
#include "controls/ui_page_text.h"

#include <vector>

// uiLoadResString gives LoadStringW room for `limit` characters plus its terminator. The count it
// returns (zero for a missing string) decides how many characters are kept.
std::u16string uiLoadResString(UINT id, int limit) {
    if (limit <= 0) return {};
    std::vector<WCHAR> buffer((size_t)limit + 1, 0);
    int n = LoadStringW(ghInstance, id, buffer.data(), limit + 1);
    return n > 0 ? std::u16string(buffer.data(), (size_t)n) : std::u16string();
}

std::u16string uiDecimal(long value) {
    std::u16string out;
    // Negating in unsigned arithmetic gives the magnitude even of the most negative long. The
    // do-while writes "0" for zero. For -42 the loop builds "2", then "42", and the sign makes
    // "-42".
    unsigned long magnitude = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
    do {
        out.insert(out.begin(), (char16_t)(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) out.insert(out.begin(), u'-');
    return out;
}

std::u16string uiFillOneString(const std::u16string& text, const std::u16string& value) {
    size_t at = text.find(u"%s");
    if (at == std::u16string::npos) return text;
    return text.substr(0, at) + value + text.substr(at + 2);
}
