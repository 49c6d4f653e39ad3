// A seam for tests in the platform's file writing: what reaches the disk, and when, shows in
// no file's bytes. A test that sets a hook is told of each file handed to the disk itself and
// of each file put in another's place, in the order they happen.
#pragma once

#include <string>

namespace platform {

enum class DiskEvent {
    kSynced,    // a file's bytes were handed to the disk (path: the file, "" for a stream's)
    kReplaced,  // the file at path took the place of another in one step
};

using DiskEventHook = void (*)(DiskEvent event, const std::string& path, void* context);

// Sets the hook (null, as the program leaves it: nothing is told).
void SetDiskEventHook(DiskEventHook hook, void* context);

// Tells the hook of an event, if one is set; the platform's file writing calls it.
void TellDiskEvent(DiskEvent event, const std::string& path);

}  // namespace platform
