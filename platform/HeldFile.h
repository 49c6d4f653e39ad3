// A small file that one process keeps for as long as it runs, such as a run's state file:
// it says what the process is doing, is rewritten in place as it goes, and is marked as held
// by a lock that the system lets go of when the process ends, however it ends. A reader
// tells from that mark whether the process still runs, without ever holding up the process.
//
// How the mark works, and why a reader can never hold up its maker:
// - The maker locks one byte far beyond the file's end (kHeldByte: on Windows a locked
//   region cannot be read, so the lock stays clear of the contents), and it does so while
//   the file still has a temporary name that no reader opens; only then is the file renamed
//   to its own name. After that the maker never asks for that lock again, so no reader's
//   test can make it wait or fail.
// - A reader on Linux and other POSIX systems only asks the system whether someone holds the
//   byte (fcntl F_OFD_GETLK, or F_GETLK where open-file locks are missing): nothing is
//   locked. On Windows, which has no such question, it tries a shared lock of the byte
//   without waiting and lets go of it at once when it gets it (the maker being gone).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The byte whose lock marks the file as held: 1 GiB into the file, far beyond any contents
// and within a 32-bit file offset.
inline constexpr std::uint64_t kHeldByte = std::uint64_t{1} << 30;

class HeldFile {
  public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Makes the file at path with contents, held by this process: written under the
    // temporary name TemporaryNameFor(path) (a file left there by an earlier holder is
    // removed first: the caller makes sure nobody else writes this file), locked there,
    // then renamed onto path, replacing a file of that name. False with the reason when it
    // could not be made; nothing is then held and the file at path is as it was.
    bool Create(const std::string& path, const std::string& contents, std::string& reason);
    // Writes bytes over the contents at offset, in one write: the file keeps its length
    // where bytes ends within it.
    bool WriteAt(std::uint64_t offset, const std::string& bytes, std::string& reason);
    // Replaces the whole contents in place: written from the start, then cut to their length.
    bool Rewrite(const std::string& contents, std::string& reason);
    // Closes the file: from now on readers find its holder gone.
    void Close();
    bool IsOpen() const;

  private:
#if defined(_WIN32)
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

enum class Holder {
    Running,  // the process that made the file holds it
    Gone,     // nobody holds it: its maker has ended, however it ended
    Missing,  // there is no file of that name
    Unknown,  // it could not be told: reason says why
};

// Whether the process that made the file at path with HeldFile still holds it. Takes no lock
// that the maker could wait for (see the top of this header).
Holder HolderOf(const std::string& path, std::string& reason);

}  // namespace platform
