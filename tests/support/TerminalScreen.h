// What a person sees on a terminal after a program's output: the text as lines, each line
// with carriage returns and overwriting applied, trailing blanks dropped.
#pragma once

#include <string>
#include <vector>

namespace test_files {

// Lines as the terminal shows them: "\r" returns to the start of the line, the characters
// that follow overwrite it, "\n" starts the next line (a pseudo-terminal's "\r\n" included).
inline std::vector<std::string> ScreenLines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

}  // namespace test_files
