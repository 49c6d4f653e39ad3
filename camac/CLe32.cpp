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

// One DAC of both chips of the module at a station, kept nowhere.
void WriteBothChips(int function, short code, short station) {
    CamacWrite(code, 0, function, station);
    CamacWrite(code, 1, function, station);
}

}  // namespace

CLe32::CLe32(int station) : station(station) {}

CLe32::~CLe32() = default;

void CLe32::SetStation(short n) {
    station = n;
}

void CLe32::SetDac1(short chip, short code) {
    SetDacOfChip(kDac1Function, dac1, chip, code);
}

void CLe32::SetDac1Both(short code) {
    SetDac1(1, code);
    SetDac1(2, code);
}

void CLe32::SetDac1On(short code, short station) {
    WriteBothChips(kDac1Function, code, station);
}

void CLe32::SetDac2(short chip, short code) {
    SetDacOfChip(kDac2Function, dac2, chip, code);
}

void CLe32::SetDac2Both(short code) {
    SetDac2(1, code);
    SetDac2(2, code);
}

void CLe32::SetDac2On(short code, short station) {
    WriteBothChips(kDac2Function, code, station);
}

// One DAC of one chip: chips other than 1 and 2 are ignored; the code is kept for reading
// back and written to the chip's subaddress.
void CLe32::SetDacOfChip(int function, short (&codes)[2], short chip, short code) {
    if (chip != 1 && chip != 2) {
        return;
    }
    this->chip = chip;
    codes[chip - 1] = code;
    CamacWrite(code, chip - 1, function, station);
}

void CLe32::SetControl(int value) {
    CamacWrite(value, kControlSubaddress, kControlFunction, station);
}

void CLe32::SetControlOn(int value, short station) {
    CamacWrite(value, kControlSubaddress, kControlFunction, station);
}

void CLe32::Fire() {
    CamacCommand(0, kFireFunction, station);
    ++pulsesFired;
}

}  // namespace le32_module
