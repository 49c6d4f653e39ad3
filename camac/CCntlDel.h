// The two-channel delay unit on the parallel port, loaded bit-serially.
#pragma once

#include <cstdint>
#include <string>

class CCntlDel {
  public:
    CCntlDel();
    ~CCntlDel();
    CCntlDel(const CCntlDel&) = delete;
    CCntlDel& operator=(const CCntlDel&) = delete;

    void PortOpen();
    void PortClose();
    void SetTap(short index);
    void SetDelay(short value, unsigned short channel);
    void Load();
    void Idle();

    short Tap() const { return tap; }
    unsigned short Channel() const { return channel; }
    unsigned short Code(int index) const { return codes[index]; }
    static bool DriverOpen();
    // Why the unit cannot be loaded (the port library is not loaded, or its driver is not
    // open), naming the library; empty when it can.
    static std::string Problem();

  private:
    void WriteData(uint8_t value);
    void WriteControl(uint8_t value);
    void PulseBit(uint8_t value);

    short tap = -1;
    unsigned short channel;
    unsigned short codes[2];
};
