"""The playground page in a real browser: headless chromium driven through
chromedriver loads the built page from a local web server and from file://,
picks an example, types a routine with an error, and checks the statement,
the listing and the error against what the native program writes; then
switches the language, follows the error to its column, links source lines
and output lines both ways, downloads both files (compared byte for byte),
reopens the routine from the page address, runs a runaway macro and a huge
paste, and looks at a narrow window. Once, from the web server: links that
old pages wrote and links that are broken, Latin-1 text against the native
run, files opened through the file input, and the main thread's longest
task with 200,000 errors and while typing in 200,000 lines; and the way back
from inline code, against the native program. Screenshots are kept as
artefacts."""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import traceback
import zlib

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
# The longest task the main thread may run while a large result arrives or
# while typing in a large source. The page aims at 100 ms on a desktop; the
# bound is loose so that a slow, loaded machine passes, and still catches the
# freezes of seconds that drawing every error or every line once caused.
LONGEST_TASK_BOUND_MS = 1500

ROUTINE = "\tMOV\tAX,1\n\tJMP\tNOWHERE\n\tRET\n"
ERROR_LINE = 2
ERROR_COLUMN = 6  # NOWHERE after the tab-expanded JMP: the tab is one character
RUNAWAY = "M MACRO\n M\n ENDM\n M\n"
# Lines of NOP whose listing is past the 64 MB bound of an output in memory.
HUGE_PASTE_LINES = 3000000
LATIN1_ROUTINE = "C6\tEQU\t'\u00c8A'\n\tDB\t'Gr\u00fc\u00dfe',0\n\tMOV\tAX,C6\n"


def parse_arguments():
    parser = argparse.ArgumentParser()
    for name in ("page", "chromium", "chromedriver", "zarvo", "examples", "artefacts"):
        parser.add_argument("--" + name, required=True)
    return parser.parse_args()


def native_outputs(zarvo, work, source, pascal, comments=False):
    """The .INL and .PRN bytes and the console the native program writes for
    the source (text, written one byte per character, or bytes)."""
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "routine.src")
    with open(path, "wb") as file:
        file.write(source if isinstance(source, bytes) else source.encode("latin-1"))
    run = subprocess.run([zarvo, path, "Y" if comments else "N", "P" if pascal else "M"], cwd=work,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
                         timeout=120)
    with open(os.path.join(work, "routine.INL"), "rb") as inl, open(os.path.join(work, "routine.PRN"), "rb") as prn:
        return inl.read(), prn.read(), run.stdout.decode("latin-1")


def shown(data):
    """An output as the page shows it: one character per byte, a line end
    (CR LF, or a CR that a source line held) as LF."""
    return data.decode("latin-1").replace("\r\n", "\n").replace("\r", "\n")


def old_link(text, form, **fields):
    """A page address as the page has always written it: the fields, then the
    source as UTF-8, plain ("t") or raw-deflated ("z"), in base64url."""
    data = text.encode("utf-8")
    if form == "z":
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = packer.compress(data) + packer.flush()
    encoded = base64.urlsafe_b64encode(data).decode("ascii").rstrip("=")
    return "#" + "".join(f"{key}={value}&" for key, value in fields.items()) + "src=" + form + encoded


def many_errors_source():
    """75 lines whose macros, nested five deep, give 200,000 errors, all at
    the one line of the outermost invocation."""
    lines = ["A\tMACRO", "\tDB\tNOWHERE", "\tENDM"]
    inner = "A"
    for name, uses in (("B", 10), ("C", 10), ("D", 10), ("E", 10), ("F", 20)):
        lines += [f"{name}\tMACRO"] + [f"\t{inner}"] * uses + ["\tENDM"]
        inner = name
    return "\n".join(lines + ["\tF", "\tEND"]) + "\n"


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
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=args.chromedriver, log_path=os.path.join(args.artefacts, "chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


# Replaces the editor's whole text as a paste does (the editor takes the
# clipboard's text; the page holds a paste too large for the editor).
PASTE = """
const content = document.querySelector('#editor .cm-content');
const data = new DataTransfer();
data.setData('text/plain', arguments[0]);
content.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
"""

# The main thread's tasks of 50 ms and more from now on, kept in a list.
WATCH_LONG_TASKS = """
window.longTasks = [];
if (!window.longTaskObserver) {
  window.longTaskObserver = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
  });
  window.longTaskObserver.observe({type: 'longtask'});
}
"""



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

    def view_text(self, element_id):
        """The whole text of a code view (it draws only the lines in sight)."""
        return self.driver.execute_script("return document.getElementById(arguments[0]).codeText()", element_id)

    def source(self):
        return self.view_text("editor")

    def until(self, what, condition):
        try:
            return self.wait.until(lambda driver: condition())
        except TimeoutException:
            raise AssertionError(f"{self.label}: no {what} within {WAIT_SECONDS} s") from None

    def until_outputs(self, inl, prn, what):
        self.until(what, lambda: self.view_text("inl") == shown(inl) and self.view_text("prn") == shown(prn))

    def until_result(self, what):
        self.until(what, lambda: self.text("status").endswith("Errors.") or self.text("status").endswith("Error.")
                   or self.text("status").endswith("(marked in the text)."))

    def paste(self, text):
        content = self.driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        self.driver.execute_script("arguments[0].focus()", content)
        content.send_keys(Keys.CONTROL, "a")
        self.driver.execute_script(PASTE, text)

    def caret(self):
        return self.driver.execute_script("return document.getElementById('editor').codeCaret()")

    def linked(self, element_id):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#' + arguments[0] + ' .cm-linked, #' + arguments[0] +"
            " ' .cm-linked-line')].map((part) => part.textContent).join('|')", element_id)

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(self.args.artefacts, name))

    def open_page(self, url):
        self.driver.get(url)
        self.until("loaded assembler", lambda: self.text("version").startswith("ZARVO "))
        self.until_result("first result")

    def run(self, url, downloads):
        driver = self.driver
        self.open_page(url)

        # Every shipped example is in the menu; choosing one assembles it.
        menu = Select(self.element("example"))
        names = sorted(n[:-4] for n in os.listdir(self.args.examples) if n.endswith(".src"))
        assert [o.get_attribute("value") for o in menu.options][1:] == names, "the examples in the menu"
        menu.select_by_value("hexword")
        with open(os.path.join(self.args.examples, "hexword.src"), newline="", encoding="latin-1") as file:
            example = file.read()
        inl, prn, _ = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "hexword"), example, False)
        self.until_outputs(inl, prn, "outputs of the example")
        assert self.source() == example.replace("\r\n", "\n"), "the example in the editor"
        assert self.element("file-name").get_property("value") == "hexword"

        # The source is coloured by its fields: a label, an instruction, a
        # register, a number and a comment each have a colour of their own.
        colours = driver.execute_script(
            "const colour = (text) => { for (const span of document.querySelectorAll('#editor .cm-line span')) {"
            " if (span.textContent === text) return getComputedStyle(span).color; } return null; };"
            "return ['DIGITS:', 'MOV', 'DX', '0404H', '; over the table'].map(colour);")
        assert None not in colours and len(set(colours)) == 5, f"colours {colours}"

        # A routine with an error, typed key by key (Tab inserts a tab).
        content = driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        content.click()
        content.send_keys(Keys.CONTROL, "a")
        content.send_keys(Keys.DELETE)
        content.send_keys(ROUTINE)
        assert self.source() == ROUTINE, f"typed text with tabs: {self.source()!r}"
        inl, prn, _ = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "modula"), ROUTINE, False)
        self.until_outputs(inl, prn, "Modula-2 outputs of the typed routine")
        self.until("one error", lambda: self.text("status") == "1 Error.")
        errors = driver.find_elements(By.CSS_SELECTOR, "#errors > li > button")
        assert len(errors) == 1, "one error listed"
        assert errors[0].text.startswith(f"Line {ERROR_LINE}: Label not defined: NOWHERE"), errors[0].text
        assert self.text("error-count") == "(1)", self.text("error-count")
        # The error is marked where it stands in the text, its message on hover.
        marked = driver.find_elements(By.CSS_SELECTOR, "#editor .cm-lintRange-error")
        assert [m.text for m in marked] == ["NOWHERE"], [m.text for m in marked]

        # The other language, by keyboard on the focused choice.
        self.element("language-pascal").click()
        inl, prn, _ = native_outputs(self.args.zarvo, os.path.join(self.args.artefacts, "pascal"), ROUTINE, True)
        self.until_outputs(inl, prn, "Pascal outputs")
        assert self.view_text("inl").startswith("INLINE(")

        # The error click and F8 put the caret on the error's line and column.
        content.click()
        content.send_keys(Keys.CONTROL, Keys.END)
        driver.find_element(By.CSS_SELECTOR, "#errors button").click()
        self.until("caret at the error", lambda: self.caret() == [ERROR_LINE, ERROR_COLUMN])
        content.send_keys(Keys.CONTROL, Keys.HOME)
        self.until("caret at the top", lambda: self.caret() == [1, 1])
        content.send_keys(Keys.F8)
        self.until("caret at the error after F8", lambda: self.caret() == [ERROR_LINE, ERROR_COLUMN])

        # The caret's line is highlighted in both outputs; a line that wrote
        # nothing says so.
        self.until("the JMP's code highlighted", lambda: self.linked("inl") == "/$E9/$FFFE-*"
                   and "JMP NOWHERE" in self.linked("prn"))
        assert self.text("source-note") == f"Line {ERROR_LINE}: its code and what it wrote in the listing are highlighted."
        content.send_keys(Keys.CONTROL, Keys.END)
        self.until("the empty last line", lambda: self.text("source-note") == "Line 4 wrote nothing: no code and no listing line.")
        assert self.linked("inl") == "" and self.linked("prn") == ""

        # Esc, then Tab, leaves the editor without inserting a tab.
        content.send_keys(Keys.ESCAPE, Keys.TAB)
        assert driver.execute_script("return document.activeElement.closest('#editor') === null")
        assert self.source() == ROUTINE
        self.element("copy-inl").click()
        self.until("copy", lambda: self.text("status") == "Copied hexword.INL.")
        self.screenshot(f"page-{self.label}.png")

        # The downloads hold the native bytes, CR LF and all, under the name
        # in the file-name field.
        name = self.element("file-name")
        name.clear()
        name.send_keys("mine")
        for kind, data in (("inl", inl), ("prn", prn)):
            target = os.path.join(downloads, "mine." + kind.upper())
            self.element("download-" + kind).click()
            self.until("download of " + kind, lambda: os.path.exists(target) and open(target, "rb").read() == data)

        # The page address reopens the same routine with its options and name.
        self.until("address with the routine", lambda: "lang=pascal" in driver.current_url and
                   "name=mine" in driver.current_url and "src=" in driver.current_url)
        address = driver.current_url
        driver.get("about:blank")
        self.open_page(address)
        self.until("reopened routine", lambda: self.source() == ROUTINE)
        assert self.element("language-pascal").is_selected()
        assert self.element("file-name").get_property("value") == "mine"
        self.until_outputs(inl, prn, "outputs of the reopened routine")

        # A runaway macro ends with the run-time error and the program's own
        # explanation, said once; the page goes on.
        self.paste(RUNAWAY)
        self.until("run-time error shown", lambda: self.text("run-failure").startswith(
            "Runtime error 203: heap overflow error\n"
            "macro invocations nested deeper than the bound of 65535 (--macro-depth N)."))
        assert "203" not in self.text("status"), self.text("status")
        assert self.view_text("inl") == "" and not self.element("download-inl").is_enabled()

        # A huge paste is held outside the editor, assembled as it is, and
        # ends with the run-time error of an output past its bound.
        self.paste("\tNOP\n" * HUGE_PASTE_LINES)
        self.until("run-time error of the huge paste", lambda: self.text("run-failure").startswith(
            "Runtime error 101: disk write error\nan output would grow past the bound of"))
        assert self.element("held").is_displayed() and not self.element("editor").is_displayed()
        assert f"{HUGE_PASTE_LINES:,} lines" in self.text("held-text"), self.text("held-text")
        self.element("held-clear").click()
        assert self.element("editor").is_displayed() and self.source() == ""
        content = driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        content.send_keys(ROUTINE)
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

    def run_line_links(self, url):
        """A listing line or an item leads back to the source line that wrote
        it, through a macro expansion to the invocation."""
        driver = self.driver
        self.open_page(url)
        self.element("language-pascal").click()
        Select(self.element("example")).select_by_value("checksum")
        self.until("the example's listing", lambda: "JCXZ DONEA" in self.view_text("prn"))
        line = next(l for l in driver.find_elements(By.CSS_SELECTOR, "#prn .cm-line") if "JCXZ DONEA" in l.text)
        line.click()
        self.until("the invocation highlighted", lambda: self.linked("editor").strip() == "SUMUP   LODSB")
        assert "/$E3/$05" in self.linked("inl") and "LOOP NEXTA" in self.linked("prn")
        item = next(l for l in driver.find_elements(By.CSS_SELECTOR, "#inl .cm-line") if l.text.startswith("/$FC"))
        item.click()
        self.until("CLD highlighted", lambda: self.linked("editor").strip() == "CLD")
        assert self.text("source-note").startswith("From source line ")
        # A line that IF skipped wrote nothing.
        source_line = next(l for l in driver.find_elements(By.CSS_SELECTOR, "#editor .cm-line")
                           if l.text.startswith("COUNT   EQU     6"))
        source_line.click()
        self.until("the skipped line's note", lambda: self.text("source-note").endswith(
            "wrote nothing: no code and no listing line."))

    def run_links(self, url):
        """Links that old pages wrote open as they did; a broken link opens the
        page with a message that stays, and the editor holds what could be
        read or the last example."""
        driver = self.driver
        routine = "\tMOV\tAL,'\u00e9'\n\tRET\n"
        fields = {"lang": "pascal", "comments": "1", "warnings": "1", "name": "OLD"}
        for form in ("t", "z"):
            self.open_page(url + old_link(routine, form, **fields))
            assert self.source() == routine, f"{form} link: {self.source()!r}"
            assert self.element("language-pascal").is_selected() and self.element("comments").is_selected()
            assert self.element("warnings").is_selected() and self.element("file-name").get_property("value") == "OLD"
            assert not self.element("link-problem").is_displayed()

        with open(os.path.join(self.args.examples, "fill.src"), encoding="latin-1") as file:
            fill = file.read().replace("\r\n", "\n")
        good = old_link(routine * 40, "z", lang="pascal")
        bomb = zlib.compressobj(9, zlib.DEFLATED, -15)
        bomb = bomb.compress(b"\0" * (100 << 20)) + bomb.flush()
        cases = (
            # address, words the message holds, what the editor holds
            ("#lang=pascal&src=zA", "cut short", fill),
            ("#lang=pascal&src=z@@@@", "not base64", fill),
            ("#lang=pascal&src=" + "z" + base64.urlsafe_b64encode(b"\xff\xfe\xfd\xfc").decode(), "not deflate", fill),
            ("#lang=pascal&src=z" + base64.urlsafe_b64encode(bomb).decode().rstrip("="), "more than 64 MB", fill),
            ("#lang=pascal&src=q" + base64.urlsafe_b64encode(b"x").decode(), "unknown form", fill),
            (good[:-10], "ends early", None),
            (good[:-3], "cut short", None),
            (old_link(routine, "t", lang="pascal", colour="blue"), '"colour"', routine),
        )
        with_mode = ("#mode=disasm&src=z@@@@", "not base64", None)
        for address, words, holds in cases + (with_mode,):
            self.open_page(url + address)
            self.until(f"message for {address[:40]}", lambda: self.element("link-problem").is_displayed())
            message = self.text("link-problem-text")
            assert words in message, f"{address[:40]}: {message}"
            text = self.source()
            if address == with_mode[0]:
                assert self.element("mode-disasm").is_selected() and text.startswith("procedure FillWord"), text[:40]
            elif holds is None:
                assert text.strip() and (routine * 40).startswith(text.rstrip("\n")), f"the part read: {text!r}"
            else:
                assert text == holds, f"{address[:40]}: the editor holds {text[:60]!r}"
            # The message stays after the result, until the user acts.
            self.until_result("result after a broken link")
            assert self.element("link-problem").is_displayed() and self.text("link-problem-text") == message
        self.element("link-problem-dismiss").click()
        assert not self.element("link-problem").is_displayed()
        # The mode of the link stays after its message is gone.
        self.paste("begin inline($90); end.\n")
        self.until("the way back after the message", lambda: "NOP" in self.view_text("inl"))
        self.element("mode-assemble").click()

        # "Copy link" puts the routine into the address.
        self.paste(routine)
        self.element("copy-link").click()
        self.until("copied link", lambda: self.text("status").startswith("Copied the link"))
        assert "src=z" in driver.current_url or "src=t" in driver.current_url

    def run_bytes(self, url, work):
        """The source goes one byte per character, as a Latin-1 file; a file
        opened through the file input is read byte for byte, and one that
        holds bytes the editor cannot show is assembled as it is."""
        self.open_page(url)
        self.element("language-pascal").click()
        self.paste(LATIN1_ROUTINE)
        inl, prn, console = native_outputs(self.args.zarvo, os.path.join(work, "latin1"), LATIN1_ROUTINE, True)
        assert "0 Errors." in console
        self.until_outputs(inl, prn, "Latin-1 outputs")
        assert self.text("status") == "0 Errors."

        # A character beyond U+00FF is marked, with the reason, and said.
        self.paste("\tDB\t'\u20ac'\n")
        self.until("the wide character said", lambda: "1 character of the text cannot be source bytes" in self.text("status"))
        mark = self.driver.find_element(By.CSS_SELECTOR, "#editor .cm-wide-character")
        assert mark.text == "\u20ac" and "U+20AC" in mark.get_attribute("title")

        # A file dropped on the editor opens as one chosen with the input.
        self.driver.execute_script(
            "const data = new DataTransfer();"
            "data.items.add(new File([new Uint8Array([9, 0x4E, 0x4F, 0x50, 9, 0x3B, 0xC8, 13, 10])], 'dropped.src'));"
            "document.querySelector('#editor .cm-content').dispatchEvent("
            " new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));")
        self.until("the dropped file", lambda: self.element("file-name").get_property("value") == "dropped")
        assert self.source() == "\tNOP\t;\u00c8\n", repr(self.source())

        os.makedirs(work, exist_ok=True)
        files = (
            ("latin1.src", LATIN1_ROUTINE.replace("\n", "\r\n").encode("latin-1"), False),
            ("dos.src", b"\tMOV\tAL,'\x80\x9a'\r\n\tDB\t1\rX\r\n\tRET\r\n\x1a", True),
        )
        for name, data, held in files:
            path = os.path.join(work, name)
            with open(path, "wb") as file:
                file.write(data)
            self.element("file-input").send_keys(path)
            self.until(f"{name} opened", lambda: self.element("file-name").get_property("value") == name[:-4])
            inl, prn, _ = native_outputs(self.args.zarvo, os.path.join(work, name + ".native"), data, True)
            self.until_outputs(inl, prn, f"outputs of {name}")
            assert self.element("held").is_displayed() == held, name
            assert self.element("editor").is_displayed(), name
            if held:
                # Shown read-only, with the lines the assembler counts (a CR
                # alone as a sign); "Edit it as text" makes it text.
                assert "80H, in line 1" in self.text("held-text"), self.text("held-text")
                assert self.source() == data.decode("latin-1").replace("\r\n", "\n").replace("\r", "\u240d")
                content = self.driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
                content.click()
                content.send_keys("X")
                assert self.source().count("X") == 1, "the held source is read-only"
                self.element("held-show").click()
                self.until("the file as text", lambda: not self.element("held").is_displayed())
                content.send_keys(Keys.CONTROL, Keys.END)
                content.send_keys("X")
                assert self.source().endswith("\x1aX"), repr(self.source()[-10:])

    def run_way_back(self, url, downloads):
        """From inline code: the host text in the same editor gives the source
        that `zarvo --disassemble` writes, its lines linked both ways with the
        host lines; the link keeps the mode."""
        driver = self.driver
        self.open_page(url)
        self.element("mode-disasm").click()
        self.until("the way back's result", lambda: "Disassembled by ZARVO" in self.view_text("inl"))
        assert not self.element("prn-pane").is_displayed() and not self.element("language").is_displayed()
        host = self.source()
        name = self.element("file-name").get_property("value")
        work = os.path.join(self.args.artefacts, "way-back")
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, name), "w", encoding="latin-1", newline="") as file:
            file.write(host)
        native = subprocess.run([self.args.zarvo, "--disassemble", name], cwd=work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, check=True, timeout=120).stdout
        self.until("the native source", lambda: self.view_text("inl") == shown(native))

        def line_of(view_id, part):
            return next(line for line in driver.find_elements(By.CSS_SELECTOR, f"#{view_id} .cm-line")
                        if part in line.get_attribute("textContent"))
        line_of("editor", "$8B/$4E/$06").click()
        self.until("the host line's source line", lambda: "MOV     CX,[BP+6]" in self.linked("inl"))
        line_of("inl", "CLD").click()
        self.until("the source line's host line", lambda: "$FC/$F3/$AB" in self.linked("editor"))

        target = os.path.join(downloads, name + ".src")
        self.element("download-inl").click()
        self.until("download of the source", lambda: os.path.exists(target) and open(target, "rb").read() == native)

        self.until("address with the mode", lambda: "mode=disasm" in driver.current_url)
        address = driver.current_url
        driver.get("about:blank")
        self.open_page(address)
        assert self.element("mode-disasm").is_selected() and self.source() == host
        self.until("the reopened source", lambda: self.view_text("inl") == shown(native))
        self.element("mode-assemble").click()
        self.until("back to assembling", lambda: self.view_text("inl").startswith("CODE ("))

    def run_editor(self, url):
        """The colours of every kind of token, search and undo, the heading's
        count when both passes found an error, and a status that stays quiet
        while a result does not change."""
        driver = self.driver
        self.open_page(url)
        # Token kinds and, for each, texts that must share its colour.
        kinds = (
            ("label", ["START:", "SUMUP"]), ("instruction", ["MOV", "STOSW", "LOOP"]),
            ("directive", ["EQU", "MACRO", "ENDM", "DB"]), ("macro parameter", ["COUNT", "LOOPER&"]),
            ("register", ["AX", "CX", "ES"]), ("number", ["255", "0FFH", "377O", "377Q", "11111111B", "255D"]),
            ("string", ["'It''s'"]), ("comment", ["; all kinds"]),
        )
        self.paste("SIZE\tEQU\t255\t; all kinds\nSUMUP\tMACRO\tCOUNT\n\tMOV\tCX,COUNT\nLOOPER&:\tLOOP\tLOOPER&\n"
                   "\tENDM\nSTART:\tMOV\tAX,0FFH\n\tDB\t377O,377Q,11111111B,255D,'It''s'\n\tREP\tSTOSW\n"
                   "\tMOV\tAX,ES\n\tSUMUP\t3\n")
        self.until_result("the tokens' result")
        colours = driver.execute_script(
            "const colour = {};"
            "for (const span of document.querySelectorAll('#editor .cm-line span')) {"
            "  if (!(span.textContent in colour)) colour[span.textContent] = getComputedStyle(span).color; }"
            "return colour;")
        seen = []
        for kind, texts in kinds:
            found = {colours.get(text) for text in texts}
            assert len(found) == 1 and None not in found, f"{kind}: {[(t, colours.get(t)) for t in texts]}"
            seen.append(found.pop())
        assert len(set(seen)) == len(seen), f"each kind its own colour: {seen}"

        # Undo and redo; search opens in the editor.
        content = driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        self.paste("\tNOP\n")
        content.send_keys(Keys.CONTROL, Keys.END)
        content.send_keys("\tRET")
        assert self.source() == "\tNOP\n\tRET"
        content.send_keys(Keys.CONTROL, "z")
        self.until("undone", lambda: self.source() == "\tNOP\n")
        content.send_keys(Keys.CONTROL, Keys.SHIFT, "z")
        self.until("redone", lambda: self.source() == "\tNOP\n\tRET")
        content.send_keys(Keys.CONTROL, "f")
        self.until("the search field", lambda: driver.execute_script(
            "return document.activeElement && document.activeElement.closest('#editor .cm-search') !== null"))
        content.send_keys(Keys.ESCAPE)

        # Both passes find the undefined name of the EQU: the list holds it
        # once, the program counts it twice.
        self.paste("X\tEQU\tY\n\tMOV\tAX,X\n")
        self.until("3 errors", lambda: self.text("status") == "3 Errors.")
        assert self.text("error-count") == "(2) — both passes found 1 of them, so the program counts 3", \
            self.text("error-count")

        # Typing in a comment changes no result: the status says nothing new.
        driver.execute_script(
            "window.statusChanges = 0;"
            "new MutationObserver(() => window.statusChanges++).observe(document.getElementById('status'),"
            " {childList: true, characterData: true, subtree: true});")
        content.send_keys(Keys.CONTROL, Keys.END)
        content.send_keys("; a comment")
        self.until("the comment assembled", lambda: "; a comment" in self.view_text("prn"))
        assert driver.execute_script("return window.statusChanges") == 0, "the status spoke"
        assert self.text("status") == "3 Errors."

    def run_large(self, url):
        """200,000 errors and 200,000 lines leave the page responsive: the
        error list draws a capped number of entries, the editor only the lines
        in sight, and no task of the main thread takes long."""
        driver = self.driver
        self.open_page(url)
        self.element("language-pascal").click()
        driver.execute_script(WATCH_LONG_TASKS)
        # The measure works: a task of 200 ms is seen.
        driver.execute_script("setTimeout(() => { const end = performance.now() + 200; while (performance.now() < end); })")
        self.until("the long task seen", lambda: driver.execute_script("return window.longTasks.length") > 0)
        driver.execute_script("window.longTasks = []")
        self.paste(many_errors_source())
        self.until("200,000 errors", lambda: self.text("status") == "200000 Errors.")
        entries = len(driver.find_elements(By.CSS_SELECTOR, "#errors > li"))
        assert 1 <= entries <= 600, f"{entries} entries drawn"
        assert self.element("unlisted").is_displayed() or "times" in self.text("errors")
        longest = driver.execute_script("return Math.max(0, ...window.longTasks)")
        print(f"  longest main-thread task with 200,000 errors: {longest:.0f} ms")
        assert longest < LONGEST_TASK_BOUND_MS, f"a task of {longest:.0f} ms"

        self.paste("\tNOP\t; a line of a long source\n" * 200000)
        self.until("the long source assembled", lambda: self.view_text("inl").count("$90") == 200000)
        assert self.element("editor").is_displayed(), "200,000 lines stay in the editor"
        content = driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        content.click()
        driver.execute_script(WATCH_LONG_TASKS)
        content.send_keys(Keys.CONTROL, Keys.END)
        content.send_keys("\tNOP\n\tINC\tAX\n")
        self.until("the typed lines assembled", lambda: self.view_text("inl").endswith("/$90\n/$40\n);\n"))
        lines = len(driver.find_elements(By.CSS_SELECTOR, "#editor .cm-line"))
        assert lines < 500, f"{lines} lines drawn"
        longest = driver.execute_script("return Math.max(0, ...window.longTasks)")
        print(f"  longest main-thread task typing in 200,000 lines: {longest:.0f} ms")
        assert longest < LONGEST_TASK_BOUND_MS, f"a task of {longest:.0f} ms"


def run_check(args, label, method, *arguments):
    """One check in a browser of its own; True when it passed."""
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as downloads:
        driver = start_browser(args, profile, downloads)
        try:
            check = getattr(PageCheck(driver, args, label), method)
            check(*arguments, *([downloads] if method in ("run", "run_way_back") else []))
            return True
        except Exception:  # every failure is reported, then the next check runs
            print(f"FAIL {label} ({method}):")
            traceback.print_exc(file=sys.stdout)
            try:
                driver.save_screenshot(os.path.join(args.artefacts, f"failure-{label}-{method}.png"))
                for entry in driver.get_log("browser"):
                    print("  browser:", entry.get("message"))
            except Exception:
                pass
            return False
        finally:
            driver.quit()


def main():
    args = parse_arguments()
    for name in ("page", "zarvo", "examples", "artefacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    page = os.path.abspath(args.page)
    if not os.path.exists(os.path.join(page, "index.html")):
        note = os.path.join(page, "page-not-built.txt")
        reason = open(note).read().strip() if os.path.exists(note) else "build/web/index.html is missing"
        print(f"{'FAIL' if os.environ.get('CI') == 'true' else 'skipped'}: the page was not built: {reason}")
        return 1 if os.environ.get("CI") == "true" else SKIP
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)
    server = start_server(page)
    http_url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    checks = [("http", "run", http_url), ("file", "run", "file://" + os.path.join(page, "index.html")),
              ("http", "run_line_links", http_url), ("http", "run_links", http_url),
              ("http", "run_bytes", http_url, os.path.join(args.artefacts, "bytes")),
              ("http", "run_editor", http_url), ("http", "run_large", http_url), ("file", "run_way_back", "file://" + os.path.join(page, "index.html"))]
    passed = failed = 0
    for label, method, *arguments in checks:
        if run_check(args, label, method, *arguments):
            passed += 1
        else:
            failed += 1
    server.shutdown()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
