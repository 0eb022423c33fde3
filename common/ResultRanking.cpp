/*
 * Orders standings by score, then erased count; two standings are tied when neither ranks ahead of
 * the other.
 */
#include "common/ResultRanking.h"

namespace ResultRanking {

bool ranksAhead(const Standing& a, const Standing& b) {
    if (a.score != b.score)
        return a.score > b.score;
    return a.erased > b.erased;
}

bool tied(const Standing& a, const Standing& b) {
    return !ranksAhead(a, b) && !ranksAhead(b, a);
}

} // namespace ResultRanking
