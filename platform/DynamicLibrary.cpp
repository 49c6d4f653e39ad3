/*
 * Loads a shared library at run time and looks up its entry points through one set of helpers,
 * built on the Windows loader or on dlopen. Load turns the name into a path, opens it and keeps
 * the handle that Resolve searches and Unload closes. Failure text comes from the system's record
 * of the last error, so it is read right after the call that failed.
 */
#include "platform/DynamicLibrary.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// A bare file name carries no directory part.
bool IsBareName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool FileExists(const std::string& path) {
    // Opening for reading is the test, so a file that exists but cannot be read counts as absent.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

#if defined(_WIN32)
void* OpenLibrary(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* FindSymbol(void* handle, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), symbol));
}

void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

std::string FailureText() {
    return WindowsErrorText(GetLastError());
}
#else
void* OpenLibrary(const std::string& path) {
    // Clears any older error, so that the text read after a failure belongs to this call.
    dlerror();
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call into
    // it; RTLD_LOCAL keeps its symbols from satisfying libraries loaded afterwards.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(void* handle, const char* symbol) {
    dlerror();
    return dlsym(handle, symbol);
}

void CloseLibrary(void* handle) {
    dlclose(handle);
}

std::string FailureText() {
    // Reading the text also clears it: a second read for the same failure would give "unknown
    // reason".
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown reason");
}
#endif

// The system's reason, without the file name that some systems put in front of it.
std::string Reason(const std::string& path) {
    std::string reason = FailureText();
    const std::string prefix = path + ": ";
    // With path "./x.so", "./x.so: cannot open" becomes "cannot open". A reason shorter than the
    // prefix simply does not match.
    if (reason.compare(0, prefix.size(), prefix) == 0) {
        reason.erase(0, prefix.size());
    }
    return reason;
}

}  // namespace

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

bool DynamicLibrary::Load(const std::string& libraryName) {
    // The earlier library goes first, so addresses resolved from it are no longer valid, even when
    // the new load fails.
    Unload();
    name = libraryName;
    lastError.clear();
    const std::string path = LibraryFile(name);
    handle = OpenLibrary(path);
    if (handle == nullptr) {
        lastError = name + ": " + Reason(path);
        return false;
    }
    return true;
}

void* DynamicLibrary::Resolve(const char* symbol, [[maybe_unused]] int stdcallArgumentBytes) {
    if (handle == nullptr) {
        lastError = name + ": no library is loaded to look up " + symbol;
        return nullptr;
    }
    void* address = FindSymbol(handle, symbol);
    if (address != nullptr) {
        return address;
    }
#if defined(_WIN32) && !defined(_WIN64)
    if (stdcallArgumentBytes >= 0) {
        // Symbol "Foo" with 8 argument bytes gives "_Foo@8".
        const std::string decorated =
            "_" + std::string(symbol) + "@" + std::to_string(stdcallArgumentBytes);
        address = FindSymbol(handle, decorated.c_str());
        if (address != nullptr) {
            return address;
        }
        lastError = name + ": entry point " + symbol + " not found, nor " + decorated + " (" +
                    Reason(name) + ")";
        return nullptr;
    }
#endif
    lastError = name + ": entry point " + symbol + " not found (" + Reason(name) + ")";
    return nullptr;
}

void DynamicLibrary::Unload() {
    if (handle != nullptr) {
        CloseLibrary(handle);
        // Makes a repeated call harmless, such as the destructor's after an explicit Unload.
        handle = nullptr;
    }
}

std::string LibraryFile(const std::string& name) {
    if (IsBareName(name)) {
        // The copy beside the executable wins over whatever the system search would find.
        std::string besideExecutable = ExecutableDirectory() + name;
        // When the executable's directory is unknown the two names are equal; the check is then
        // skipped, since it would test the current directory.
        if (besideExecutable != name && FileExists(besideExecutable)) {
            return besideExecutable;
        }
    }
    return name;
}

std::string ExecutableDirectory() {
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A length that fills the buffer means the path was cut off, so it is treated as unknown.
    if (length == 0 || length >= MAX_PATH) {
        return std::string();
    }
    path.assign(buffer, length);
#elif defined(__linux__)
    char buffer[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink writes no terminating zero, so its returned length bounds the text.
    path.assign(buffer, static_cast<size_t>(length));
#else
    return std::string();
#endif
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
        return std::string();
    }
    // The separator is kept so that a file name can be appended directly: "/opt/app/run" gives
    // "/opt/app/".
    return path.substr(0, separator + 1);
}

}  // namespace platform
