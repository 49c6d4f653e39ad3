// What reaches the disk, and in which order, as the platform's seam tells it: a save hands its
// temporary file to the disk before that file takes the old one's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DiskEvents.h"
#include "platform/SmallFile.h"
#include "support/TestFiles.h"

namespace {

using platform::DiskEvent;

struct Event {
    DiskEvent event;
    std::string path;
    bool operator==(const Event& other) const { return event == other.event && path == other.path; }
};

void Keep(DiskEvent event, const std::string& path, void* context) {
    static_cast<std::vector<Event>*>(context)->push_back({event, path});
}

TEST(DiskEvents, ASaveSyncsItsTemporaryFileBeforeItReplacesTheOldFile) {
    const test_files::TempDir dir("disk-events");
    const std::string path = (dir / "Condition.ini").string();
    for (const bool existing : {false, true}) {
        if (existing) {
            test_files::WriteBytes(path, "old\r\n");
        }
        std::vector<Event> events;
        platform::SetDiskEventHook(&Keep, &events);
        std::string reason;
        const bool saved = platform::SaveSmallFile(path, "[S]\r\nA=1\r\n", reason);
        platform::SetDiskEventHook(nullptr, nullptr);
        ASSERT_TRUE(saved) << reason;
        const std::string temporary = platform::TemporaryNameFor(path);
        EXPECT_EQ(events, (std::vector<Event>{{DiskEvent::kSynced, temporary},
                                              {DiskEvent::kReplaced, temporary}}))
            << (existing ? "over an old file" : "a new file");
        EXPECT_EQ(test_files::ReadBytes(path), "[S]\r\nA=1\r\n");
    }
}

}  // namespace
