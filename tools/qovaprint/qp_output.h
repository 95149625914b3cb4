// The output file of a job: written under a temporary name beside it and
// given its name only when the job has printed, so that a failed job leaves
// nothing at the output's name (and an earlier file there stays as it was).
// A job for a device, a FIFO or a socket is made in a temporary file too and
// written to it in place once it has printed.
#pragma once

#include <ostream>
#include <string>

namespace qp {

class JobOutput {
  public:
    JobOutput() = default;
    // The temporary file goes unless it was kept.
    ~JobOutput();
    JobOutput(const JobOutput&) = delete;
    JobOutput& operator=(const JobOutput&) = delete;

    // Makes the temporary file in the directory of `output` (an absolute
    // host path), which it replaces, whatever is there. False with a message
    // when it cannot be made there.
    bool create(const std::string& output, std::string& error);
    // The job's output as a user names it: a missing path or a regular file
    // is made as `create` makes it; a symbolic link is followed and its
    // target taken the same way; a character device, a FIFO or a socket is
    // written in place, the job made first in the host's temporary
    // directory. A directory or a block device is refused.
    bool createOutput(const std::string& output, std::string& error);
    // Makes the temporary file in the host's temporary directory, for a job
    // that goes to `stream` (standard output) once it has printed.
    bool createFor(std::ostream& stream, std::string& error);
    // The temporary file, where the port writes the job.
    const std::string& path() const { return temp_; }
    // Renames the temporary file to the output, writes it to the device, or
    // copies it to the stream. False with a message in words.
    bool keep(std::string& error);

  private:
    enum class Kind { kRename, kInPlace, kStream };
    bool make(const std::string& dir, const std::string& name, std::string& error);
    bool makeInTemporaryDirectory(std::string& error);
    bool writeInPlace(std::string& error);
    bool renameOver(std::string& error);

    Kind kind_ = Kind::kRename;
    unsigned mode_ = 0;  // the file type of an output written in place
    std::string output_; // the output as named, for messages
    std::string target_; // where the job goes: its link followed
    std::string temp_;
    std::ostream* stream_ = nullptr;
};

// SIGINT, SIGTERM and SIGPIPE remove the temporary file of the job being
// made before they end the process as they would.
void removeTemporaryOnSignals();

} // namespace qp
