// An exclusive lock that one process holds for one file, so that a second process never works
// on the same file at the same time. The system lets go of it when the process ends, killed
// or not, so a lock is never left behind.
#pragma once

#include <string>

namespace platform {

enum class LockOutcome {
    Locked,  // this process holds the lock
    Busy,    // another process holds it
    Failed,  // it could not be taken (no lock file could be made here): reason says why
};

// The lock is taken on a lock file beside the file (its name with ".lock" appended, beside
// the file that symbolic links lead to, so that every name of the file shares one lock). The
// lock file exists while the lock is held; one that a killed process left is taken over.
class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock for file without waiting. Once it is held, a temporary file that a save
    // of file left behind (TemporaryNameFor, its process killed while saving) is removed.
    LockOutcome TryLock(const std::string& file, std::string& reason);
    // Lets go of the lock, if held, and removes the lock file.
    void Unlock();
    bool Held() const;
    // The lock file's name; empty when no lock is held.
    const std::string& LockFileName() const { return lockName; }

  private:
#if defined(_WIN32)
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
    std::string lockName;
};

// The name of the lock file that stands for file.
std::string LockFileNameFor(const std::string& file);

// A seam for tests: called with context between a TryLock's open of the lock file and its
// lock, where another process may take the lock over and let it go (and remove the lock file)
// meanwhile. Null, as the program leaves it: nothing is called.
using LockFileOpenedHook = void (*)(void* context);
void SetLockFileOpenedHook(LockFileOpenedHook hook, void* context);

}  // namespace platform
