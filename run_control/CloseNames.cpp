#include "run_control/CloseNames.h"

#include <algorithm>
#include <cstddef>

namespace {

// Most edits at which a name still counts as close.
constexpr std::size_t kMostEdits = 2;

// The fewest single-letter edits (insert, delete, change, swap of neighbours) from a to b.
std::size_t Edits(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// The word in small letters: letter case alone never makes a name far.
std::string Folded(const std::string& word) {
    std::string folded = word;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// The letters of word that carry its meaning: an option's leading '-' is left out, so
// that "-t" is not taken for one letter of every option.
std::size_t MeaningfulLength(const std::string& word) {
    return word.size() - (word.empty() || word[0] != '-' ? 0 : 1);
}

}  // namespace

std::vector<std::string> CloseNames(const std::string& word,
                                    const std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), word) != names.end() || MeaningfulLength(word) < 2) {
        return {};
    }
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const std::string& name : names) {
        const bool prefix = name.size() > word.size() && name.compare(0, word.size(), word) == 0;
        const std::size_t edits = Edits(Folded(word), Folded(name));
        if (edits <= kMostEdits && edits < name.size()) {
            close.emplace_back(edits, name);
        } else if (prefix) {
            close.emplace_back(kMostEdits + 1, name);
        }
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> result;
    result.reserve(close.size());
    for (const auto& entry : close) {
        result.push_back(entry.second);
    }
    return result;
}

std::string EitherOf(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " or " : ", ";
        }
        text += names[i];
    }
    return text;
}
