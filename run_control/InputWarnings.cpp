#include "run_control/InputWarnings.h"

bool InputWarnings::Say(std::ostream& err, const Strictness& stand) {
    if (said == texts.size()) {
        return true;
    }
    for (; said < texts.size(); ++said) {
        err << (stand.strict ? "pelorin: " : "pelorin: warning: ") << texts[said] << "\n";
    }
    if (stand.strict) {
        err << "pelorin: the stand is strict (" << stand.source
            << "): an input that is not taken as meant refuses the run before the crate is "
               "touched\n";
    }
    return !stand.strict;
}
