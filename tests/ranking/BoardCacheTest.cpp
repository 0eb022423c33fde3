#include "ranking/BoardCache.h"

#include <QTest>

#include <latch>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

// Rendered board pages, on a clock the test moves.
class BoardCacheTest : public QObject {
    Q_OBJECT

private slots:
    void pagesAreSharedForTheirTime();
    void readersGetTheOldPageWhileOneRenders();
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

void BoardCacheTest::readersGetTheOldPageWhileOneRenders() {
    BoardCache cache(1s);
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    cache.get("1/1", [] { return std::string("old"); }, t0);
    std::latch rendering(1), done(1);
    std::thread renewer([&] {
        cache.get(
            "1/1",
            [&] {
                rendering.count_down();
                done.wait();
                return std::string("new");
            },
            t0 + 2s);
    });
    rendering.wait();
    // Another reader while the page is being rendered: the old page, and no second rendering.
    int renders = 0;
    const auto counted = [&] { return "render " + std::to_string(++renders); };
    QCOMPARE(*cache.get("1/1", counted, t0 + 2s), "old");
    QCOMPARE(renders, 0);
    done.count_down();
    renewer.join();
    QCOMPARE(*cache.get("1/1", counted, t0 + 2s), "new");

    // A rendering that fails leaves the page to the next reader to render.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             cache.get("1/1", []() -> std::string { throw std::runtime_error("db"); },
                                       t0 + 4s));
    QCOMPARE(*cache.get("1/1", counted, t0 + 4s), "render 1");
}

QTEST_GUILESS_MAIN(BoardCacheTest)
#include "BoardCacheTest.moc"
