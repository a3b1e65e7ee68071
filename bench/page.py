#!/usr/bin/env python3
"""The browser page's responsiveness: the longest task of the main thread
(PerformanceObserver's long tasks, 50 ms and more) when the result of a
source with 200,000 errors arrives, and while typing at the end of a
200,000-line source, in headless chromium on the built page. Target: under
100 ms each. The browser test checks the same paths with a loose bound;
the figures belong here.

    python3 bench/page.py [--page build/web] [--runs 5] [--check]
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import page_browser_test as page  # noqa: E402  (the browser, the paste, the long-task watch)

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

TARGET_MS = 100


class Settings:
    def __init__(self, chromium, chromedriver, artefacts):
        self.chromium = chromium
        self.chromedriver = chromedriver
        self.artefacts = artefacts


def longest(driver):
    return driver.execute_script("return Math.max(0, ...window.longTasks)")


def one_run(settings, url):
    """The two longest tasks of one fresh page, in ms."""
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
        driver = page.start_browser(settings, profile, downloads)
        try:
            check = page.PageCheck(driver, settings, "bench")
            check.open_page(url)
            check.element("language-pascal").click()
            driver.execute_script(page.WATCH_LONG_TASKS)
            check.paste(page.many_errors_source())
            check.until("200,000 errors", lambda: check.text("status") == "200000 Errors.")
            time.sleep(0.5)
            errors = longest(driver)

            check.paste("\tNOP\t; a line of a long source\n" * 200000)
            check.until("the long source", lambda: check.view_text("inl").count("$90") == 200000)
            content = driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
            content.click()
            content.send_keys(Keys.CONTROL, Keys.END)
            time.sleep(0.5)
            driver.execute_script(page.WATCH_LONG_TASKS)
            for line in ("\tNOP\n", "\tINC\tAX\n", "\tDEC\tAX\n"):
                content.send_keys(line)
                time.sleep(1.0)
            check.until("the typed lines", lambda: check.view_text("inl").endswith("/$48\n);\n"))
            return errors, longest(driver)
        finally:
            driver.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default=os.path.join(HERE, "..", "build", "web"))
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    args = parser.parse_args()
    index = os.path.join(os.path.abspath(args.page), "index.html")
    if not os.path.exists(index):
        sys.exit(f"no page at {index}: build it first (cmake --build build)")
    with tempfile.TemporaryDirectory() as artefacts:
        settings = Settings(args.chromium, args.chromedriver, artefacts)
        runs = [one_run(settings, "file://" + index) for _ in range(args.runs)]
    missed = False
    print(f"{'case':<40} {'median ms':>10} {'max ms':>8}  target")
    for number, case in enumerate(("result of 200,000 errors", "typing in 200,000 lines")):
        values = [run[number] for run in runs]
        worst = max(values)
        missed |= worst >= TARGET_MS
        print(f"{case:<40} {statistics.median(values):>10.0f} {worst:>8.0f}  < {TARGET_MS} ms "
              f"{'ok' if worst < TARGET_MS else 'MISSED'}")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
