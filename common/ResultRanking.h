#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The order of verified results in a ranking: the higher score first, then the more dialogs
// erased; equal results keep the order they came in and share a rank.
namespace ResultRanking {

struct Standing {
    int score;
    int erased;
};

// True when `a` ranks ahead of `b`.
bool ranksAhead(const Standing& a, const Standing& b);
// True when neither ranks ahead of the other.
bool tied(const Standing& a, const Standing& b);

// Sorts `results` best first; `standing(result)` gives a result's Standing.
template <typename T, typename StandingOf>
void sortBestFirst(std::vector<T>& results, StandingOf standing) {
    std::stable_sort(results.begin(), results.end(),
                     [&](const T& a, const T& b) { return ranksAhead(standing(a), standing(b)); });
}

// The ranks of results sorted best first: tied results share a rank, and the next different
// one takes its place in the order (1, 2, 2, 4).
template <typename T, typename StandingOf>
std::vector<std::size_t> ranks(const std::vector<T>& sorted, StandingOf standing) {
    std::vector<std::size_t> rankOf(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        rankOf[i] =
            i > 0 && tied(standing(sorted[i]), standing(sorted[i - 1])) ? rankOf[i - 1] : i + 1;
    return rankOf;
}

} // namespace ResultRanking
