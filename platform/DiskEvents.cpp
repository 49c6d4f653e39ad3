/*
 * Keeps one process-wide hook with its context: setting another replaces both, and while the hook
 * is null TellDiskEvent does nothing.
 */
#include "platform/DiskEvents.h"

namespace platform {
namespace {

DiskEventHook diskEventHook = nullptr;
void* diskEventContext = nullptr;

}  // namespace

void SetDiskEventHook(DiskEventHook hook, void* context) {
    diskEventHook = hook;
    diskEventContext = context;
}

void TellDiskEvent(DiskEvent event, const std::string& path) {
    if (diskEventHook != nullptr) {
        diskEventHook(event, path, diskEventContext);
    }
}

}  // namespace platform
