// The two libraries the program loads at run time, as tables of entry points.
//
// On the stand these are the CAMAC controller library and the parallel-port I/O library;
// elsewhere the simulated stand answers both. Nothing in the program but the CAMAC access
// layer and the port library's loader knows which library answers.
#pragma once

#include <string>

#include <type_traits>

// Calling convention of every entry point. On 32-bit Windows it is a build setting
// (PELORIN_CALLING_CONVENTION: stdcall, the default, or cdecl, which defines
// PELORIN_CDECL_ENTRIES) and must match the stand's libraries; the simulated stand is built
// with the same setting. Every other target has one convention and leaves this empty.
#ifndef PELORIN_LIBCALL
#if defined(_WIN32) && !defined(_WIN64)
#if defined(PELORIN_CDECL_ENTRIES)
#define PELORIN_LIBCALL __cdecl
#else
#define PELORIN_LIBCALL __stdcall
#define PELORIN_LIBCALL_STDCALL 1
#endif
#else
#define PELORIN_LIBCALL
#endif
#endif

extern "C" {

// ---- controller library: thirteen ESONE-style entry points ---------------------------
// Every result is an int; the program ignores all of them except cdchn's bit 0.

// (system "unix", interface "pmw", 0, node name, route): opens the route to the node.
typedef int(PELORIN_LIBCALL* CdrouteFn)(const char*, const char*, int, const char* node, int route);
// (branch, 1 = open, route): bit 0 of the result is set when the channel to the branch is open.
typedef int(PELORIN_LIBCALL* CdchnFn)(int branch, int open, int route);
// (branch, 0, 1): declares the controller type of the branch.
typedef int(PELORIN_LIBCALL* CccTypeFn)(int branch, int, int);
// (&ext, b, c, n, a): stores the external address of register (b, c, n, a) in ext.
typedef int(PELORIN_LIBCALL* CdregFn)(int* ext, int b, int c, int n, int a);
// (ext, 0): clears the crate bypass of ext's crate.
typedef int(PELORIN_LIBCALL* CccbypFn)(int ext, int);
// (ext, 0): puts ext's crate on line.
typedef int(PELORIN_LIBCALL* CccoffFn)(int ext, int);
// (ext, 0): clears the dataway inhibit of ext's crate.
typedef int(PELORIN_LIBCALL* CcciFn)(int ext, int);
// (ext): crate clear C on ext's crate.
typedef int(PELORIN_LIBCALL* CcccFn)(int ext);
// (ext): dataway initialise Z on ext's crate.
typedef int(PELORIN_LIBCALL* CcczFn)(int ext);
// (f, ext, &data, &q): one action F at ext; writes send data, reads store the word in it.
typedef int(PELORIN_LIBCALL* CssaFn)(int f, int ext, unsigned short* data, int* q);
// (f, ext, buffer, cb): repeats F at ext while Q, at most cb[0] words into buffer; tally in cb[1].
typedef int(PELORIN_LIBCALL* CsubcFn)(int f, int ext, unsigned short* buffer, int* cb);
// (): non-zero when the last action gave Q.
typedef int(PELORIN_LIBCALL* QrespnFn)(void);
// (): non-zero when the last action gave X; resolved, never called.
typedef int(PELORIN_LIBCALL* XrespnFn)(void);

// ---- port library: five functions ----------------------------------------------------

// Opens the port driver.
typedef void(PELORIN_LIBCALL* OpenDriverFn)(void);
// Closes the port driver.
typedef void(PELORIN_LIBCALL* CloseDriverFn)(void);
// Non-zero when the driver is open.
typedef int(PELORIN_LIBCALL* IsDriverOpenedFn)(void);
// Non-zero when port writes reach the hardware.
typedef int(PELORIN_LIBCALL* ActiveHwFn)(void);
// Writes one byte to an I/O port.
typedef void(PELORIN_LIBCALL* WritePortFn)(unsigned short port, unsigned char value);

}  // extern "C"

// An entry point's exported name and the bytes of arguments it takes off the stack. A
// 32-bit stdcall library built without a definition file exports it under the decorated
// name _name@bytes (_cssa@16); the loader looks for that one when the plain name is missing.
struct StandEntryName {
    const char* name;
    int argumentBytes;
};

// The argument bytes to look for a decorated name with: those of the entry when the entry
// points are stdcall, -1 (no decorated name) otherwise.
constexpr int DecoratedArgumentBytes([[maybe_unused]] const StandEntryName& entry) {
#if defined(PELORIN_LIBCALL_STDCALL)
    return entry.argumentBytes;
#else
    return -1;
#endif
}

// The entry points of each library once resolved; null until then.
struct ControllerEntryPoints {
    CdchnFn cdchn = nullptr;
    CdrouteFn cdroute = nullptr;
    CccTypeFn ccctype = nullptr;
    CdregFn cdreg = nullptr;
    CccbypFn cccbyp = nullptr;
    CccoffFn cccoff = nullptr;
    CcccFn cccc = nullptr;
    CcczFn cccz = nullptr;
    CcciFn ccci = nullptr;
    QrespnFn qrespn = nullptr;
    XrespnFn xrespn = nullptr;
    CssaFn cssa = nullptr;
    CsubcFn csubc = nullptr;
};
struct PortEntryPoints {
    OpenDriverFn openDriver = nullptr;
    CloseDriverFn closeDriver = nullptr;
    IsDriverOpenedFn isDriverOpened = nullptr;
    ActiveHwFn activeHw = nullptr;
    WritePortFn writePort = nullptr;
};

// One row of a library's table of entry points: the exported name and where its address goes
// (a member of the library's entry points, as the member's own function-pointer type).
template <typename EntryPoints>
struct StandEntry {
    StandEntryName name;
    void (*store)(EntryPoints& entries, void* address);
};

// The entry points a member pointer belongs to.
template <typename MemberPointer>
struct EntryPointsOf;
template <typename EntryPoints, typename Fn>
struct EntryPointsOf<Fn EntryPoints::*> {
    using type = EntryPoints;
};

// Stores an address in the member Target of the entry points.
template <auto Target>
void StoreEntry(typename EntryPointsOf<decltype(Target)>::type& entries, void* address) {
    using Fn = std::remove_reference_t<decltype(entries.*Target)>;
    entries.*Target = reinterpret_cast<Fn>(address);
}

// The two tables, in the order the libraries' entry points are resolved.
inline constexpr StandEntry<ControllerEntryPoints> kControllerEntries[13] = {
    {{"cdchn", 12}, &StoreEntry<&ControllerEntryPoints::cdchn>},
    {{"cdroute", 20}, &StoreEntry<&ControllerEntryPoints::cdroute>},
    {{"ccctype", 12}, &StoreEntry<&ControllerEntryPoints::ccctype>},
    {{"cdreg", 20}, &StoreEntry<&ControllerEntryPoints::cdreg>},
    {{"cccbyp", 8}, &StoreEntry<&ControllerEntryPoints::cccbyp>},
    {{"cccoff", 8}, &StoreEntry<&ControllerEntryPoints::cccoff>},
    {{"cccc", 4}, &StoreEntry<&ControllerEntryPoints::cccc>},
    {{"cccz", 4}, &StoreEntry<&ControllerEntryPoints::cccz>},
    {{"ccci", 8}, &StoreEntry<&ControllerEntryPoints::ccci>},
    {{"qrespn", 0}, &StoreEntry<&ControllerEntryPoints::qrespn>},
    {{"xrespn", 0}, &StoreEntry<&ControllerEntryPoints::xrespn>},
    {{"cssa", 16}, &StoreEntry<&ControllerEntryPoints::cssa>},
    {{"csubc", 16}, &StoreEntry<&ControllerEntryPoints::csubc>}};
inline constexpr StandEntry<PortEntryPoints> kPortEntries[5] = {
    {{"OpenDriver", 0}, &StoreEntry<&PortEntryPoints::openDriver>},
    {{"CloseDriver", 0}, &StoreEntry<&PortEntryPoints::closeDriver>},
    {{"IsDriverOpened", 0}, &StoreEntry<&PortEntryPoints::isDriverOpened>},
    {{"ActiveHW", 0}, &StoreEntry<&PortEntryPoints::activeHw>},
    {{"WritePort", 8}, &StoreEntry<&PortEntryPoints::writePort>}};

// The controller library and the port library the program loads, and the node name passed to
// cdroute, as the build set them (PELORIN_CAMAC_LIBRARY, PELORIN_PORT_LIBRARY,
// PELORIN_CAMAC_NODE). They are compiled in camac/StandLibraries.cpp alone, so that one build
// links both the stand's executable and the rehearsal one, which loads the simulated stand,
// from the same program library.
const char* BuiltInControllerLibrary();
const char* BuiltInPortLibrary();
const char* BuiltInControllerNode();

// Where a stand library that did not load was looked for and what to do, naming both
// libraries (as the build set them), for the message of a failed load.
std::string StandLibrariesAdvice();
