// What the stand's reading rules take otherwise than the operator probably meant, in the
// arguments and in the condition file's values, gathered until the run knows whether its
// stand is strict. Then each is said before the first pulse: as one "pelorin: warning: ..."
// line, or, on a strict stand, as a refusal in the same words ("pelorin: ...").
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "run_control/StrictStand.h"

class InputWarnings {
  public:
    InputWarnings() = default;
    // The warnings the reading of the arguments gave, first.
    explicit InputWarnings(std::vector<std::string> texts) : texts(std::move(texts)) {}

    // One warning's words, without "pelorin: " and the line end.
    void Add(std::string text) { texts.push_back(std::move(text)); }
    bool Empty() const { return texts.empty(); }

    // Says on err, one line each, every warning not said yet: as warnings, or, on a strict
    // stand, as refusals followed by a line that names what makes the stand strict. True
    // when the run may go on: the stand is lenient, or nothing was to be said.
    bool Say(std::ostream& err, const Strictness& stand);

  private:
    std::vector<std::string> texts;
    std::size_t said = 0;
};
