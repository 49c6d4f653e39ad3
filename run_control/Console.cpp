/*
 * Writes the program's fixed texts to a stream handed in and tells whether output has arrived.
 * Each print function ends with a flush but does not look at the stream's state, so a failed write
 * shows only when OutputReached is called afterwards on the same stream.
 */
#include "run_control/Console.h"

#include <cerrno>
#include <cstring>

void PrintBanner(std::ostream& out) {
    out << "Pelorin " PELORIN_VERSION " - chip test stand measurement run\n\n" << std::flush;
}

void PrintHint(std::ostream& out) {
    out << "  for help use keys -help or ?\n\n" << std::flush;
}

void PrintHelp(std::ostream& out) {
    out << "  -measurement [string] : CountVsDac, TimeVsDac, "
           "TimeVsDelay, CountVsTime\n"
           "  -codes [ min max step ] : 3 Integer\n"
           "  -pulses [ pulses ] : Integer, 1..100,000\n"
           "  -time [ min max ] : 2 Integer, 0..511 [nS]\n"
           "  -tdc [ tdc_station_number ] : Integer, 1..23\n"
           "  -le32 [ generator_station_number ] : Integer, 1..23\n"
           "  -le32_trh [ threshold_station_number ] : Integer, 1..23\n"
           "  -threshold [ threshold_code ] : Integer, 0..255\n"
           "  -dir [ directory_to_save ] : String, up to 255 chars\n"
           "  -slot1 [ file_name ] : String, up to 80 chars\n"
           "  -slot2 [ file_name ] : String, up to 80 chars\n"
           "  -add1 [ file_name ] : String, up to 80 chars\n"
           "  -add2 [ file_name ] : String, up to 80 chars\n"
           "  -files [ file_name_template ] : "
           "name can include \"run\", \"slot\", \"cond\", \"chip\"\n"
           "  -files_add [ file_name_template ] : for additional files, "
           "( same as for key -files )\n"
           "  -ini [ configure_file_name ] : String, up to 80 chars\n"
        << std::flush;
}

bool OutputReached(std::ostream& out, std::ostream& err) {
    // Cleared first, so that a reason left by an earlier, unrelated call is not reported as the
    // reason for this failure.
    errno = 0;
    out.flush();
    if (out.good()) {
        return true;
    }
    // Said once: the stream stays failed, and the reason is known only where it first failed.
    static bool told = false;
    // One flag serves all calls, whatever streams they pass: after the first message a failure
    // shows only in the returned false.
    if (!told) {
        // Taken before anything goes to err, since writing there can change errno. It may still be
        // 0, and then the general text is said.
        const int reason = errno;
        err << "pelorin: cannot write standard output: "
            << (reason != 0 ? std::strerror(reason) : "the text did not reach it") << std::endl;
        told = true;
    }
    return false;
}
