// A partial file reaches the disk itself once a second while its rows grow, timed by a clock
// the test sets, and once more before it takes the final file's place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/DiskEvents.h"
#include "run_control/ResultFile.h"
#include "storage/Storage.h"
#include "support/TestFiles.h"

namespace {

using platform::DiskEvent;
using std::chrono::milliseconds;

void Count(DiskEvent event, const std::string& path, void* context) {
    auto& seen = *static_cast<std::vector<std::string>*>(context);
    seen.push_back((event == DiskEvent::kSynced ? "synced " : "replaced ") + path);
}

TEST(ResultFileSync, APartialFileIsSyncedOnceASecondAndBeforeItIsPutInPlace) {
    const test_files::TempDir dir("partial-sync");
    const std::string path = (dir / "1_1.txt").string();
    storage_block::Storage<int, int> rows;
    ResultFile file(path, rows);
    std::chrono::steady_clock::time_point now{};
    file.SetClock([&now] { return now; });
    std::string reason;
    ASSERT_TRUE(file.Create(1, reason)) << reason;
    std::vector<std::string> seen;
    platform::SetDiskEventHook(&Count, &seen);
    const int values[16] = {};
    // Points stored at these times since the file was made, and whether each is synced.
    const struct {
        int ms;
        bool synced;
    } points[] = {{400, false},  {999, false}, {1000, true}, {1500, false},
                  {1999, false}, {2000, true}, {3500, true}, {4499, false}};
    for (const auto& point : points) {
        now = std::chrono::steady_clock::time_point{} + milliseconds(point.ms);
        rows.Append(point.ms, values);
        const std::size_t before = seen.size();
        ASSERT_TRUE(file.AppendNew(reason)) << reason;
        EXPECT_EQ(seen.size() - before, point.synced ? 1U : 0U) << "at " << point.ms << " ms";
    }
    const std::string partial = file.PartialPath();
    seen.clear();
    const bool finished = file.Finish(reason);
    platform::SetDiskEventHook(nullptr, nullptr);
    ASSERT_TRUE(finished) << reason;
    EXPECT_EQ(seen, (std::vector<std::string>{"synced ", "replaced " + partial}));
}

}  // namespace
