/*
 * Holds the fixed table of joke kinds and, computed at compile time, the first row and row count
 * of each category, so count and find answer by array lookup; find turns a category and a 1-based
 * index into a row, findTemplate searches by template id.
 */
#include "model/JokeCatalogue.h"

#include <array>

namespace JokeCatalogue {
namespace {

// In the order of the draw: within a category, the first row is index 1.
constexpr JokeKind kKinds[] = {
    {0, 135, "CAllOkDialog", 103, 49},
    {0, 136, "COutOfMemoryDialog", 103, 49},
    {0, 139, "CFileReadErrorDialog", 144, 49},
    {0, 140, "CByDesignDialog", 103, 49},
    {0, 141, "CSayingDialog", 103, 49},
    {0, 142, "CY2kReadyDialog", 103, 49},
    {0, 143, "CRestartDialog", 103, 49},
    {0, 144, "CTakeItEasyDialog", 103, 49},
    {0, 146, "CHypnosisDialog", 119, 49},
    {0, 148, "CWillpowerDialog", 103, 49},
    {0, 149, "CFightingSpiritDialog", 103, 49},
    {0, 150, "CSnortDialog", 103, 49},
    {0, 151, "CBrainPlayDialog", 109, 49},
    {0, 157, "CNosebleedDialog", 109, 49},
    {0, 163, "CBlooperPlayDialog", 103, 49},
    {0, 171, "CDialUpDialog", 209, 49},
    {0, 174, "CPrintingDialog", 123, 69},
    {1, 130, "CAreYouWorkingDialog", 103, 49},
    {1, 137, "CExitConfirmDialog", 119, 49},
    {1, 145, "CLendMoneyDialog", 119, 49},
    {1, 147, "CCrashReportDialog", 263, 58},
    {1, 152, "CWhatAreYouDoingDialog", 103, 49},
    {1, 153, "CDontEraseMeDialog", 114, 49},
    {1, 154, "CInLoveDialog", 103, 49},
    {1, 155, "CTonightDialog", 103, 49},
    {1, 158, "CFakeGameOverDialog", 103, 49},
    {1, 160, "CPlaceNameQuizDialog", 134, 49},
    {1, 161, "CReverseQuizDialog", 115, 49},
    {1, 173, "CVirusWarningDialog", 119, 49},
    {2, 156, "CChallengeDialog", 124, 49},
};

// Where each category's rows begin and how many there are, counted once from the rows.
struct Range {
    int first = 0;
    int count = 0;
};

// One pass over the rows: the first row of a category sets its start, each row adds one. The table
// gives category 0 rows 0 to 16, category 1 rows 17 to 28, category 2 row 29.
constexpr std::array<Range, kCategoryCount> categoryRanges() {
    std::array<Range, kCategoryCount> ranges{};
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
        Range& r = ranges[static_cast<std::size_t>(kKinds[i].category)];
        // A category without rows keeps first 0 and count 0, so find rejects every index for it.
        if (r.count == 0)
            r.first = i;
        ++r.count;
    }
    return ranges;
}

// The rows of a category must stand together, or an index would not name one row.
constexpr bool categoriesContiguous() {
    for (int i = 1; i < static_cast<int>(std::size(kKinds)); ++i)
        if (kKinds[i].category < kKinds[i - 1].category)
            return false;
    return true;
}
// Checked at compile time: a table that splits a category fails the build.
static_assert(categoriesContiguous(), "the rows of a category stand together, in category order");

constexpr std::array<Range, kCategoryCount> kRanges = categoryRanges();

} // namespace

std::span<const JokeKind> kinds() { return kKinds; }

int count(int category) {
    if (category < 0 || category >= kCategoryCount)
        return 0;
    return kRanges[static_cast<std::size_t>(category)].count;
}

const JokeKind* find(int category, int index) {
    // count returns 0 for an unknown category, so this test also rejects categories outside 0 to
    // 2.
    if (index < 1 || index > count(category))
        return nullptr;
    // Example: find(1, 3) is row 17 + 3 - 1 = 19.
    return &kKinds[kRanges[static_cast<std::size_t>(category)].first + index - 1];
}

const JokeKind* findTemplate(int templateId) {
    // A linear search; with duplicate template ids the first row wins.
    for (const JokeKind& kind : kKinds)
        if (kind.templateId == templateId)
            return &kind;
    return nullptr;
}

} // namespace JokeCatalogue
