#include "qp_devmode_file.h"

#include "win/devmode.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>

namespace qp {
namespace {

WORD wordAt(const std::vector<BYTE>& b, size_t at) {
    return (WORD)(b[at] | b[at + 1] << 8);
}

} // namespace

bool checkDevmodeRecord(const std::vector<BYTE>& record, std::string& error) {
    const size_t header = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    if (record.size() < header) {
        error = "holds " + std::to_string(record.size()) +
                " bytes, too few for a DEVMODE's header (" + std::to_string(header) + ")";
        return false;
    }
    const size_t size = wordAt(record, offsetof(DEVMODEW, dmSize)),
                 extra = wordAt(record, offsetof(DEVMODEW, dmDriverExtra));
    if (size < kDevmodeFileLeast) {
        error = "has a dmSize of " + std::to_string(size) + ", less than the " +
                std::to_string(kDevmodeFileLeast) + " bytes up to dmFields";
        return false;
    }
    if (size + extra != record.size()) {
        error = "is not one DEVMODE: dmSize " + std::to_string(size) + " and dmDriverExtra " +
                std::to_string(extra) + " make " + std::to_string(size + extra) +
                " bytes, the file holds " + std::to_string(record.size());
        return false;
    }
    return true;
}

bool readDevmodeFile(const std::string& path, std::vector<BYTE>& record, std::string& error) {
    record.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // A record is at most two 16-bit sizes long; one byte more shows a
    // longer file.
    constexpr size_t kMost = 2 * 0xFFFF;
    record.resize(kMost + 1);
    in.read(reinterpret_cast<char*>(record.data()), (std::streamsize)record.size());
    if (in.bad()) {
        error = path + " cannot be read";
        return false;
    }
    record.resize((size_t)in.gcount());
    if (!checkDevmodeRecord(record, error)) {
        error = path + " " + error;
        return false;
    }
    return true;
}

} // namespace qp
