// The operating-system stand-ins: run-time libraries, the replaceable wait and the key-press
// wait.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"
#include "platform/KeyPress.h"
#include "platform/PathSeparator.h"
#include "platform/Wait.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Runs the platform layer against the real system: libraries loaded from beside the test program,
// a wait swapped for one that only counts, and a key press fed from a file. The library tests need
// the simulator that the build puts beside the executable, and Extension takes the suffix for
// their made-up names from its file name, or nothing if that has no dot. The wait test records
// through a global and brings the real wait back before it ends. The key-press test replaces
// standard input for the whole process.
std::string Extension() {
    const std::string sim = PELORIN_SIM_FILE;
    const size_t dot = sim.rfind('.');
    return dot == std::string::npos ? std::string() : sim.substr(dot);
}

TEST(DynamicLibrary, ExecutableDirectoryIsTheDirectoryOfThisProgram) {
    const std::string dir = platform::ExecutableDirectory();
    // Stops here on an empty string, since back() below needs at least one character.
    ASSERT_FALSE(dir.empty());
    // The closing separator is what lets the tests append a file name directly to the directory.
    EXPECT_EQ(dir.back(), platform::kPathSeparator);
    // The build puts the program and the simulator beside every test program.
    EXPECT_TRUE(fs::exists(dir + PELORIN_EXE_FILE)) << dir;
    EXPECT_TRUE(fs::exists(dir + PELORIN_SIM_FILE)) << dir;
#if !defined(_WIN32)
    // The build's own spelling of the directory is a path of this system only here.
    EXPECT_TRUE(fs::equivalent(fs::path(dir), fs::path(PELORIN_TEST_EXE_DIR)));
#endif
}

TEST(DynamicLibrary, ABareNameIsFoundBesideTheExecutable) {
    // A copy under a name no other program uses, so that only the look-up beside the
    // executable can find it.
    const std::string name =
        "pelorin_copy_" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + Extension();
    const fs::path copy = fs::path(platform::ExecutableDirectory()) / name;
    fs::copy_file(fs::path(platform::ExecutableDirectory()) / PELORIN_SIM_FILE, copy);
    {
        // The block ends the library's life before the copy is removed: Windows does not delete a
        // file that is still loaded.
        platform::DynamicLibrary library;
        EXPECT_TRUE(library.Load(name)) << library.LastError();
        EXPECT_TRUE(library.Loaded());
        EXPECT_EQ(library.LastError(), "");
        // Finding an entry shows that the handle is usable, not just that Load returned true.
        EXPECT_NE(library.Resolve("cssa"), nullptr);
        library.Unload();
        EXPECT_FALSE(library.Loaded());
        library.Unload();  // nothing loaded: nothing happens
    }
    std::error_code ignored;
    // The error_code form does not throw, so a copy that cannot be removed does not fail the test.
    fs::remove(copy, ignored);
}

TEST(DynamicLibrary, OnlyABareNameWithAFileBesideTheExecutableIsTakenFromThere) {
    const std::string dir = platform::ExecutableDirectory();
    const std::string missing = "pelorin_no_such_library" + Extension();
    struct Case {
        std::string name;
        std::string file;
    };
    // Only the first name gains the directory. A bare name without a file there comes back as
    // given, and so does a name that already carries a folder, with either kind of slash.
    const Case cases[] = {
        {PELORIN_SIM_FILE, dir + PELORIN_SIM_FILE},
        {missing, missing},
        {dir + PELORIN_SIM_FILE, dir + PELORIN_SIM_FILE},
        {std::string("./") + PELORIN_SIM_FILE, std::string("./") + PELORIN_SIM_FILE},
        {std::string(".\\") + PELORIN_SIM_FILE, std::string(".\\") + PELORIN_SIM_FILE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::LibraryFile(c.name), c.file) << c.name;
    }
}

TEST(DynamicLibrary, FailuresNameTheLibraryAndTheReason) {
    platform::DynamicLibrary library;
    const std::string missing = "pelorin_no_such_library" + Extension();
    EXPECT_FALSE(library.Load(missing));
    EXPECT_FALSE(library.Loaded());
    // rfind with start 0 can match only at the very beginning, so this tests that the message
    // starts with the name.
    EXPECT_EQ(library.LastError().rfind(missing + ": ", 0), 0U) << library.LastError();
    // The 2 stands for the colon and the space: at least one character of a reason must follow
    // them.
    EXPECT_GT(library.LastError().size(), missing.size() + 2) << "no system reason";

    // The object that just failed is used again, which shows that a failure does not spoil it for
    // a later Load.
    ASSERT_TRUE(library.Load(PELORIN_SIM_FILE)) << library.LastError();
    EXPECT_EQ(library.LastError(), "") << "a success clears the last failure";
    EXPECT_EQ(library.Resolve("pelorin_no_such_entry"), nullptr);
    const std::string problem = library.LastError();
    EXPECT_EQ(problem.rfind(std::string(PELORIN_SIM_FILE) + ": ", 0), 0U) << problem;
    EXPECT_NE(problem.find("pelorin_no_such_entry"), std::string::npos) << problem;
}

// The replacement is a plain function and can capture nothing, so it records in a global, which
// the test clears first.
std::vector<int> calls;
void CountingWait(int milliseconds) {
    calls.push_back(milliseconds);
}

TEST(Wait, AReplacedWaitIsCalledAndTheRealOneComesBack) {
    calls.clear();
    const platform::WaitFunction real = platform::SetWaitFunction(CountingWait);
    ASSERT_NE(real, nullptr);
    const auto start = std::chrono::steady_clock::now();
    platform::Wait(1000);
    platform::Wait(1000);
    // Two real waits would take 2000 ms; staying under 500 ms shows that neither was made.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(calls, (std::vector<int>{1000, 1000}));

    // A null pointer asks for the real wait, and the call returns the function it displaces.
    EXPECT_EQ(platform::SetWaitFunction(nullptr), CountingWait);
    const auto before = std::chrono::steady_clock::now();
    platform::Wait(30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    EXPECT_EQ(calls.size(), 2U) << "the real wait is back";
    // The function in place is the real one itself, not null, although null was passed to restore
    // it.
    EXPECT_EQ(platform::SetWaitFunction(nullptr), real);
}

#if !defined(_WIN32)
// Standard input from a file holding the given bytes; the prompt printed; then what is
// left of the input.
struct KeyPressResult {
    std::string printed;
    // An int, so that EOF stays distinct from every byte value.
    int next;
};

KeyPressResult PressWith(const std::string& input, const std::string& file) {
    {
        // The inner block closes the file, so its bytes are written out before standard input is
        // opened on it.
        std::ofstream out(file, std::ios::binary);
        out << input;
    }
    EXPECT_NE(std::freopen(file.c_str(), "rb", stdin), nullptr);
    ::testing::internal::CaptureStdout();
    platform::WaitForKey();
    KeyPressResult result;
    result.printed = ::testing::internal::GetCapturedStdout();
    result.next = std::getchar();
    return result;
}

TEST(KeyPress, PromptsAndReadsOneByte) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("pelorin_key_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const KeyPressResult two = PressWith("xy", (dir / "two").string());
    EXPECT_EQ(two.printed, "Press any key to continue . . . ");
    EXPECT_EQ(two.next, 'y') << "exactly one byte is taken";

    // With no byte to read, WaitForKey must still print its prompt and return at the end of the
    // input.
    const KeyPressResult none = PressWith("", (dir / "none").string());
    EXPECT_EQ(none.printed, "Press any key to continue . . . ");
    EXPECT_EQ(none.next, EOF);
    std::error_code ignored;
    // Standard input is still open on the file none here; the systems this part is built for let
    // an open file be removed.
    fs::remove_all(dir, ignored);
}
#endif

}  // namespace
