// Whether the stand is strict: a run there is refused on every input that the reading rules
// take otherwise than meant, instead of warning and going on. The condition file makes its
// stand strict with Strict_Inputs=1 in a section [Stand]; the environment makes every run of
// the machine strict with PELORIN_STRICT=1, so that a mistyped condition file's name, which
// no condition file can catch, is refused too.
#pragma once

#include <string>
#include <vector>

#include "ini/CIniFile.h"

// The environment's setting of a strict stand.
inline constexpr const char* kStrictVariable = "PELORIN_STRICT";
// The condition file's section and key of a strict stand.
inline constexpr const char* kStandSection = "Stand";
inline constexpr const char* kStrictKey = "Strict_Inputs";

struct Strictness {
    bool strict = false;
    std::string source;  // what makes the stand strict, for the refusal's last line
};

// The environment's setting: unset, empty or "0" is no strict stand, "1" is one. False, with
// the refusal's words in problem, for any other value: a stand meant to be strict must not run
// as a lenient one on a mistyped setting.
bool ReadStrictEnvironment(Strictness& strictness, std::string& problem);

// The condition file's [Stand] sections (letter case aside, as the store finds sections):
// Strict_Inputs=1 makes the stand strict, Strict_Inputs=0 leaves it lenient; the first such
// key counts, as the store reads it. Every other key line of a [Stand] section, and a value
// other than 0 or 1, goes into problems with its line (each a refusal's words). name is the
// condition file's name in the messages.
void ReadStandSection(const CIniFile& conditionFile, const std::string& name,
                      Strictness& strictness, std::vector<std::string>& problems);
