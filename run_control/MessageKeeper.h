// The messages of a run as it says them: a stream buffer that passes everything on to the
// standard error stream unchanged and at once, and keeps each complete line that begins with
// "pelorin: " for the run record. A target that fails (a standard error that cannot be
// written) does not fail the stream: the lines are kept all the same.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

class MessageKeeper : public std::streambuf {
  public:
    // Everything written goes on to target, which must outlive this buffer.
    explicit MessageKeeper(std::streambuf* target) : target(target) {}

    // The lines kept so far, without their line ends. A line redrawn in place (a progress
    // display ending in '\r') counts from its last '\r', so only what stands on the screen
    // at the line end is looked at.
    const std::vector<std::string>& Lines() const { return lines; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    void Keep(const char* s, std::streamsize n);

    std::streambuf* target;
    std::string pending;  // the line being written
    std::vector<std::string> lines;
};
