#include "ranking/BoardCache.h"

#include <QTest>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string_view>

using namespace std::chrono_literals;

namespace {

// A rendering held until the test lets it go (or half a minute passed, so that a cache that
// renders in its reader's place fails the test rather than hanging it).
struct HeldRender {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    BoardCache::Render render(std::string text) {
        return [this, text] {
            started.set_value();
            released.wait_for(30s);
            return text;
        };
    }
};

} // namespace

// Rendered board pages, on a clock the test moves; old pages are renewed on the cache's thread.
class BoardCacheTest : public QObject {
    Q_OBJECT

private slots:
    void pagesAreSharedForTheirTime();
    void oldPagesAreRenewedBehindTheirReaders();
    void aFailedRenewalIsTriedAgain();
    void readersOfAColdPageShareItsRendering();
    void destroyedWhileRenewing();
};

void BoardCacheTest::pagesAreSharedForTheirTime() {
    BoardCache cache(1s);
    std::atomic<int> renders = 0;
    const auto render = [&] { return "page " + std::to_string(++renders); };
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    QCOMPARE(*cache.get("1/1", render, t0), "page 1");
    QCOMPARE(*cache.get("1/1", render, t0 + 999ms), "page 1");
    QCOMPARE(*cache.get("1/2", render, t0 + 999ms), "page 2");
    QCOMPARE(*cache.get("1/1", render, t0 + 1s), "page 1"); // renewed behind this reader
    QTRY_COMPARE(*cache.get("1/1", render, t0 + 1s), "page 3");
    // Past its size it renders every page but keeps no more.
    for (std::size_t i = 0; i < 2 * BoardCache::kMaxPages; ++i)
        cache.get("many/" + std::to_string(i), render, t0 + 1s);
    QCOMPARE(*cache.get("1/1", render, t0 + 1500ms), "page 3");
    const int before = renders;
    cache.get("many/" + std::to_string(2 * BoardCache::kMaxPages - 1), render, t0 + 1500ms);
    QCOMPARE(renders, before + 1);
}

void BoardCacheTest::oldPagesAreRenewedBehindTheirReaders() {
    BoardCache cache(1s);
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    cache.get(
        "1/1", [] { return std::string("old"); }, t0);
    cache.get(
        "1/2", [] { return std::string("other"); }, t0);
    HeldRender held;
    // The reader that finds the page old is given it at once, while the new one renders.
    QCOMPARE(*cache.get("1/1", held.render("new"), t0 + 2s), "old");
    held.started.get_future().wait();
    std::atomic<int> renders = 0;
    const auto counted = [&] { return "render " + std::to_string(++renders); };
    QCOMPARE(*cache.get("1/1", counted, t0 + 2s), "old");   // no second renewal of the page
    QCOMPARE(*cache.get("1/2", counted, t0 + 2s), "other"); // queued behind it
    QCOMPARE(renders, 0);
    held.release.set_value();
    QTRY_COMPARE(*cache.get("1/1", counted, t0 + 2s), "new");
    QTRY_COMPARE(*cache.get("1/2", counted, t0 + 2s), "render 1");
    QCOMPARE(renders, 1);
}

void BoardCacheTest::aFailedRenewalIsTriedAgain() {
    std::atomic<int> reported = 0;
    BoardCache cache(1s, [&](const char* what) { reported += std::string_view(what) == "db"; });
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    // A page never kept is rendered by its reader, whom a failure reaches.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        cache.get(
            "1/1", []() -> std::string { throw std::runtime_error("db"); }, t0));
    cache.get(
        "1/1", [] { return std::string("old"); }, t0);
    std::atomic<int> failures = 0;
    const auto failing = [&]() -> std::string {
        ++failures;
        throw std::runtime_error("db");
    };
    QCOMPARE(*cache.get("1/1", failing, t0 + 2s), "old");
    QTRY_COMPARE(reported, 1);
    // The old page stays, and a later reader queues the renewal again.
    std::atomic<int> renders = 0;
    const auto counted = [&] { return "render " + std::to_string(++renders); };
    QTRY_COMPARE(*cache.get("1/1", counted, t0 + 3s), "render 1");
    QCOMPARE(failures, 1);
    QCOMPARE(reported, 1); // the first reader's failure is its own to report
}

void BoardCacheTest::readersOfAColdPageShareItsRendering() {
    BoardCache cache(1s);
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    std::atomic<int> renders = 0;
    const auto counted = [&] { return "render " + std::to_string(++renders); };
    // Readers that come while the first one renders the page wait for its rendering, and so
    // for its failure.
    for (const bool fails : {true, false}) {
        HeldRender held;
        auto first = std::async(std::launch::async, [&] {
            return *cache.get(
                "1/1",
                [&] {
                    held.render("first")();
                    if (fails)
                        throw std::runtime_error("db");
                    return std::string("first");
                },
                t0);
        });
        held.started.get_future().wait();
        auto later = std::async(std::launch::async, [&] { return *cache.get("1/1", counted, t0); });
        QVERIFY(later.wait_for(50ms) == std::future_status::timeout);
        held.release.set_value();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, first.get());
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, later.get());
        } else {
            QCOMPARE(first.get(), "first");
            QCOMPARE(later.get(), "first");
        }
    }
    QCOMPARE(renders, 0);
    QCOMPARE(*cache.get("1/1", counted, t0), "first");
}

void BoardCacheTest::destroyedWhileRenewing() {
    const auto t0 = BoardCache::Clock::time_point() + 1h;
    const auto held = std::make_shared<HeldRender>();
    const auto owned = std::make_shared<int>(); // held by the queued renderings
    std::future<void> destroyed;
    {
        auto cache = std::make_unique<BoardCache>(1s);
        for (const char* key : {"1/1", "1/2"})
            cache->get(
                key, [] { return std::string("old"); }, t0);
        cache->get(
            "1/1", [render = held->render("new"), owned] { return render(); }, t0 + 2s);
        cache->get(
            "1/2", [owned] { return std::string("never"); }, t0 + 2s);
        held->started.get_future().wait();
        // The destructor waits for the rendering under way and drops the one queued.
        destroyed =
            std::async(std::launch::async, [cache = std::move(cache)]() mutable { cache.reset(); });
    }
    QVERIFY(destroyed.wait_for(50ms) == std::future_status::timeout);
    held->release.set_value();
    destroyed.get();
    QCOMPARE(owned.use_count(), 1);
}

QTEST_GUILESS_MAIN(BoardCacheTest)
#include "BoardCacheTest.moc"
