// The two libraries the program loads at run time, as tables of entry points.
//
// On the stand these are the CAMAC controller library and the parallel-port I/O library;
// elsewhere the simulated stand answers both. Nothing in the program but the CAMAC access
// layer and the port library stand-in knows which library answers.
#pragma once

// Calling convention of every entry point. The stand's 32-bit libraries may need __stdcall;
// a 64-bit build has one convention and leaves this empty.
#ifndef PELORIN_LIBCALL
#if defined(_WIN32) && !defined(_WIN64)
#define PELORIN_LIBCALL __stdcall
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

// Names under which the entry points are resolved, in the order the connection resolves them.
inline constexpr const char* kControllerEntryNames[13] = {
    "cdchn", "cdroute", "ccctype", "cdreg",  "cccbyp", "cccoff", "cccc",
    "cccz",  "ccci",    "qrespn",  "xrespn", "cssa",   "csubc"};
inline constexpr const char* kPortEntryNames[5] = {"OpenDriver", "CloseDriver", "IsDriverOpened",
                                                   "ActiveHW", "WritePort"};
