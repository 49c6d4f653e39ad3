// The LE32 generator/DAC module: two DACs per chip, a control register and a test pulse.
#pragma once

#include "camac/Camac_73a.h"

namespace le32_module {

class CLe32 : public camac_controller::CCamac {
  public:
    explicit CLe32(int station);
    ~CLe32() override;

    void SetStation(short n);
    int Station() const { return station; }

    void SetDac1(short chip, short code);
    void SetDac1Both(short code);
    static void SetDac1On(short code, short station);
    void SetDac2(short chip, short code);
    void SetDac2Both(short code);
    static void SetDac2On(short code, short station);
    void SetControl(int value);
    static void SetControlOn(int value, short station);
    void Fire();
    // The pulses Fire has fired since the module object was made, for the run record.
    long long PulsesFired() const { return pulsesFired; }

    short Chip() const { return chip; }
    // index must be 0 or 1, the chip number less one: Dac1(1) is chip 2's code.
    short Dac1(int index) const { return dac1[index]; }
    short Dac2(int index) const { return dac2[index]; }

  private:
    void SetDacOfChip(int function, short (&codes)[2], short chip, short code);

    int station;
    short chip = 0;
    short dac1[2] = {0, 0};
    short dac2[2] = {0, 0};
    long long pulsesFired = 0;
};

}  // namespace le32_module
