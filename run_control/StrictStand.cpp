/*
 * Settles strictness from two sources that meet in one Strictness: an environment variable and the
 * condition file's lines. Either can switch strict on and neither switches it off, so a 0 in one
 * does not undo a 1 in the other. The environment's reader gives up on a bad value; the file's
 * reader goes on to the last line, adding one message per bad line.
 */
#include "run_control/StrictStand.h"
#include "ini/IniText.h"

#include <cstdlib>

namespace {

using ini_text::Trimmed;
using ini_text::Upper;

}  // namespace

bool ReadStrictEnvironment(Strictness& strictness, std::string& problem) {
    const char* value = std::getenv(kStrictVariable);
    // getenv gives null for an unset variable, which a std::string must not be built from.
    const std::string text = value != nullptr ? value : "";
    if (text.empty() || text == "0") {
        return true;
    }
    if (text == "1") {
        strictness.strict = true;
        strictness.source = std::string(kStrictVariable) + "=1 in the environment";
        return true;
    }
    // The text is compared untrimmed, so "01" or "1 " ends here too.
    problem = std::string(kStrictVariable) + "=" + text +
              " in the environment: it takes 0 (a lenient stand) or 1 (a strict stand)";
    return false;
}

void ReadStandSection(const CIniFile& conditionFile, const std::string& name,
                      Strictness& strictness, std::vector<std::string>& problems) {
    const std::string header = Upper(std::string("[") + kStandSection + "]");
    const std::string key = Upper(kStrictKey);
    bool inStand = false;
    bool found = false;
    int number = 0;
    for (const IniLine* line = conditionFile.FirstLine(); line != nullptr; line = line->next) {
        // Counted ahead of every continue, so that skipped lines still move the number in the
        // messages.
        ++number;
        if (line->kind == kIniSection) {
            inStand = Upper(Trimmed(line->text)) == header;
            continue;
        }
        if (!inStand) {
            continue;
        }
        std::string body = line->text;
        // "Strict_Inputs=1 ; bench" is read as "Strict_Inputs=1 "; the messages quote the uncut
        // line.
        const std::size_t semicolon = body.find(';');
        if (semicolon != std::string::npos) {
            body.resize(semicolon);
        }
        // Blank lines and comments say nothing; any other line is no setting of the section.
        if (Trimmed(body).empty()) {
            continue;
        }
        const std::size_t equals = body.find('=');
        const std::string where =
            name + " line " + std::to_string(number) + ": \"" + line->text + "\": ";
        if (equals == std::string::npos || Upper(Trimmed(body.substr(0, equals))) != key) {
            problems.push_back(where + "[" + kStandSection + "] holds only " + kStrictKey +
                               "=0 or " + kStrictKey + "=1");
            continue;
        }
        const std::string value = Trimmed(body.substr(equals + 1));
        if (value != "0" && value != "1") {
            problems.push_back(where + kStrictKey + " takes 0 (a lenient stand) or 1 (a strict " +
                               "stand)");
            continue;
        }
        // A valid 0 also sets found, so 0 followed by 1 stays lenient; a refused value does not.
        // Later lines are still checked.
        if (!found) {
            found = true;
            // If strict is already set, its source stays as it was.
            if (value == "1" && !strictness.strict) {
                strictness.strict = true;
                strictness.source =
                    std::string(kStrictKey) + "=1 in [" + kStandSection + "] of " + name;
            }
        }
    }
}
