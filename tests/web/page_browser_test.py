"""The playground page in a real browser: headless chromium driven through
chromedriver loads the built page from a local web server and from file://,
picks an example, types a routine with an error, and checks the statement,
the listing and the error line against what the native program writes; then
switches the language, follows the error, downloads both files (compared
byte for byte), reopens the routine from the page address, runs a runaway
macro and a huge paste, and looks at a narrow window. Screenshots are kept as artefacts."""

import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: the browser test needs python3-selenium for /usr/bin/python3")
    sys.exit(SKIP)

# Only a guard against a hang: every wait ends as soon as its condition holds.
WAIT_SECONDS = 90

ROUTINE = "\tMOV\tAX,1\n\tJMP\tNOWHERE\n\tRET\n"
ERROR_LINE = 2
RUNAWAY = "M MACRO\n M\n ENDM\n M\n"
# Lines of NOP whose listing is past the 64 MB bound of an output in memory.
HUGE_PASTE_LINES = 3000000


def parse_arguments():
    parser = argparse.ArgumentParser()
    for name in ("page", "chromium", "chromedriver", "zarvo", "examples", "artefacts"):
        parser.add_argument("--" + name, required=True)
    return parser.parse_args()


def native_outputs(zarvo, work, source, pascal):
    """The .INL and .PRN bytes the native program writes for the source."""
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "routine.src")
    with open(path, "w", newline="") as file:
        file.write(source)
    subprocess.run([zarvo, path, "N", "P" if pascal else "M"], cwd=work, stdin=subprocess.DEVNULL,
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True, timeout=120)
    with open(os.path.join(work, "routine.INL"), "rb") as inl, open(os.path.join(work, "routine.PRN"), "rb") as prn:
        return inl.read(), prn.read()


def shown(data):
    """An output as the page shows it."""
    return data.decode("utf-8").replace("\r\n", "\n")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_server(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(args, profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = args.chromium
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
             "--window-size=1280,860"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # chromium refuses its sandbox to root
    for flag in flags:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    service = Service(executable_path=args.chromedriver, log_path=os.path.join(args.artefacts, "chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


class PageCheck:
    def __init__(self, driver, args, label):
        self.driver = driver
        self.args = args
        self.label = label
        self.wait = WebDriverWait(driver, WAIT_SECONDS, poll_frequency=0.05)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def text(self, element_id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent", element_id)

    def until(self, what, condition):
        try:
            return self.wait.until(lambda driver: condition())
        except TimeoutException:
            raise AssertionError(f"{self.label}: no {what} within {WAIT_SECONDS} s") from None

    def until_outputs(self, inl, prn, what):
        self.until(what, lambda: self.text("inl") == shown(inl) and self.text("prn") == shown(prn))

    def cursor_line(self):
        return self.driver.execute_script(
            "var s = document.getElementById('source');"
            "return document.activeElement === s ? s.value.slice(0, s.selectionStart).split('\\n').length : 0;")

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(self.args.artefacts, name))

    def run(self, url, downloads):
        driver = self.driver
        driver.get(url)
        self.until("loaded assembler", lambda: self.text("version").startswith("ZARVO "))
        self.until("first result", lambda: self.text("status").endswith("Errors."))

        # Every shipped example is in the menu; choosing one assembles it.
        menu = Select(self.element("example"))
        names = sorted(n[:-4] for n in os.listdir(self.args.examples) if n.endswith(".src"))
        assert [o.get_attribute("value") for o in menu.options][1:] == names, "the examples in the menu"
        menu.select_by_value("hexword")
        with open(os.path.join(self.args.examples, "hexword.src"), newline="") as file:
            example = file.read()
        assert self.element("source").get_property("value") == example.replace("\r\n", "\n")
        inl, prn = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "hexword"), example, False)
        self.until_outputs(inl, prn, "outputs of the example")

        # A routine with an error, typed key by key (Tab inserts a tab).
        source = self.element("source")
        source.click()
        source.send_keys(Keys.CONTROL, "a")
        source.send_keys(Keys.DELETE)
        source.send_keys(ROUTINE)
        assert source.get_property("value") == ROUTINE, "typed text with tabs"
        inl, prn = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "modula"), ROUTINE, False)
        self.until_outputs(inl, prn, "Modula-2 outputs of the typed routine")
        self.until("one error", lambda: self.text("status") == "1 Error.")
        errors = driver.find_elements(By.CSS_SELECTOR, "#errors button")
        assert len(errors) == 1, "one error listed"
        assert errors[0].text.startswith(f"Line {ERROR_LINE}: Label not defined: NOWHERE"), errors[0].text
        gutter_error = driver.find_elements(By.CSS_SELECTOR, "#gutter-lines .error")
        assert [g.text for g in gutter_error] == [str(ERROR_LINE)], "error line marked beside the source"

        # The other language, by keyboard on the focused choice.
        self.element("language-pascal").click()
        inl, prn = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "pascal"), ROUTINE, True)
        self.until_outputs(inl, prn, "Pascal outputs")
        assert self.text("inl").startswith("INLINE(")

        # The error click and F8 put the cursor on the error's line.
        source.click()
        source.send_keys(Keys.CONTROL, Keys.END)
        driver.find_element(By.CSS_SELECTOR, "#errors button").click()
        self.until("cursor on the error line", lambda: self.cursor_line() == ERROR_LINE)
        source.send_keys(Keys.CONTROL, Keys.HOME)
        assert self.cursor_line() == 1
        source.send_keys(Keys.F8)
        self.until("cursor on the error line after F8", lambda: self.cursor_line() == ERROR_LINE)
        # Esc, then Tab, leaves the editor without inserting a tab.
        source.send_keys(Keys.ESCAPE, Keys.TAB)
        assert driver.execute_script("return document.activeElement.id") != "source"
        assert source.get_property("value") == ROUTINE
        self.element("copy-inl").click()
        self.until("copy", lambda: self.text("status") == "Copied hexword.INL.")
        self.screenshot(f"page-{self.label}.png")

        # The downloads hold the native bytes, CR LF and all, under the name
        # of the example the routine was edited from.
        for kind, data in (("inl", inl), ("prn", prn)):
            target = os.path.join(downloads, "hexword." + kind.upper())
            self.element("download-" + kind).click()
            self.until("download of " + kind, lambda: os.path.exists(target) and open(target, "rb").read() == data)

        # The page address reopens the same routine with its options.
        self.until("address with the routine",
                   lambda: "lang=pascal" in driver.current_url and "src=" in driver.current_url)
        address = driver.current_url
        driver.get("about:blank")
        driver.get(address)
        self.until("reopened routine", lambda: self.element("source").get_property("value") == ROUTINE)
        assert self.element("language-pascal").is_selected()
        self.until_outputs(inl, prn, "outputs of the reopened routine")

        # A runaway macro ends with the run-time error; the page goes on.
        source = self.element("source")
        source.click()
        source.send_keys(Keys.CONTROL, "a")
        source.send_keys(Keys.DELETE)
        source.send_keys(RUNAWAY)
        self.until("run-time error shown",
                   lambda: self.text("run-failure").startswith("Runtime error 203: heap overflow error"))
        assert self.text("inl") == "" and not self.element("download-inl").is_enabled()

        # A huge paste is held outside the editor, assembled as it is, and
        # ends with the run-time error of an output past its bound.
        driver.execute_script(
            "var s = document.getElementById('source'); s.value = ''; s.focus();"
            "var data = new DataTransfer(); data.setData('text/plain', '\\tNOP\\n'.repeat(arguments[0]));"
            "s.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));",
            HUGE_PASTE_LINES)
        self.until("run-time error of the huge paste",
                   lambda: self.text("run-failure").startswith("Runtime error 101: disk write error"))
        assert self.element("held").is_displayed() and not self.element("source").is_displayed()
        assert f"{HUGE_PASTE_LINES + 1:,} lines" in self.text("held-text")
        self.element("held-clear").click()
        source = self.element("source")
        assert source.is_displayed() and source.get_property("value") == ""
        source.send_keys(ROUTINE)
        self.until_outputs(inl, prn, "outputs after the runaway and the paste")
        assert not self.element("run-failure").is_displayed()

        # A narrow window stacks the panes in one column.
        driver.set_window_size(420, 900)
        self.until("one column", lambda: driver.execute_script(
            "var a = document.getElementById('inl-pane').getBoundingClientRect();"
            "var b = document.getElementById('prn-pane').getBoundingClientRect();"
            "return Math.abs(a.left - b.left) < 1 && b.top >= a.bottom;"))
        self.screenshot(f"page-{self.label}-narrow.png")
        driver.set_window_size(1280, 860)


def main():
    args = parse_arguments()
    for name in ("page", "zarvo", "examples", "artefacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)
    page = os.path.abspath(args.page)
    server = start_server(page)
    passed = failed = 0
    origins = (("http", f"http://127.0.0.1:{server.server_address[1]}/index.html"),
               ("file", "file://" + os.path.join(page, "index.html")))
    for label, url in origins:
        with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
            driver = start_browser(args, profile, downloads)
            try:
                PageCheck(driver, args, label).run(url, downloads)
                passed += 1
            except Exception:  # every failure is reported, then the next origin runs
                failed += 1
                print(f"FAIL page from {label}:")
                traceback.print_exc(file=sys.stdout)
                try:
                    driver.save_screenshot(os.path.join(args.artefacts, f"failure-{label}.png"))
                    for entry in driver.get_log("browser"):
                        print("  browser:", entry.get("message"))
                except Exception:
                    pass
            finally:
                driver.quit()
    server.shutdown()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
