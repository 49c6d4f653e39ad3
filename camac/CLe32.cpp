#include "camac/CLe32.h"

namespace le32_module {

namespace {

using camac_controller::CamacCommand;
using camac_controller::CamacWrite;

// Register map at the module's station: the first DAC is written with F16, the second with
// F17, chip c at subaddress c - 1; the control register is F16 A4; F25 A0 fires a pulse.
constexpr int kDac1Function = 16;
constexpr int kDac2Function = 17;
constexpr int kControlFunction = 16;
constexpr int kControlSubaddress = 4;
constexpr int kFireFunction = 25;

}  // namespace

CLe32::CLe32(int station) : station(station) {}

CLe32::~CLe32() = default;

void CLe32::SetStation(short n) {
    station = n;
}

void CLe32::SetDac1(short chip, short code) {
    if (chip != 1 && chip != 2) {
        return;
    }
    this->chip = chip;
    dac1[chip - 1] = code;
    CamacWrite(code, chip - 1, kDac1Function, station);
}

void CLe32::SetDac1Both(short code) {
    SetDac1(1, code);
    SetDac1(2, code);
}

void CLe32::SetDac1On(short code, short station) {
    CamacWrite(code, 0, kDac1Function, station);
    CamacWrite(code, 1, kDac1Function, station);
}

void CLe32::SetDac2(short chip, short code) {
    if (chip != 1 && chip != 2) {
        return;
    }
    this->chip = chip;
    dac2[chip - 1] = code;
    CamacWrite(code, chip - 1, kDac2Function, station);
}

void CLe32::SetDac2Both(short code) {
    SetDac2(1, code);
    SetDac2(2, code);
}

void CLe32::SetDac2On(short code, short station) {
    CamacWrite(code, 0, kDac2Function, station);
    CamacWrite(code, 1, kDac2Function, station);
}

void CLe32::SetControl(int value) {
    CamacWrite(value, kControlSubaddress, kControlFunction, station);
}

void CLe32::SetControlOn(int value, short station) {
    CamacWrite(value, kControlSubaddress, kControlFunction, station);
}

void CLe32::Fire() {
    CamacCommand(0, kFireFunction, station);
}

}  // namespace le32_module
