#include "qp_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace qp {

namespace {

constexpr int kNamesTried = 100;

std::string randomSuffix(std::mt19937& rng) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; i++)
        s += digits[rng() % (sizeof digits - 1)];
    return s;
}

} // namespace

JobOutput::~JobOutput() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool JobOutput::create(const std::string& output, std::string& error) {
    const size_t slash = output.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : output.substr(0, slash);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    output_ = output;
    return make(dir, name, error);
}

bool JobOutput::createFor(std::ostream& stream, std::string& error) {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty()) dir = "/tmp";
    stream_ = &stream;
    output_ = "the standard output";
    return make(dir, "qova-job", error);
}

bool JobOutput::make(const std::string& dir, const std::string& name, std::string& error) {
    std::mt19937 rng{std::random_device{}()};
    int why = 0;
    for (int i = 0; i < kNamesTried; i++) {
        // A hidden name of our own, made only if nobody has it.
        std::string temp = dir + "/." + name + "." + randomSuffix(rng);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            temp_ = temp;
            return true;
        }
        why = errno;
        if (why != EEXIST) break;
    }
    error = (stream_ ? dir + "/." + name : output_) + " could not be written (" +
            std::strerror(why) + ")";
    return false;
}

bool JobOutput::keep(std::string& error) {
    if (stream_) {
        std::ifstream in(temp_, std::ios::binary);
        *stream_ << in.rdbuf();
        stream_->flush();
        if (!in.is_open() || in.bad() || !*stream_) {
            error = output_ + " could not be written";
            return false;
        }
        return true; // the temporary file goes with the object
    }
    if (::rename(temp_.c_str(), output_.c_str()) != 0) {
        error = output_ + " could not be written (" + std::strerror(errno) + ")";
        return false;
    }
    temp_.clear();
    return true;
}

} // namespace qp
