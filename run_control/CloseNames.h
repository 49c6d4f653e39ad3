// Which names of a list a mistyped word was probably meant as: those one or two letters off
// it (a letter missing, added, changed, or two neighbours swapped), or that begin with it; letter
// case aside.
#pragma once

#include <string>
#include <vector>

// The names close to word, the closest first, each at most once; none when word is one of
// them. A word of one letter is too short to guess from.
std::vector<std::string> CloseNames(const std::string& word, const std::vector<std::string>& names);

// The names joined for a message: "a", "a or b", "a, b or c".
std::string EitherOf(const std::vector<std::string>& names);
