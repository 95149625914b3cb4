#include "qp_document.h"

#include "win/kernel32.h"

namespace qp {

std::string gdiError(const char* call) {
    return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace qp
