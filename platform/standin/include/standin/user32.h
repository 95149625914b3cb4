// Controls of the windows stand-in: the message boxes shown so far and
// the answers the next ones give. Tests use them; the system never does.
#pragma once

#include "win/types.h"

// One message box as it was shown. The texts stay valid until the next
// Standin_ResetMessageBoxes.
struct STANDIN_MESSAGEBOX {
    HWND owner;
    const WCHAR* caption; // "Error" when the caller gave none, as Windows shows it
    const WCHAR* text;
    UINT type;
    int answer;
};

// Clears the log and the script.
QOVA_API void Standin_ResetMessageBoxes(void);
// Queues the answers of the next boxes, in order. An answer of 0 makes that
// box fail as MessageBoxW fails. A box shown with the script empty answers for
// its button set as a user who declines would: IDOK for MB_OK, else IDCANCEL
// where there is a Cancel button, IDNO for MB_YESNO, IDABORT for
// MB_ABORTRETRYIGNORE.
QOVA_API void Standin_QueueMessageBoxAnswers(const int* answers, size_t count);
QOVA_API size_t Standin_MessageBoxCount(void);
// FALSE when there is no box with that index.
QOVA_API BOOL Standin_GetMessageBox(size_t index, STANDIN_MESSAGEBOX* out);
