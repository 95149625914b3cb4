// A font set that tests put in place of the installed fonts for
// enumeration: families and faces of any font type, without font files.
#include "fonts_internal.h"

#include "standin/gdi32_fontset.h"

#include "standin_names.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace gdi {

namespace {

struct SetFace {
    std::u16string family, full;
    DWORD type = 0;
};

struct SetState {
    std::mutex lock;
    std::shared_ptr<const std::vector<SetFace>> faces; // null: the installed fonts
};

SetState& setState() {
    static auto* s = new SetState;
    return *s;
}

ENUMLOGFONTEXW entryOf(const SetFace& f, NEWTEXTMETRICEXW& ntm) {
    ENUMLOGFONTEXW e{};
    LOGFONTW& lf = e.elfLogFont;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    size_t n = std::min<size_t>(f.family.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, f.family.data(), n * sizeof(WCHAR));
    // The full name fills its field when it is that long: no terminator.
    n = std::min<size_t>(f.full.size(), LF_FULLFACESIZE);
    std::memcpy(e.elfFullName, f.full.data(), n * sizeof(WCHAR));
    std::memcpy(e.elfStyle, u"Regular", sizeof u"Regular");
    ntm = NEWTEXTMETRICEXW{};
    ntm.ntmTm.tmWeight = FW_NORMAL;
    ntm.ntmTm.tmCharSet = ANSI_CHARSET;
    ntm.ntmTm.ntmFlags = NTM_REGULAR;
    return e;
}

} // namespace

bool enumerateFontSet(const std::u16string& family, BYTE charSet, bool extended, FONTENUMPROCW proc,
                      LPARAM lParam, int& answer) {
    std::shared_ptr<const std::vector<SetFace>> faces;
    {
        SetState& s = setState();
        std::lock_guard<std::mutex> g(s.lock);
        faces = s.faces;
    }
    if (!faces) return false;
    answer = 1;
    // Every face of the set is of the ANSI character set alone.
    if (charSet != DEFAULT_CHARSET && charSet != ANSI_CHARSET) return true;
    std::vector<std::u16string> seen;
    for (const SetFace& f : *faces) {
        if (family.empty()) {
            bool listed = std::any_of(seen.begin(), seen.end(), [&](const std::u16string& s) {
                return standin::equalNoCase(s, f.family);
            });
            if (listed) continue;
            seen.push_back(f.family);
        } else if (!standin::equalNoCase(f.family, family)) {
            continue;
        }
        NEWTEXTMETRICEXW ntm;
        ENUMLOGFONTEXW e = entryOf(f, ntm);
        if (extended) std::memcpy(e.elfScript, u"Western", sizeof u"Western");
        answer = proc(&e.elfLogFont, &ntm.ntmTm, f.type, lParam);
        if (!answer) break;
    }
    return true;
}

} // namespace gdi

QOVA_API void Standin_GdiSetEnumFontSet(const STANDIN_ENUM_FACE* faces, ULONG count) {
    std::shared_ptr<std::vector<gdi::SetFace>> set;
    if (faces) {
        set = std::make_shared<std::vector<gdi::SetFace>>();
        for (ULONG i = 0; i < count; ++i)
            set->push_back({faces[i].family ? faces[i].family : u"",
                            faces[i].fullName ? faces[i].fullName : u"", faces[i].fontType});
    }
    gdi::SetState& s = gdi::setState();
    std::lock_guard<std::mutex> g(s.lock);
    s.faces = std::move(set);
}
