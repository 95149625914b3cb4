// What edit and spin rows keep while a page is open. The control tables are
// constant and their descriptions shared between rows, so each row's state
// lives here, keyed by the row; WM_INITDIALOG clears the flags.
#include "controls/ui_controls.h"

#include <unordered_map>

namespace {

std::unordered_map<const UiIdTbl*, UiEditRun>& editRuns() {
    static std::unordered_map<const UiIdTbl*, UiEditRun> runs;
    return runs;
}

std::unordered_map<const UiIdTbl*, bool>& spinRuns() {
    static std::unordered_map<const UiIdTbl*, bool> runs;
    return runs;
}

} // namespace

UiEditRun& uiEditRunOf(const UiIdTbl* row) {
    auto [it, made] = editRuns().try_emplace(row);
    if (made) {
        const auto* desc = static_cast<const EditTbl*>(row ? row->aux : nullptr);
        it->second = UiEditRun{desc ? desc->places : (WORD)0, false, false};
    }
    return it->second;
}

bool& uiSpinBusyOf(const UiIdTbl* row) {
    return spinRuns()[row];
}
