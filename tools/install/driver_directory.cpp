// Apart from the installation, so that a user of the path alone links none
// of the device-data reader.
#include "driver_install.h"

#include <filesystem>

namespace qinst {

std::string driverDirectory(const std::string& root) {
    return (std::filesystem::path(root) / "system32/spool/drivers/w32x86/2").string();
}

} // namespace qinst
