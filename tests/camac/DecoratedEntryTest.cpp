// A 32-bit stand library built without a definition file exports its stdcall entry points
// only under their decorated names (_cssa@16). The test build of the simulated stand made
// that way (32-bit Windows, stdcall) shows that the loader finds every entry point of both
// tables there, and that a connection through such a library measures as through any other.
#include <string>

#include <gtest/gtest.h>

#include "camac/Camac_73a.h"
#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

#if defined(PELORIN_SIM_DECORATED_FILE)

namespace {

using namespace camac_controller;

std::string Decorated(const StandEntryName& entry) {
    return "_" + std::string(entry.name) + "@" + std::to_string(entry.argumentBytes);
}

TEST(DecoratedEntryNames, EveryEntryPointIsFoundUnderItsDecoratedName) {
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.Load(PELORIN_SIM_DECORATED_FILE)) << library.LastError();
    auto expectFound = [&library](const StandEntryName& entry) {
        SCOPED_TRACE(entry.name);
        // The library has no plain name, so what is found is the decorated export.
        EXPECT_EQ(library.Resolve(entry.name), nullptr);
        void* decorated = library.Resolve(Decorated(entry).c_str());
        ASSERT_NE(decorated, nullptr) << library.LastError();
        EXPECT_EQ(library.Resolve(entry.name, DecoratedArgumentBytes(entry)), decorated)
            << library.LastError();
    };
    for (const StandEntry<ControllerEntryPoints>& entry : kControllerEntries) {
        expectFound(entry.name);
    }
    for (const StandEntry<PortEntryPoints>& entry : kPortEntries) {
        expectFound(entry.name);
    }
}

TEST(DecoratedEntryNames, AMissingEntryNamesBothForms) {
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.Load(PELORIN_SIM_DECORATED_FILE)) << library.LastError();
    EXPECT_EQ(library.Resolve("cssa", 12), nullptr);
    const std::string problem = library.LastError();
    EXPECT_NE(problem.find("cssa not found, nor _cssa@12"), std::string::npos) << problem;
}

TEST(DecoratedEntryNames, AConnectionThroughDecoratedNamesWritesAndReads) {
    ASSERT_EQ(CamacUserCount(), 0) << "a connection was left open";
    CamacSetLibraryName(PELORIN_SIM_DECORATED_FILE);
    CamacOpen();
    EXPECT_TRUE(CamacConnected()) << CamacConnectionProblem();
    // Register 3 of the TDC at station 21 keeps a whole word.
    CamacWrite(0x1234, 3, 17, 21);
    EXPECT_EQ(CamacRead(3, 1, 21), 0x1234);
    EXPECT_TRUE(CamacQ());
    CamacClose();
    CamacSetLibraryName("");
}

}  // namespace

#endif
