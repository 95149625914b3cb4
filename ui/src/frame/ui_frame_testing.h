// A control of the property-page framework for its suites: a directory of
// small test tables in place of the built-in one. The system never calls it.
#pragma once

#include "frame/ui_frame.h"

// Dialog n (0 <= n < count) takes directory[n], and its help table help[n]
// when `help` is given. A null directory brings the built-in one back. The
// arrays must outlive their use.
void uiFrameInstallDirectory(const UiControlInfo* directory, const UiHelpPair* const* help,
                             int count);
