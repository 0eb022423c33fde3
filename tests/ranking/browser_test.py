#!/usr/bin/env python3
"""The ranking's pages in a real headless Chromium with JavaScript off: hand in a result with
its replay file through the form, find it on the board with its mark and replay link, follow a
filled-in submit link as the game's report makes one. Screenshots of the board and the form at
desktop and phone widths go to $SINKWIN_RANKING_SHOT_DIR."""
import os
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ranking_lib import (NotReady, Server, hand_in, log_tail, make_replay,  # noqa: E402
                         score_code)

SHOTS = os.environ.get("SINKWIN_RANKING_SHOT_DIR", tempfile.gettempdir())
DESKTOP, PHONE = (1100, 900), (390, 844)


class Pages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = Server(os.path.join(cls.folder.name, "r.sqlite"), "--rate-limit", "0")
        cls.base = f"http://127.0.0.1:{cls.server.port}"
        players = ["ゆうこ", "ken", "シンクウィン名人", "<script>\u202e\"x\"&'", "たろう",
                   "LongNameLongName1234", "\U0001F3AEゲーマー", "はなこ"]
        for i, name in enumerate(players):
            game = cls.play(f"p{i}.swr", "--level", 3, "--seed", 100 + i, "--ticks", 600 - 50 * i)
            assert cls.server.submit(hand_in(game, name))[0] == 201
        # One game played live, from the board's own ticket.
        ticket = cls.server.take_ticket()
        game = cls.play("live.swr", "--level", 3, "--seed", ticket["seed"], "--ticket",
                        ticket["ticket"], "--ticks", 150)
        assert cls.server.submit(hand_in(game, "ライブの人"))[1]["standing"] == "live"
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        cls.profile = tempfile.TemporaryDirectory()
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--lang=ja",
                     f"--user-data-dir={cls.profile.name}"]:
            options.add_argument(flag)
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
        # Ready when chromedriver answers (selenium waits for its port) and has started
        # Chromium for the session (chromedriver waits for Chromium's DevTools to answer).
        driver_log = os.path.join(cls.folder.name, "chromedriver.log")
        try:
            cls.browser = webdriver.Chrome(
                service=Service("/usr/bin/chromedriver", log_path=driver_log), options=options)
        except WebDriverException as error:
            cls.server.stop()
            message = " ".join(str(error.msg or error).split())
            raise NotReady(f"Chromium through chromedriver is not ready ({message}); "
                           f"{log_tail(driver_log)}") from None
        cls.browser.set_page_load_timeout(30)
        # A form sent without JavaScript is a navigation the click does not wait for: look for
        # what the next page shows until it is there.
        cls.browser.implicitly_wait(10)

    @classmethod
    def play(cls, name, *options):
        path = os.path.join(cls.folder.name, name)
        return dict(make_replay(path, *options), path=path)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        cls.profile.cleanup()
        cls.folder.cleanup()

    def open(self, path, size=DESKTOP):
        self.browser.set_window_size(*size)
        self.browser.get(self.base + path)

    def shot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        self.browser.save_screenshot(os.path.join(SHOTS, name + ".png"))

    def fits(self):
        return self.browser.execute_script(
            "return document.documentElement.scrollWidth <= window.innerWidth")

    def test_hand_in_through_the_form_and_find_it_on_the_board(self):
        self.open("/submit")
        self.shot("ranking-submit-desktop")
        game = self.play("browser.swr", "--level", 3, "--seed", 7, "--ticks", 900)
        Select(self.browser.find_element(By.NAME, "level")).select_by_value("3")
        for field in ("score", "erased", "code"):
            self.browser.find_element(By.NAME, field).send_keys(str(game[field]))
        self.browser.find_element(By.NAME, "name").send_keys("ブラウザの人")
        self.browser.find_element(By.NAME, "replay").send_keys(game["path"])
        self.browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.assertIn("登録しました", self.browser.find_element(By.CSS_SELECTOR, ".verdict").text)
        self.shot("ranking-answer-desktop")
        self.browser.find_element(By.LINK_TEXT, "ランキングで見る").click()
        marked = self.browser.find_element(By.CSS_SELECTOR, "tr.mark")
        self.assertIn("ブラウザの人", marked.text)
        self.assertIn(f"{game['score']:,}", marked.text)
        # Its mark links its replay; the live game's mark is the live one.
        link = marked.find_element(By.LINK_TEXT, "○検証")
        self.assertRegex(link.get_attribute("href"), r"/api/results/\d+/replay$")
        live = self.browser.find_element(By.XPATH, "//tr[contains(., 'ライブの人')]")
        self.assertEqual(live.find_element(By.CSS_SELECTOR, "a.proof.live").text, "◎ライブ")
        self.assertIn("◎ライブ:", self.browser.find_element(By.CSS_SELECTOR, ".legend").text)
        # The hostile name is shown as the text it is.
        self.assertIn("<script>", self.browser.find_element(By.TAG_NAME, "table").text)
        self.open("/?level=3")
        self.shot("ranking-board-desktop")

        self.open("/?level=3&name=" + "ブラウザの人")
        self.assertIn("位の場所へ", self.browser.page_source)

    def test_a_filled_in_link_needs_a_name_and_the_replay(self):
        game = self.play("link.swr", "--level", 2, "--seed", 8, "--ticks", 500)
        self.open(f"/submit?level=2&score={game['score']}&erased={game['erased']}"
                  f"&code={game['code']}")
        values = {f: self.browser.find_element(By.NAME, f).get_attribute("value")
                  for f in ("level", "score", "erased", "code")}
        self.assertEqual(values, {"level": "2", "score": str(game["score"]),
                                  "erased": str(game["erased"]), "code": game["code"]})
        self.browser.find_element(By.NAME, "name").send_keys("リンクの人")
        self.browser.find_element(By.NAME, "replay").send_keys(game["path"])
        self.browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.assertIn("登録しました", self.browser.find_element(By.CSS_SELECTOR, ".verdict").text)

    def test_forged_results_are_refused_on_the_page(self):
        self.open("/submit?level=3&score=60001&erased=0&code=e85715c3&name=ずる")
        self.browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        verdict = self.browser.find_element(By.CSS_SELECTOR, ".verdict").text
        self.assertIn("出せない結果", verdict)
        self.shot("ranking-refused-desktop")
        # The code anyone can compute, without a game to show for it.
        self.open(f"/submit?level=5&score=100000000&erased=20000"
                  f"&code={score_code(5, 100000000, 20000)}&name=md5sum")
        self.browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        verdict = self.browser.find_element(By.CSS_SELECTOR, ".verdict").text
        self.assertIn("リプレイのついた結果だけ", verdict)

    def test_the_games_icon_is_in_the_caption(self):
        self.open("/")
        width = self.browser.execute_script(
            "return document.querySelector('.caption img').naturalWidth")
        self.assertGreater(width, 0)

    def test_phone_width(self):
        for path, name in (("/?level=3", "ranking-board-phone"),
                           ("/submit?level=1", "ranking-submit-phone")):
            with self.subTest(path):
                self.open(path, PHONE)
                self.assertTrue(self.fits(), "the page is wider than a phone")
                self.shot(name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
