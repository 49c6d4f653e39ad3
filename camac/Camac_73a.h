// CAMAC access layer: the one controller connection of the process and single CAMAC
// actions through the controller library loaded at run time.
//
// The connection is module-wide. The first module object opens it, the last one to go
// releases the library. Without a connection no entry point is called: reads give 0 and
// Q is false.
#pragma once

#include <cstdint>
#include <string>

namespace camac_controller {

// Opens the connection when none is open and counts the caller as one user. When the
// channel to the branch does not open, the process ends with status 1 (with a message on
// standard error).
void CamacOpen();
// Counts one user less; the last user releases the library.
void CamacClose();

// One action F at (branch, crate, n, a) with the low 16 bits of data as data word.
void CamacWrite(int data, int a, int f, int n);
// One read action F at (branch, crate, n, a); the word read, 0 when none was stored.
uint16_t CamacRead(int a, int f, int n);
// Repeats the last single action (same register and F) as a read.
uint16_t CamacReread();
// One action F at (branch, crate, n, a) that sends the data word the previous action left.
void CamacCommand(int a, int f, int n);
// Q response of the last action.
bool CamacQ();
// Q that the controller handed back with the last single action (write, read, command),
// kept from that action itself: asking for it makes no call into the library.
bool CamacLastQ();
// Branch of every later register declaration.
void CamacSetBranch(int b);
// Dataway initialise Z on the crate of the register declared last.
void CamacInitialize();

// True while a connection is open (library loaded, every entry point resolved).
bool CamacConnected();
// Why the last open left no connection: library name and system reason; empty otherwise.
const std::string& CamacConnectionProblem();
// Number of module objects that use the connection.
int CamacUserCount();
// Library that the next fresh open loads (a bare file name or a path); an empty name
// restores the built-in one. An open connection is not affected.
void CamacSetLibraryName(const std::string& name);
// Node name that the next fresh open passes to cdroute; an empty name restores the
// built-in one (the build setting PELORIN_CAMAC_NODE). False, with the setting unchanged,
// for a name of more than 79 characters: the route takes no longer one. An open connection
// is not affected.
bool CamacSetNodeName(const std::string& name);

// Base of the module classes: constructing one opens or joins the connection,
// destroying one leaves it.
class CCamac {
  public:
    CCamac();
    virtual ~CCamac();
    CCamac(const CCamac&) = delete;
    CCamac& operator=(const CCamac&) = delete;

    // 16-bit block transfer of up to count words with function f at the register declared
    // last, into buffer from its first element on. Make it directly after a single action
    // at the wanted register.
    void CamacBlockRead(int f, uint16_t buffer[], int count);
};

}  // namespace camac_controller
