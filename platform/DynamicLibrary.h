// A library loaded at run time: LoadLibraryA/GetProcAddress/FreeLibrary on Windows,
// dlopen/dlsym/dlclose elsewhere.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library. A bare file name is looked for next to the executable first, then
    // where the system looks. False with a reason (name and system message) on failure.
    bool Load(const std::string& libraryName);
    // Address of an exported name, or null (with the reason kept). On 32-bit Windows, with
    // stdcallArgumentBytes 0 or more, a name that is not exported as it is is also looked
    // for under its stdcall-decorated form _symbol@bytes, as a library built without a
    // definition file exports it.
    void* Resolve(const char* symbol, int stdcallArgumentBytes = -1);
    // Releases the library; nothing happens when none is loaded.
    void Unload();

    bool Loaded() const { return handle != nullptr; }
    // Library name and system reason of the last failure; empty after a success.
    const std::string& LastError() const { return lastError; }

  private:
    void* handle = nullptr;
    std::string name;
    std::string lastError;
};

// Directory of the running executable, with its trailing separator; empty when unknown.
std::string ExecutableDirectory();
// The file Load opens for a name: for a bare file name the file beside the executable when
// there is one; otherwise the name as given, for the system to look up.
std::string LibraryFile(const std::string& name);

}  // namespace platform
