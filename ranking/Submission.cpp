/*
 * Maps each Standing to its name and back through one table indexed by the enum's value, so the
 * table must keep the enum's order.
 */
#include "ranking/Submission.h"

namespace {

constexpr const char* kStandingNames[] = {"unverified", "verified", "live"};

} // namespace

const char* standingName(Standing standing) {
    return kStandingNames[static_cast<int>(standing)];
}

std::optional<Standing> standingNamed(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kStandingNames)); ++i)
        if (name == kStandingNames[i])
            return static_cast<Standing>(i);
    return std::nullopt;
}
