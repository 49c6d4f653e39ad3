#include "camac/CCntlDel.h"

#include "camac/PortLibrary.h"
#include "camac/StandLibraries.h"

namespace {

// Data register of the parallel port; its control register follows two addresses above.
constexpr unsigned short kPortBase = 0x378;
constexpr unsigned short kControlPort = kPortBase + 2;

// Data-register lines: bit 0 clocks, bit 6 carries the serial data, bit 1 is high outside
// a load.
constexpr uint8_t kClock = 0x01;
constexpr uint8_t kOneBit = 0x40;
constexpr uint8_t kZeroBit = 0x00;
constexpr uint8_t kQuiet = 0x02;
constexpr uint8_t kControlIdle = 0x02;
constexpr uint8_t kControlOff = 0x00;

// Whether the port driver is open: one for the process, shared by every instance.
bool driverOpen = false;

}  // namespace

CCntlDel::CCntlDel() : channel(1), codes{0, 0} {
    if (!driverOpen) {
        PortOpen();
    }
}

CCntlDel::~CCntlDel() {
    if (driverOpen) {
        PortClose();
    }
}

bool CCntlDel::DriverOpen() {
    return driverOpen;
}

std::string CCntlDel::Problem() {
    const std::string library = port_library::PortLibraryProblem();
    if (!library.empty()) {
        return "the port library is not loaded (" + library + "; " + StandLibrariesAdvice() + ")";
    }
    if (!driverOpen) {
        return std::string("the port driver is not open (") + port_library::PortLibraryName() +
               " is loaded, but its IsDriverOpened gives 0 after OpenDriver)";
    }
    return "";
}

void CCntlDel::PortOpen() {
    port_library::OpenDriver();
    port_library::WritePort(kControlPort, kControlOff);
    driverOpen = port_library::IsDriverOpened() != 0;
}

void CCntlDel::PortClose() {
    driverOpen = false;
    port_library::WritePort(kControlPort, kControlOff);
    port_library::CloseDriver();
}

void CCntlDel::SetTap(short index) {
    tap = index;
}

void CCntlDel::SetDelay(short value, unsigned short channel) {
    if (channel != 1 && channel != 2) {
        return;
    }
    this->channel = channel;
    codes[channel - 1] = static_cast<unsigned short>(value);
}

void CCntlDel::Load() {
    // The unit takes 40 bits: channel 2's code (bit 3 first), the tap pattern (bit 0
    // first), channel 1's code, the tap pattern again.
    WriteControl(kControlIdle);
    WriteData(kQuiet);
    const int codeOrder[2] = {1, 0};
    for (const int codeIndex : codeOrder) {
        for (unsigned mask = 8; mask != 0; mask >>= 1) {
            PulseBit((codes[codeIndex] & mask) != 0 ? kOneBit : kZeroBit);
        }
        for (short i = 0; i < 16; ++i) {
            PulseBit(tap == i ? kOneBit : kZeroBit);
        }
    }
    WriteData(kQuiet);
}

void CCntlDel::Idle() {
    WriteControl(kControlIdle);
}

void CCntlDel::WriteData(uint8_t value) {
    if (port_library::ActiveHW() == 0) {
        return;
    }
    port_library::WritePort(kPortBase, value);
}

void CCntlDel::WriteControl(uint8_t value) {
    if (port_library::ActiveHW() == 0) {
        return;
    }
    port_library::WritePort(kControlPort, value);
}

void CCntlDel::PulseBit(uint8_t value) {
    if (port_library::ActiveHW() == 0) {
        return;
    }
    port_library::WritePort(kPortBase, value);
    port_library::WritePort(kPortBase, static_cast<uint8_t>(value + kClock));
    port_library::WritePort(kPortBase, value);
}
