#!/usr/bin/env python3
"""The page in real headless Chromium, driven by chromedriver as a user would
drive it: files go in through the file input or a drop, and come out as
downloads, which are compared byte for byte.

Run by CTest, one test case class at a time:
  page_test.py Conversion
The environment names what it tests: MD2CONV_PAGE (the built md2conv.html),
MD2CONV_FIXTURES (documents/testdata), MD2CONV_EDITED (the window's edited
fixture), MD2CONV_AXE (axe.min.js), and optionally MD2CONV_NATIVE_CLI (the
native md2conv-cli, whose messages the page's must equal).
"""

import functools
import hashlib
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

from page_driver import Browser, Read

PAGE = os.environ["MD2CONV_PAGE"]
FIXTURES = os.environ["MD2CONV_FIXTURES"]
EDITED = os.environ["MD2CONV_EDITED"]
AXE = os.environ.get("MD2CONV_AXE", "")
NATIVE_CLI = os.environ.get("MD2CONV_NATIVE_CLI", "")


TRACK_MD2 = Read(os.path.join(FIXTURES, "track.md2"))
TRACK_MD = Read(os.path.join(FIXTURES, "track.md"))
TRACK_EDITED_MD = Read(EDITED)


def Rows(data):
    """The rows of a line file with CR LF after every row."""
    assert data.endswith(b"\r\n")
    return data[:-2].split(b"\r\n")


def Lines(rows):
    return b"".join(row + b"\r\n" for row in rows)


def WithRow(data, position, row):
    rows = Rows(data)
    rows[position] = row
    return Lines(rows)


# The fixture's "fw" row (MD2 position 2, MD position 2) with a fraction:
# its offset 151 plus the field's value.
FW_MD2 = Rows(TRACK_MD2)[2]
FW_MD = Rows(TRACK_MD)[2]
assert FW_MD2.startswith(b"45") and FW_MD.startswith(b"196 ")


def Fraction(field, written):
    """The fixture with the "fw" field `field`, and the MD file it gives
    when the fraction is written `written`."""
    return (WithRow(TRACK_MD2, 2, field + FW_MD2[2:]),
            WithRow(TRACK_MD, 2, written + b"       ; fw"))


COMMA_MD2, COMMA_MD = Fraction(b",5", b"151,5")
POINT_MD2, POINT_MD = Fraction(b".5", b"151.5")

# The largest legal file: the fixture, then tail rows up to 32,767 rows. A
# tail row is copied as it is, so the MD file is the fixture's with the same
# rows after it.
LARGEST_TAIL = [b"%-10d; tail row %d" % (i * 7 % 10007, i) for i in range(140, 32767)]
LARGEST_MD2 = TRACK_MD2 + Lines(LARGEST_TAIL)
LARGEST_MD = TRACK_MD + Lines(LARGEST_TAIL)

# The row the tests' edit gives: position 80 of the MD list with the value
# 4321, as in the edited fixture.
EDITED_ROW = "4321      ; car setting 119"
assert Rows(TRACK_EDITED_MD)[80].decode("ascii") == EDITED_ROW

# A conversion that stops: the "2nd" field of MD2 line 6 is not a number.
STOPS_MD2 = WithRow(TRACK_MD2, 5, b"ab" + Rows(TRACK_MD2)[5][2:])
STOPS_REASON = 'stops.md2:6: "ab" is not a number (the value for "2nd")'


class PageTest(unittest.TestCase):
    language = "en-US"

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(PAGE, cls.language)

    @classmethod
    def tearDownClass(cls):
        cls.browser.Quit()

    def setUp(self):
        self.browser.Open()

    def Row(self, list_id, position):
        """The text of the row at `position` of a list, as drawn."""
        return self.browser.driver.execute_script(
            "const row = document.querySelector("
            "'#' + arguments[0] + ' [data-position=\"' + arguments[1] + '\"]');"
            "return row ? row.textContent : null;", list_id, position)

    def OneClick(self, name, data):
        """Load in the reduced view: choose the file, and the page converts
        it and saves it as a download."""
        self.browser.Click("load")
        self.browser.Choose(name, data)

    def LeavingAsks(self):
        """Whether the page asks before it is left: its answer to the event
        the browser sends before closing or leaving it, which makes the
        browser ask when the page cancels it."""
        return self.browser.driver.execute_script(
            "const leaving = new Event('beforeunload', {cancelable: true});"
            "window.dispatchEvent(leaving);"
            "return leaving.defaultPrevented;")

    def Edited(self):
        """The expanded view with track.md2 loaded, converted and the row at
        position 80 edited to 4321: the rows of the edited fixture, not
        saved yet."""
        b = self.browser
        b.Click("expand")
        b.Click("load")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        b.Click("convert")
        b.ClickRow("list-md", 80)
        value = b.Element("value")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit")
        self.assertEqual(self.Row("list-md", 80), EDITED_ROW)


class Conversion(PageTest):
    """Every fixture converted through the page, file input in, download out,
    byte for byte, in one click as in the window's reduced view."""

    def test_every_fixture_converts_byte_for_byte(self):
        cases = [
            ("track.md2", TRACK_MD2, "track.md", TRACK_MD),
            ("point.md2", POINT_MD2, "point.md", POINT_MD),
            ("largest.md2", LARGEST_MD2, "largest.md", LARGEST_MD),
            ("no extension", TRACK_MD2, "no extension.md", TRACK_MD),
        ]
        for name, md2, download, md in cases:
            with self.subTest(name):
                self.browser.Open()
                self.OneClick(name, md2)
                got = self.browser.Download(download)
                self.assertEqual(len(got), len(md))
                self.assertEqual(got, md)
                self.assertEqual(self.browser.Statuses(), ["status-saved"])
                self.assertEqual(self.browser.State()["message"], "")

    def test_native_program_gives_the_same_bytes(self):
        if not NATIVE_CLI:
            self.skipTest("no native md2conv-cli given (MD2CONV_NATIVE_CLI)")
        for name, md2 in [("track.md2", TRACK_MD2), ("largest.md2", LARGEST_MD2),
                          ("point.md2", POINT_MD2)]:
            with self.subTest(name):
                self.browser.Open()
                native = subprocess.run([NATIVE_CLI, "--decimal-separator", ".", "-o", "-",
                                         self.browser.File(name, md2)],
                                        capture_output=True, check=True).stdout
                self.OneClick(name, md2)
                self.assertEqual(self.browser.Download(name[:-1]), native)


class FailedConversion(PageTest):
    """A file whose conversion stops shows the command line tool's reason
    in the page, and nothing is downloaded."""

    def test_reason_shown_and_nothing_downloaded(self):
        for view in ("reduced", "expanded"):
            with self.subTest(view):
                self.browser.Open()
                if view == "expanded":
                    self.browser.Click("expand")
                    self.browser.Click("load")
                    self.browser.Choose("stops.md2", STOPS_MD2)
                    self.browser.WaitFor("document.getElementById('status-loaded').hidden === false")
                    self.browser.Click("convert")
                else:
                    self.OneClick("stops.md2", STOPS_MD2)
                self.browser.WaitFor("document.getElementById('message').textContent !== ''")
                state = self.browser.State()
                self.assertEqual(state["message"], STOPS_REASON)
                time.sleep(1.0)
                self.assertEqual(self.browser.Downloaded(), [])
                self.assertFalse(state["status-saved"]["shown"])
                if view == "expanded":
                    # The conversion can be run again; "Loaded!" stays.
                    self.assertEqual(self.browser.Statuses(), ["status-loaded"])
                    self.assertTrue(state["convert"]["enabled"])
                    self.assertFalse(state["save"]["enabled"])

    def test_reason_is_the_native_programs(self):
        if not NATIVE_CLI:
            self.skipTest("no native md2conv-cli given (MD2CONV_NATIVE_CLI)")
        path = self.browser.File("stops.md2", STOPS_MD2)
        native = subprocess.run([NATIVE_CLI, "--decimal-separator", ".", "-o", "-", "stops.md2"],
                                capture_output=True, cwd=os.path.dirname(path))
        self.assertNotEqual(native.returncode, 0)
        self.OneClick("stops.md2", STOPS_MD2)
        self.browser.WaitFor("document.getElementById('message').textContent !== ''")
        self.assertEqual("md2conv-cli: " + self.browser.State()["message"] + "\n",
                         native.stderr.decode("utf-8"))

    def test_file_that_is_not_magic_data(self):
        cases = [
            ("lines.md2", 0, "lines.md2:32768: "),
            ("huge.md2", (256 << 20) + 100, "huge.md2: cannot read: the file is larger than 256 MiB"),
        ]
        for name, size, reason in cases:
            with self.subTest(name):
                self.browser.Open()
                self.browser.Click("load")
                path = self.browser.File(name, Lines([b"1"] * 32768))
                if size:
                    os.truncate(path, size)  # a sparse file: no disk taken
                self.browser.Element("load-file").send_keys(path)
                self.browser.WaitFor("document.getElementById('message').textContent !== ''",
                                     timeout=60)
                self.assertTrue(self.browser.State()["message"].startswith(reason),
                                self.browser.State()["message"])
                time.sleep(0.5)
                self.assertEqual(self.browser.Downloaded(), [])
                self.assertEqual(self.browser.Statuses(), [])
                os.remove(path)


class ExpandedFlow(PageTest):
    """Expand, Load, Convert, select a row with the pointer, Edit, Save: the
    download holds the edit byte for byte, and each step enables the next."""

    def test_edit_saved_byte_exact(self):
        b = self.browser
        b.Click("expand")
        shown = b.Shown()
        for id in ("load", "convert", "save", "reduce", "list-md2", "show-md2", "value",
                   "description", "edit", "md2-row-number", "md-row-number"):
            self.assertIn(id, shown)
        self.assertNotIn("expand", shown)
        b.Click("load")
        # The chooser offers what the open dialog's filter offers.
        self.assertEqual(b.Element("load-file").get_attribute("accept"), ".md2")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        state = b.State()
        self.assertEqual(b.Statuses(), ["status-loaded"])
        self.assertTrue(state["convert"]["enabled"])
        self.assertFalse(state["save"]["enabled"])
        self.assertTrue(state["show-md2"]["checked"])

        b.ClickRow("list-md2", 3)
        self.assertEqual(b.State()["md2-row-number"]["value"], "2")

        b.Click("convert")
        state = b.State()
        self.assertEqual(b.Statuses(), ["status-done"])
        self.assertTrue(state["save"]["enabled"])
        self.assertFalse(state["convert"]["enabled"])
        self.assertTrue(state["show-md"]["checked"])

        # Row 79 of the list, position 80: "550       ; car setting 119".
        b.ClickRow("list-md", 80)
        state = b.State()
        self.assertEqual(state["md-row-number"]["value"], "79")
        self.assertEqual(state["value"]["value"], "550")
        self.assertEqual(state["description"]["value"], "car setting 119")
        value = b.Element("value")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit")
        self.assertEqual(
            b.driver.find_element(By.CSS_SELECTOR, '#list-md [data-position="80"]').text,
            "4321      ; car setting 119")

        b.Click("save")
        self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)
        state = b.State()
        self.assertEqual(b.Statuses(), ["status-saved"])
        for id in ("convert", "save", "edit", "value"):
            self.assertFalse(state[id]["enabled"], id)

    def test_show_choice_lays_out_the_lists(self):
        b = self.browser
        b.Click("expand")
        b.Click("load")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        b.Click("convert")
        geometry = "return [...arguments].map((id) => { const r = " \
                   "document.getElementById(id).getBoundingClientRect(); " \
                   "return [Math.round(r.top), Math.round(r.height)]; });"
        top = b.driver.execute_script(geometry, "list-md2", "list-md")
        b.Click("show-both")
        both = b.driver.execute_script(geometry, "list-md2", "list-md")
        # 8025 twips high alone; 4020 each, 4200 - 120 apart, when both show.
        self.assertEqual(top[1][1], 535)
        self.assertEqual([both[0][1], both[1][1]], [268, 268])
        self.assertEqual(both[1][0] - both[0][0], 272)
        first_rows = b.driver.execute_script(
            "return [...arguments].map((id) => document.querySelector("
            "'#' + id + ' [data-position=\"0\"]').textContent);", "list-md2", "list-md")
        self.assertEqual(first_rows, ["[gp3 2000 magic file]", "[gp3 magic file]"])

    def test_rows_in_view_only(self):
        b = self.browser
        b.Click("expand")
        b.Click("load")
        b.Choose("largest.md2", LARGEST_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        options = b.driver.execute_script(
            "return document.querySelectorAll('#list-md2 [role=option]').length")
        self.assertLess(options, 100)
        self.assertEqual(b.driver.find_element(By.CSS_SELECTOR, "#list-md2 [role=option]")
                         .get_attribute("aria-setsize"), "32767")
        lst = b.Element("list-md2")
        lst.click()
        lst.send_keys(Keys.END)
        last = b.driver.find_element(By.CSS_SELECTOR, '#list-md2 [data-position="32766"]')
        self.assertEqual(last.get_attribute("aria-selected"), "true")
        self.assertEqual(last.text, LARGEST_TAIL[-1].decode("ascii"))
        self.assertEqual(lst.get_attribute("aria-activedescendant"), last.get_attribute("id"))
        self.assertEqual(b.State()["md2-row-number"]["value"], "32765")
        lst.send_keys(Keys.PAGE_UP)
        self.assertLess(int(b.State()["md2-row-number"]["value"]), 32765)
        self.assertLess(b.driver.execute_script(
            "return document.querySelectorAll('#list-md2 [role=option]').length"), 100)


class Drop(PageTest):
    """A file dropped anywhere on the page loads as Load does."""

    def test_drop_converts_and_downloads(self):
        self.browser.Drop("track.md2", TRACK_MD2)
        self.assertEqual(self.browser.Download("track.md"), TRACK_MD)
        self.assertEqual(self.browser.Statuses(), ["status-saved"])

    def test_drop_in_the_expanded_view_loads(self):
        self.browser.Click("expand")
        self.browser.Drop("track.md2", TRACK_MD2)
        self.browser.WaitFor("document.getElementById('status-loaded').hidden === false")
        self.assertEqual(self.browser.Downloaded(), [])
        self.assertEqual(self.browser.driver.execute_script(
            "return document.querySelector('#list-md2 [data-position=\"0\"]').textContent"),
            Rows(TRACK_MD2)[0].decode("ascii"))


class GermanBrowser(PageTest):
    """A browser in German writes a fraction with a decimal comma, as the
    window does on a German system."""
    language = "de-DE"

    def test_decimal_comma(self):
        self.assertTrue(self.browser.driver.execute_script(
            "return navigator.language").startswith("de"))
        self.OneClick("comma.md2", COMMA_MD2)
        self.assertEqual(self.browser.Download("comma.md"), COMMA_MD)

    def test_point_is_not_a_number_here(self):
        self.OneClick("point.md2", POINT_MD2)
        self.browser.WaitFor("document.getElementById('message').textContent !== ''")
        self.assertEqual(self.browser.State()["message"],
                         'point.md2:3: ".5" is not a number (the value for "fw"; '
                         'the decimal separator in use is ",")')
        time.sleep(0.5)
        self.assertEqual(self.browser.Downloaded(), [])


class KeyboardOnly(PageTest):
    """Everything is reached with the keyboard alone: the file chooser is
    the only thing answered otherwise, as a system dialog would be."""

    def Keys(self, *keys):
        ActionChains(self.browser.driver).send_keys(*keys).perform()

    def TabTo(self, id, limit=40):
        """Presses Tab until `id` has the focus; gives the ids passed."""
        passed = []
        for _ in range(limit):
            focus = self.browser.State()["focus"]
            if focus == id:
                return passed
            passed.append(focus)
            self.Keys(Keys.TAB)
        self.fail(f"Tab never reached {id}; it went {passed}")

    def test_whole_flow_by_keyboard(self):
        b = self.browser
        self.assertEqual(b.State()["focus"], "load")
        # Reduced view: Load, then Expand (Save is disabled).
        self.Keys(Keys.TAB)
        self.assertEqual(b.State()["focus"], "expand")
        self.Keys(Keys.ENTER)
        self.assertIn("list-md2", b.Shown())

        self.TabTo("load")
        self.Keys(Keys.ENTER)
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        self.TabTo("convert")
        self.Keys(Keys.SPACE)
        self.assertEqual(b.Statuses(), ["status-done"])

        # The buttons and the value box come in the window's order: as drawn,
        # the Actions column from top to bottom, then the edit row.
        self.TabTo("load")
        cycle = []
        for _ in range(40):
            self.Keys(Keys.TAB)
            focus = b.State()["focus"]
            if focus == "load":
                break
            cycle.append(focus)
        self.assertEqual([id for id in cycle if id in ("convert", "save", "value", "edit",
                                                        "expand", "reduce")],
                         ["save", "reduce", "value", "edit"])

        self.TabTo("list-md")
        self.Keys(Keys.HOME)
        for _ in range(80):
            self.Keys(Keys.ARROW_DOWN)
        state = b.State()
        self.assertEqual(state["md-row-number"]["value"], "79")
        self.assertEqual(state["value"]["value"], "550")

        self.TabTo("value")
        ActionChains(b.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        self.Keys("4321", Keys.ENTER)
        self.TabTo("save")
        self.Keys(Keys.ENTER)
        self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)

    def test_show_choice_by_arrow_keys(self):
        b = self.browser
        self.Keys(Keys.TAB, Keys.ENTER)
        self.TabTo("show-md2")
        self.Keys(Keys.ARROW_UP)
        state = b.State()
        self.assertTrue(state["show-both"]["checked"] or state["show-md"]["checked"])
        self.assertEqual(sorted(id for id in ("list-md2", "list-md") if state[id]["shown"]),
                         ["list-md", "list-md2"])


class UnsavedWork(PageTest):
    """Closing or leaving the page asks first while converted or edited rows
    are not saved, and only then."""

    def Expanded(self, steps):
        b = self.browser
        b.Click("expand")
        b.Click("load")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        for step in steps:
            if step == "edit":
                b.ClickRow("list-md", 80)
                b.Element("value").send_keys("1")
                b.Click("edit")
            else:
                b.Click(step)
                if step == "save":
                    b.Download("track.md")

    def test_asks_only_for_unsaved_rows(self):
        cases = [
            ("nothing loaded", None, False),
            ("loaded only", [], False),
            ("converted", ["convert"], True),
            ("converted and saved", ["convert", "save"], False),
            ("converted and edited", ["convert", "edit"], True),
        ]
        for name, steps, asks in cases:
            with self.subTest(name):
                self.browser.Open()
                if steps is not None:
                    self.Expanded(steps)
                self.assertEqual(self.LeavingAsks(), asks)

    def test_one_click_conversion_leaves_nothing_unsaved(self):
        self.OneClick("track.md2", TRACK_MD2)
        self.browser.Download("track.md")
        self.assertFalse(self.LeavingAsks())


class SaveChanges(PageTest):
    """A Load or a dropped file over converted or edited rows not yet saved
    asks "Save changes?" in a modal dialog, whose answer goes to the
    session: Cancel keeps the rows, Discard loads the new file, Save
    downloads the rows byte for byte and then loads. With nothing unsaved,
    nothing is asked. Each case runs for the Load button (whose file chooser
    the test answers) and for a file dropped on the page."""

    NEW_ROW = Rows(POINT_MD2)[2].decode("ascii")  # the loaded file's third row

    def Question(self):
        """What the dialog shows, or None while it is closed."""
        return self.browser.driver.execute_script("""
            const dialog = document.getElementById('save-changes');
            if (!dialog.open) return null;
            const names = (ids) => ids.split(' ').map(
                (id) => document.getElementById(id).textContent).join(' ');
            return {
              modal: dialog.matches(':modal'),
              name: names(dialog.getAttribute('aria-labelledby')),
              description: names(dialog.getAttribute('aria-describedby')),
              answers: [...dialog.querySelectorAll('button')].map((b) => b.textContent),
              focus: document.activeElement.id,
            };""")

    def LoadAnother(self, how):
        """Asks for the second file: the Load button or a drop."""
        if how == "load":
            self.browser.Click("load")
        else:
            self.browser.Drop("point.md2", POINT_MD2)
            # The page reads a dropped file before it hands it on: then it
            # asks, or the file's rows are there.
            self.browser.WaitFor(
                "document.getElementById('save-changes').open || "
                "document.querySelector('#list-md2 [data-position=\"2\"]')?.textContent === "
                + json.dumps(self.NEW_ROW))

    def AssertAsked(self):
        self.assertEqual(self.Question(), {
            "modal": True,
            "name": "Save changes?",
            "description": "The converted rows hold changes that were not saved.",
            "answers": ["Save", "Discard", "Cancel"],
            "focus": "save-changes-save",
        })

    def AssertNewFileLoaded(self, how):
        """After the question: the Load button's file chooser is answered
        now; a dropped file loads by itself."""
        b = self.browser
        if how == "load":
            b.Choose("point.md2", POINT_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        self.assertIsNone(self.Question())
        self.assertEqual(b.Statuses(), ["status-loaded"])
        self.assertEqual(self.Row("list-md2", 2), self.NEW_ROW)
        self.assertFalse(self.LeavingAsks())

    def AssertRowsKept(self):
        b = self.browser
        self.assertIsNone(self.Question())
        self.assertEqual(self.Row("list-md", 80), EDITED_ROW)
        self.assertEqual(b.Statuses(), ["status-done"])
        self.assertTrue(b.State()["save"]["enabled"])
        self.assertTrue(self.LeavingAsks())

    def test_cancel_keeps_the_rows(self):
        b = self.browser

        def Cancel(key):
            if key == "escape":
                ActionChains(b.driver).send_keys(Keys.ESCAPE).perform()
            else:
                b.Click("save-changes-cancel")

        for how, key in [("load", None), ("drop", None), ("load", "escape"), ("drop", "escape")]:
            with self.subTest(how=how, key=key):
                b.Open()
                self.Edited()
                self.LoadAnother(how)
                self.AssertAsked()
                Cancel(key)
                self.AssertRowsKept()
                # No file chooser was opened, so a file chosen now is not its
                # answer: it asks again.
                b.Choose("point.md2", POINT_MD2)
                b.WaitFor("document.getElementById('save-changes').open")
                self.AssertAsked()
                Cancel(key)
                self.AssertRowsKept()
                time.sleep(0.5)
                self.assertEqual(b.Downloaded(), [])
                # The file asked about is forgotten: a Save now writes the
                # rows, and nothing is loaded after it.
                b.Click("save")
                self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)
                self.assertEqual(b.Statuses(), ["status-saved"])
                self.assertEqual(self.Row("list-md2", 2), Rows(TRACK_MD2)[2].decode("ascii"))

    def test_discard_loads_the_new_file(self):
        b = self.browser
        for how in ("load", "drop"):
            with self.subTest(how):
                b.Open()
                self.Edited()
                self.LoadAnother(how)
                self.AssertAsked()
                b.Click("save-changes-discard")
                self.AssertNewFileLoaded(how)
                time.sleep(0.5)
                self.assertEqual(b.Downloaded(), [])

    def test_save_downloads_then_loads(self):
        b = self.browser
        for how in ("load", "drop"):
            with self.subTest(how):
                b.Open()
                self.Edited()
                self.LoadAnother(how)
                self.AssertAsked()
                b.Click("save-changes-save")
                self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)
                self.AssertNewFileLoaded(how)
                self.assertEqual(b.Downloaded(), ["track.md"])

    def test_answered_by_keyboard(self):
        """Tab goes from Save to Discard to Cancel and stays in the dialog;
        Enter answers with the button that has the focus."""
        b = self.browser
        self.Edited()
        self.LoadAnother("drop")
        self.AssertAsked()
        passed = []
        for _ in range(3):
            ActionChains(b.driver).send_keys(Keys.TAB).perform()
            passed.append(b.State()["focus"])
        self.assertEqual(passed[:2], ["save-changes-discard", "save-changes-cancel"])
        # Past the last button the focus does not reach the window's
        # controls behind the dialog.
        self.assertNotIn(passed[2], ("load", "convert", "save", "expand", "reduce", "edit",
                                     "value", "list-md", "list-md2"))
        while b.State()["focus"] != "save-changes-discard":
            ActionChains(b.driver).send_keys(Keys.TAB).perform()
        ActionChains(b.driver).send_keys(Keys.ENTER).perform()
        self.AssertNewFileLoaded("drop")

    def test_nothing_unsaved_asks_nothing(self):
        b = self.browser
        loaded = "document.getElementById('status-loaded').hidden === false"

        def LoadedOnly():
            b.Click("expand")
            b.Click("load")
            b.Choose("track.md2", TRACK_MD2)
            b.WaitFor(loaded)

        def ConvertedAndSaved():
            LoadedOnly()
            b.Click("convert")
            b.Click("save")
            b.Download("track.md")

        def OneClick():
            self.OneClick("track.md2", TRACK_MD2)
            b.Download("track.md")

        for name, before in [("loaded only", LoadedOnly),
                             ("converted and saved", ConvertedAndSaved),
                             ("one click in the reduced view", OneClick)]:
            for how in ("load", "drop"):
                with self.subTest(name=name, how=how):
                    b.Open()
                    before()
                    self.assertFalse(self.LeavingAsks())
                    self.LoadAnother(how)
                    self.assertIsNone(self.Question())
                    if how == "load":
                        b.Choose("point.md2", POINT_MD2)
                    if before is OneClick:
                        self.assertEqual(b.Download("point.md"), POINT_MD)
                    else:
                        b.WaitFor(loaded)
                    self.assertEqual(self.Row("list-md2", 2), self.NEW_ROW)
                    self.assertIsNone(self.Question())


class LargestFiles(PageTest):
    """Files of the largest size, one after another: the page keeps within
    its memory, so a second and a third file load and convert, and the rows
    edited before them are saved byte for byte when the user asks. Each file
    is the fixture and then long tail rows up to 256 MiB; the tail rows are
    copied, so its MD file is the fixture's with the same rows after it."""

    TAIL_ROWS = 32767 - 140

    # A browser for each case: one that has held files of this size for a
    # case before keeps some of them for a while, which is the browser's
    # memory, not the page's.
    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.browser = Browser(PAGE, self.language)
        self.browser.Open()
        self.sizes = {}  # the downloads checked, by name
        # Each download the page starts, by its name, with the bytes it
        # offers: Chromium asks before a page's second download and, with no
        # one to answer, may drop it, so the bytes are read where the page
        # made them.
        self.browser.driver.execute_script("""
            window.testDownloads = {};
            let last = null;
            const create = URL.createObjectURL;
            URL.createObjectURL = (blob) => {
              last = blob;
              return create(blob);
            };
            const click = HTMLAnchorElement.prototype.click;
            HTMLAnchorElement.prototype.click = function () {
              if (this.download) window.testDownloads[this.download] = last;
              last = null;
              return click.call(this);
            };""")

    def tearDown(self):
        self.browser.Quit()

    def Tail(self, letter):
        """A tail row as long as the largest file allows, with its CR LF."""
        row_bytes = (256 * 1024 * 1024 - len(TRACK_MD2)) // self.TAIL_ROWS
        row = b"1234      ; long tail row " + letter.encode("ascii")
        return row + b"x" * (row_bytes - len(row) - 2) + b"\r\n"

    def Drop(self, name, data):
        """Drops a file too large to pass through the driver: the file on
        disk, as a file manager drops it, picked up by a file input of the
        test's own."""
        b = self.browser
        b.driver.execute_script("""
            const input = document.createElement('input');
            input.type = 'file';
            input.id = 'test-drop-source';
            input.hidden = true;
            document.body.appendChild(input);""")
        b.Element("test-drop-source").send_keys(b.File(name, data))
        b.driver.execute_script("""
            const input = document.getElementById('test-drop-source');
            const transfer = new DataTransfer();
            transfer.items.add(input.files[0]);
            input.remove();
            const target = document.getElementById('window');
            for (const type of ['dragenter', 'dragover', 'drop']) {
              target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                        cancelable: true}));
            }""")

    def WaitFor(self, status):
        """Waits for a status, or for a message, which ends the wait at once."""
        self.browser.WaitFor("document.getElementById('" + status + "').hidden === false || "
                             "document.getElementById('message').textContent !== ''",
                             timeout=120)
        self.assertEqual(self.browser.State()["message"], "")

    def Loaded(self, head):
        self.WaitFor("status-loaded")
        self.assertEqual(self.Row("list-md2", 2), Rows(head)[2].decode("ascii"))

    def ConvertAndEdit(self):
        b = self.browser
        b.Click("convert")
        self.WaitFor("status-done")
        b.ClickRow("list-md", 80)
        value = b.Element("value")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit")
        self.assertEqual(self.Row("list-md", 80), EDITED_ROW)

    def AssertDownload(self, name, expected):
        """The download `name` holds `expected`: its size and SHA-256."""
        b = self.browser
        b.WaitFor("window.testDownloads[" + json.dumps(name) + "] !== undefined", timeout=120)
        got = b.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const blob = window.testDownloads[arguments[0]];
            delete window.testDownloads[arguments[0]];
            blob.arrayBuffer()
                .then(async (bytes) => {
                  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
                  done([bytes.byteLength,
                        [...digest].map((x) => x.toString(16).padStart(2, '0')).join('')]);
                })
                .catch((error) => done(String(error)));""", name)
        self.assertEqual(got, [len(expected), hashlib.sha256(expected).hexdigest()], name)
        self.sizes[name] = len(expected)

    def AssertStillWorking(self):
        self.assertEqual([e for e in self.browser.ConsoleErrors() if "Aborted" in e["message"]],
                         [])
        self.assertEqual(self.browser.State()["message"], "")

    def test_three_files_in_a_row_with_edits_saved(self):
        b = self.browser
        a, c = self.Tail("a"), self.Tail("c")
        b.Click("expand")
        b.Click("load")
        b.Choose("a.md2", TRACK_MD2 + a * self.TAIL_ROWS)
        self.Loaded(TRACK_MD2)
        self.ConvertAndEdit()
        # A second file dropped over the edited rows: Save, then it loads.
        self.Drop("b.md2", POINT_MD2 + self.Tail("b") * self.TAIL_ROWS)
        b.WaitFor("document.getElementById('save-changes').open", timeout=120)
        b.Click("save-changes-save")
        self.AssertDownload("a.md", TRACK_EDITED_MD + a * self.TAIL_ROWS)
        self.Loaded(POINT_MD2)
        self.AssertStillWorking()
        # A third by the Load button, over the second's edited rows.
        self.ConvertAndEdit()
        b.Click("load")
        b.WaitFor("document.getElementById('save-changes').open")
        b.Click("save-changes-save")
        self.AssertDownload("b.md", WithRow(TRACK_EDITED_MD, 2, Rows(POINT_MD)[2])
                            + self.Tail("b") * self.TAIL_ROWS)
        b.Choose("c.md2", TRACK_MD2 + c * self.TAIL_ROWS)
        self.Loaded(TRACK_MD2)
        b.Click("convert")
        self.WaitFor("status-done")
        b.Click("save")
        self.AssertDownload("c.md", TRACK_MD + c * self.TAIL_ROWS)
        self.AssertStillWorking()
        # And the browser saved them all.
        for name, size in self.sizes.items():
            self.assertEqual(len(b.Download(name, timeout=120)), size, name)

    def test_memory_that_runs_out_is_said(self):
        """Memory that cannot grow, as where the browser has no more to
        give: the converter stops, and the page says so and takes no more
        clicks, instead of seeming to work."""
        b = self.browser
        b.Click("expand")
        b.driver.execute_script(
            "WebAssembly.Memory.prototype.grow = () => { throw new RangeError('no memory'); };")
        b.Click("load")
        b.Choose("a.md2", TRACK_MD2 + self.Tail("a") * self.TAIL_ROWS)
        b.WaitFor("document.getElementById('message').textContent !== ''", timeout=120)
        state = b.State()
        self.assertEqual(state["message"],
                         "The converter has stopped: this browser gave it no more memory. "
                         "Reload the page to go on; what was not saved is lost.")
        self.assertFalse(state["load"]["enabled"])
        self.assertFalse(state["reduce"]["enabled"])
        self.assertEqual(state["status-loaded"]["shown"], False)

    def test_saved_then_another_loaded(self):
        b = self.browser
        a = self.Tail("a")
        b.Click("expand")
        b.Click("load")
        b.Choose("a.md2", TRACK_MD2 + a * self.TAIL_ROWS)
        self.Loaded(TRACK_MD2)
        b.Click("convert")
        self.WaitFor("status-done")
        b.Click("save")
        self.AssertDownload("a.md", TRACK_MD + a * self.TAIL_ROWS)
        self.Drop("b.md2", POINT_MD2 + self.Tail("b") * self.TAIL_ROWS)
        self.Loaded(POINT_MD2)
        b.Click("convert")
        self.WaitFor("status-done")
        self.AssertStillWorking()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the build folder and notes every path asked for but the page."""

    def do_GET(self):
        if not self.path.endswith(os.path.basename(PAGE)):
            self.server.paths.append(self.path)
        super().do_GET()

    def log_message(self, *args):
        pass


class Offline(PageTest):
    """The page asks the network for nothing, and its console stays clean,
    through a whole conversion."""

    def test_no_request_and_no_console_error(self):
        b = self.browser
        b.Requests()
        b.Open()
        b.Click("expand")
        b.Click("load")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        b.Click("convert")
        b.Click("save")
        b.Download("track.md")
        requests = [url for url in b.Requests()
                    if url != b.page_url]
        self.assertEqual(requests, [])
        self.assertEqual(b.ConsoleErrors(), [])

    def test_from_a_static_host(self):
        """Served over HTTP, the page asks for nothing but itself: its
        WebAssembly is inside, not a file beside it."""
        folder = os.path.dirname(os.path.abspath(PAGE))
        handler = functools.partial(QuietHandler, directory=folder)
        with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
            server.paths = []
            threading.Thread(target=server.serve_forever, daemon=True).start()
            url = f"http://127.0.0.1:{server.server_address[1]}/{os.path.basename(PAGE)}"
            try:
                b = self.browser
                b.Requests()
                b.Open(url)
                self.OneClick("track.md2", TRACK_MD2)
                self.assertEqual(b.Download("track.md"), TRACK_MD)
                self.assertEqual(b.Requests(), [url])
                self.assertEqual(b.ConsoleErrors(), [])
                self.assertEqual(server.paths, [])
            finally:
                server.shutdown()

    def test_policy_allows_no_connection(self):
        policy = self.browser.driver.execute_script(
            "return document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
        self.assertIn("default-src 'none'", policy)
        self.assertNotIn("connect-src", policy)


class Accessibility(PageTest):
    """axe-core finds no violation in either view."""

    def Violations(self):
        with open(AXE, encoding="utf-8") as f:
            self.browser.driver.execute_script(f.read())
        result = self.browser.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then((r) => done(r.violations), (e) => done(String(e)));")
        return [(v["id"], [n["target"] for n in v["nodes"]]) for v in result]

    def test_reduced_view(self):
        self.assertEqual(self.Violations(), [])

    def test_expanded_view_with_rows(self):
        b = self.browser
        b.Click("expand")
        self.assertEqual(self.Violations(), [])
        b.Click("load")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('status-loaded').hidden === false")
        b.Click("convert")
        b.ClickRow("list-md", 80)
        self.assertEqual(self.Violations(), [])
        b.Click("show-both")
        self.assertEqual(self.Violations(), [])

    def test_save_changes_question(self):
        self.Edited()
        self.browser.Click("load")
        self.assertTrue(self.browser.driver.execute_script(
            "return document.getElementById('save-changes').open"))
        self.assertEqual(self.Violations(), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
