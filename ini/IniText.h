// How the stand's INI-like files read a line's text: blanks are spaces and tabs, and names
// compare with the ASCII letters' case ignored. The condition file, the criteria file, the
// plan file and the checks that judge a file as a condition file all read their lines so.
#pragma once

#include <string>

namespace ini_text {

bool IsBlank(char c);

// The text without the blanks at its ends.
std::string Trimmed(const std::string& text);

// The text with its ASCII letters in upper case; every other byte as it is.
std::string Upper(std::string text);

}  // namespace ini_text
