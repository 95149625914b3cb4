// The output file of a job: written under a temporary name beside it and
// given its name only when the job has printed, so that a failed job leaves
// nothing at the output's name (and an earlier file there stays as it was).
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
    // host path). False with a message when it cannot be made there.
    bool create(const std::string& output, std::string& error);
    // Makes the temporary file in the host's temporary directory, for a job
    // that goes to `stream` (standard output) once it has printed.
    bool createFor(std::ostream& stream, std::string& error);
    // The temporary file, where the port writes the job.
    const std::string& path() const { return temp_; }
    // Renames the temporary file to the output, or copies it to the stream.
    // False with a message.
    bool keep(std::string& error);

  private:
    bool make(const std::string& dir, const std::string& name, std::string& error);

    std::string output_, temp_;
    std::ostream* stream_ = nullptr;
};

} // namespace qp
