#include "ranking/BoardCache.h"

#include <QTest>

using namespace std::chrono_literals;

// Rendered board pages, on a clock the test moves.
class BoardCacheTest : public QObject {
    Q_OBJECT

private slots:
    void pagesAreSharedForTheirTime();
};

void BoardCacheTest::pagesAreSharedForTheirTime() {
    BoardCache cache(1s);
    int renders = 0;
    const auto render = [&] { return "page " + std::to_string(++renders); };
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    QCOMPARE(*cache.get("1/1", render, t0), "page 1");
    QCOMPARE(*cache.get("1/1", render, t0 + 999ms), "page 1");
    QCOMPARE(*cache.get("1/2", render, t0 + 999ms), "page 2");
    QCOMPARE(*cache.get("1/1", render, t0 + 1s), "page 3");
    // Past its size it renders every page but keeps no more.
    for (std::size_t i = 0; i < 2 * BoardCache::kMaxPages; ++i)
        cache.get("many/" + std::to_string(i), render, t0 + 1s);
    QCOMPARE(*cache.get("1/1", render, t0 + 1500ms), "page 3");
    const int before = renders;
    cache.get("many/" + std::to_string(2 * BoardCache::kMaxPages - 1), render, t0 + 1500ms);
    QCOMPARE(renders, before + 1);
}

QTEST_GUILESS_MAIN(BoardCacheTest)
#include "BoardCacheTest.moc"
