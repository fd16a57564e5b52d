#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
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

import base64
import functools
import hashlib
import http.server
import io
import json
import os
import subprocess
import sys
import threading
import time
import unittest
import zipfile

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
    before_page = None  # a script run before the page's own (page_driver.Browser)

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(PAGE, cls.language, cls.before_page)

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
        self.browser.Click("load-button")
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
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        b.Click("convert-button")
        b.ClickRow("md-list", 80)
        value = b.Element("value-box")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit-button")
        self.assertEqual(self.Row("md-list", 80), EDITED_ROW)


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
                self.assertEqual(self.browser.Statuses(), ["saved-label"])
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
                    self.browser.Click("expand-button")
                    self.browser.Click("load-button")
                    self.browser.Choose("stops.md2", STOPS_MD2)
                    self.browser.WaitFor("document.getElementById('loaded-label').hidden === false")
                    self.browser.Click("convert-button")
                else:
                    self.OneClick("stops.md2", STOPS_MD2)
                self.browser.WaitFor("document.getElementById('message').textContent !== ''")
                state = self.browser.State()
                self.assertEqual(state["message"], STOPS_REASON)
                time.sleep(1.0)
                self.assertEqual(self.browser.Downloaded(), [])
                self.assertFalse(state["saved-label"]["shown"])
                if view == "expanded":
                    # The conversion can be run again; "Loaded!" stays.
                    self.assertEqual(self.browser.Statuses(), ["loaded-label"])
                    self.assertTrue(state["convert-button"]["enabled"])
                    self.assertFalse(state["save-button"]["enabled"])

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
                self.browser.Click("load-button")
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
        b.Click("expand-button")
        shown = b.Shown()
        for id in ("load-button", "convert-button", "save-button", "reduce-button", "md2-list", "show-md2-option", "value-box",
                   "description-box", "edit-button", "md2-row-number-box", "md-row-number-box"):
            self.assertIn(id, shown)
        self.assertNotIn("expand-button", shown)
        b.Click("load-button")
        # The chooser offers what the open dialog's filter offers.
        self.assertEqual(b.Element("load-file").get_attribute("accept"), ".md2,.md")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        state = b.State()
        self.assertEqual(b.Statuses(), ["loaded-label"])
        self.assertTrue(state["convert-button"]["enabled"])
        self.assertFalse(state["save-button"]["enabled"])
        self.assertTrue(state["show-md2-option"]["checked"])

        b.ClickRow("md2-list", 3)
        self.assertEqual(b.State()["md2-row-number-box"]["value"], "2")

        b.Click("convert-button")
        state = b.State()
        self.assertEqual(b.Statuses(), ["done-label"])
        self.assertTrue(state["save-button"]["enabled"])
        self.assertFalse(state["convert-button"]["enabled"])
        self.assertTrue(state["show-md-option"]["checked"])

        # Row 79 of the list, position 80: "550       ; car setting 119".
        b.ClickRow("md-list", 80)
        state = b.State()
        self.assertEqual(state["md-row-number-box"]["value"], "79")
        self.assertEqual(state["value-box"]["value"], "550")
        self.assertEqual(state["description-box"]["value"], "car setting 119")
        value = b.Element("value-box")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit-button")
        self.assertEqual(
            b.driver.find_element(By.CSS_SELECTOR, '#md-list [data-position="80"]').text,
            "4321      ; car setting 119")

        b.Click("save-button")
        self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)
        state = b.State()
        self.assertEqual(b.Statuses(), ["saved-label"])
        for id in ("convert-button", "save-button"):
            self.assertFalse(state[id]["enabled"], id)
        # Editing goes on after a Save.
        for id in ("edit-button", "value-box"):
            self.assertTrue(state[id]["enabled"], id)

    def test_show_choice_lays_out_the_lists(self):
        b = self.browser
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        b.Click("convert-button")
        geometry = "return [...arguments].map((id) => { const r = " \
                   "document.getElementById(id).getBoundingClientRect(); " \
                   "return [Math.round(r.top), Math.round(r.height), Math.round(r.bottom)]; });"
        self.assertEqual([id for id in ("md2-list", "md-list") if b.State()[id]["shown"]],
                         ["md-list"])
        alone = b.driver.execute_script(geometry, "md-list")[0]
        b.Click("show-both-option")
        self.assertEqual([id for id in ("md2-list", "md-list") if b.State()[id]["shown"]],
                         ["md2-list", "md-list"])
        both = b.driver.execute_script(geometry, "md2-list", "md-list")
        # The MD2 rows above the MD rows, each half of what one list alone
        # takes.
        self.assertLess(both[0][2], both[1][0])
        self.assertAlmostEqual(both[0][1], both[1][1], delta=2)
        self.assertLess(both[0][1], alone[1] * 0.6)
        first_rows = b.driver.execute_script(
            "return [...arguments].map((id) => document.querySelector("
            "'#' + id + ' [data-position=\"0\"]').textContent);", "md2-list", "md-list")
        self.assertEqual(first_rows, ["[gp3 2000 magic file]", "[gp3 magic file]"])
        # An empty row is read out as such; a row of text by its text.
        names = b.driver.execute_script(
            "return [0, 1].map((p) => document.querySelector("
            "'#md-list [data-position=\"' + p + '\"]').getAttribute('aria-label'));")
        self.assertEqual(names, [None, "blank"])

    def test_rows_in_view_only(self):
        b = self.browser
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("largest.md2", LARGEST_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        options = b.driver.execute_script(
            "return document.querySelectorAll('#md2-list [role=option]').length")
        self.assertLess(options, 100)
        self.assertEqual(b.driver.find_element(By.CSS_SELECTOR, "#md2-list [role=option]")
                         .get_attribute("aria-setsize"), "32767")
        lst = b.Element("md2-list")
        lst.click()
        lst.send_keys(Keys.END)
        last = b.driver.find_element(By.CSS_SELECTOR, '#md2-list [data-position="32766"]')
        self.assertEqual(last.get_attribute("aria-selected"), "true")
        self.assertEqual(last.text, LARGEST_TAIL[-1].decode("ascii"))
        self.assertEqual(lst.get_attribute("aria-activedescendant"), last.get_attribute("id"))
        self.assertEqual(b.State()["md2-row-number-box"]["value"], "32765")
        lst.send_keys(Keys.PAGE_UP)
        self.assertLess(int(b.State()["md2-row-number-box"]["value"]), 32765)
        self.assertLess(b.driver.execute_script(
            "return document.querySelectorAll('#md2-list [role=option]').length"), 100)


class Editor(PageTest):
    """The modder's round: a Gp3 1.13 file opened, two rows edited, saved,
    edited again, the Edit taken back, saved again."""

    def EditRow(self, position, value):
        b = self.browser
        b.ClickRow("md-list", position)
        box = b.Element("value-box")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(value)
        b.Click("edit-button")

    def Marked(self):
        return self.browser.driver.execute_script(
            "return [...document.querySelectorAll('#md-list .list-row.changed')]"
            ".map((row) => [Number(row.dataset.position), row.getAttribute('aria-description')]);")

    def test_open_edit_save_edit_undo_save(self):
        b = self.browser
        b.Click("load-button")
        self.assertEqual(b.Element("load-file").get_attribute("accept"), ".md2,.md")
        b.Choose("base.md", TRACK_MD)
        # Opened for editing, not converted: the view expands itself.
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        state = b.State()
        self.assertIn("md-list", b.Shown())
        self.assertFalse(state["convert-button"]["enabled"])
        self.assertFalse(state["save-button"]["enabled"])
        self.assertEqual(b.driver.title, "base.md - Magicdata Converter")
        self.assertEqual(self.Row("md-list", 2), "196       ; fw")

        self.EditRow(2, "7")
        self.EditRow(3, "8")
        self.assertEqual(self.Row("md-list", 2), "7         ; fw")
        self.assertEqual(self.Marked(), [[2, "changed"], [3, "changed"]])
        self.assertEqual(b.driver.title, "*base.md - Magicdata Converter")
        b.Click("save-button")
        first = WithRow(WithRow(TRACK_MD, 2, b"7         ; fw"), 3, b"8         ; rw")
        self.assertEqual(b.Download("base.md"), first)
        self.assertEqual(b.driver.title, "base.md - Magicdata Converter")
        self.assertFalse(b.State()["save-button"]["enabled"])

        self.EditRow(4, "9")
        self.assertTrue(b.State()["save-button"]["enabled"])
        self.assertEqual([m[0] for m in self.Marked()], [2, 3, 4])
        # Ctrl+Z from the list takes the Edit back: back at what was saved.
        b.Element("md-list").send_keys(Keys.CONTROL, "z")
        self.assertEqual(self.Row("md-list", 4), "158       ; 1st")
        self.assertFalse(b.State()["save-button"]["enabled"])
        self.assertEqual(b.driver.title, "base.md - Magicdata Converter")
        b.Element("md-list").send_keys(Keys.CONTROL, "y")
        self.assertEqual(self.Row("md-list", 4), "9         ; 1st")
        b.Element("md-list").send_keys(Keys.CONTROL, Keys.SHIFT, "z")
        self.assertEqual(self.Row("md-list", 4), "9         ; 1st")
        b.Element("md-list").send_keys(Keys.CONTROL, "z")
        self.EditRow(5, "1")
        os.remove(os.path.join(b.downloads, "base.md"))
        b.Click("save-button")
        self.assertEqual(b.Download("base.md"), WithRow(first, 5, b"1         ; 2nd"))

    def test_not_a_number_asks_and_a_line_end_is_refused(self):
        b = self.browser
        b.Click("load-button")
        b.Choose("base.md", TRACK_MD)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        self.EditRow(2, "abc")
        b.WaitFor("document.getElementById('not-a-number').open")
        # The dialog's words are the session's.
        self.assertEqual(b.Element("not-a-number-title").text, "Not a number")
        self.assertEqual(b.Element("not-a-number-text").text,
                         '"abc" is not a number. Write it anyway?')
        b.Click("not-a-number-no")
        self.assertEqual(self.Row("md-list", 2), "196       ; fw")
        self.EditRow(2, "abc")
        b.Click("not-a-number-yes")
        self.assertEqual(self.Row("md-list", 2), "abc       ; fw")
        # Pasted: a tab (a text box of a page drops line ends itself) and a
        # character that Windows-1252 does not have.
        for pasted, reason in (("1\\t2", "holds a line end or another control character"),
                               ("\u03a912", "which a magic data file cannot hold")):
            b.driver.execute_script(
                "const box = document.getElementById('value-box');"
                "box.value = '" + pasted + "'; box.dispatchEvent(new Event('input'));")
            b.Click("edit-button")
            self.assertIn(reason, b.Element("message").text)
            self.assertEqual(self.Row("md-list", 2), "abc       ; fw")


class Drop(PageTest):
    """A file dropped anywhere on the page loads as Load does."""

    def test_drop_converts_and_downloads(self):
        self.browser.Drop("track.md2", TRACK_MD2)
        self.assertEqual(self.browser.Download("track.md"), TRACK_MD)
        self.assertEqual(self.browser.Statuses(), ["saved-label"])

    def test_drop_in_the_expanded_view_loads(self):
        self.browser.Click("expand-button")
        self.browser.Drop("track.md2", TRACK_MD2)
        self.browser.WaitFor("document.getElementById('loaded-label').hidden === false")
        self.assertEqual(self.browser.Downloaded(), [])
        self.assertEqual(self.browser.driver.execute_script(
            "return document.querySelector('#md2-list [data-position=\"0\"]').textContent"),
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
        self.assertEqual(b.State()["focus"], "load-button")
        # Reduced view: Load, then Expand (Save is disabled).
        self.Keys(Keys.TAB)
        self.assertEqual(b.State()["focus"], "expand-button")
        self.Keys(Keys.ENTER)
        self.assertIn("md2-list", b.Shown())

        self.TabTo("load-button")
        self.Keys(Keys.ENTER)
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        self.TabTo("convert-button")
        self.Keys(Keys.SPACE)
        self.assertEqual(b.Statuses(), ["done-label"])

        # The buttons and the value box come in the window's order: as drawn,
        # the Actions column from top to bottom, then the edit row.
        self.TabTo("load-button")
        cycle = []
        for _ in range(40):
            self.Keys(Keys.TAB)
            focus = b.State()["focus"]
            if focus == "load-button":
                break
            cycle.append(focus)
        self.assertEqual([id for id in cycle if id in ("convert-button", "save-button", "value-box", "edit-button",
                                                        "expand-button", "reduce-button")],
                         ["save-button", "reduce-button", "value-box", "edit-button"])

        self.TabTo("md-list")
        self.Keys(Keys.HOME)
        for _ in range(80):
            self.Keys(Keys.ARROW_DOWN)
        state = b.State()
        self.assertEqual(state["md-row-number-box"]["value"], "79")
        self.assertEqual(state["value-box"]["value"], "550")

        self.TabTo("value-box")
        ActionChains(b.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        self.Keys("4321", Keys.ENTER)
        self.TabTo("save-button")
        self.Keys(Keys.ENTER)
        self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)

    def test_show_choice_by_arrow_keys(self):
        b = self.browser
        self.Keys(Keys.TAB, Keys.ENTER)
        self.TabTo("show-md2-option")
        self.Keys(Keys.ARROW_UP)
        state = b.State()
        self.assertTrue(state["show-both-option"]["checked"] or state["show-md-option"]["checked"])
        self.assertEqual(sorted(id for id in ("md2-list", "md-list") if state[id]["shown"]),
                         ["md-list", "md2-list"])


class UnsavedWork(PageTest):
    """Closing or leaving the page asks first while converted or edited rows
    are not saved, and only then."""

    def Expanded(self, steps):
        b = self.browser
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        for step in steps:
            if step == "edit-button":
                b.ClickRow("md-list", 80)
                b.Element("value-box").send_keys("1")
                b.Click("edit-button")
            else:
                b.Click(step)
                if step == "save-button":
                    b.Download("track.md")

    def test_asks_only_for_unsaved_rows(self):
        cases = [
            ("nothing loaded", None, False),
            ("loaded only", [], False),
            ("converted", ["convert-button"], True),
            ("converted and saved", ["convert-button", "save-button"], False),
            ("converted and edited", ["convert-button", "edit-button"], True),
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
        if how == "load-button":
            self.browser.Click("load-button")
        else:
            self.browser.Drop("point.md2", POINT_MD2)
            # The page reads a dropped file before it hands it on: then it
            # asks, or the file's rows are there.
            self.browser.WaitFor(
                "document.getElementById('save-changes').open || "
                "document.querySelector('#md2-list [data-position=\"2\"]')?.textContent === "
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
        if how == "load-button":
            b.Choose("point.md2", POINT_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        self.assertIsNone(self.Question())
        self.assertEqual(b.Statuses(), ["loaded-label"])
        self.assertEqual(self.Row("md2-list", 2), self.NEW_ROW)
        self.assertFalse(self.LeavingAsks())

    def AssertRowsKept(self):
        b = self.browser
        self.assertIsNone(self.Question())
        self.assertEqual(self.Row("md-list", 80), EDITED_ROW)
        self.assertEqual(b.Statuses(), ["done-label"])
        self.assertTrue(b.State()["save-button"]["enabled"])
        self.assertTrue(self.LeavingAsks())

    def test_cancel_keeps_the_rows(self):
        b = self.browser

        def Cancel(key):
            if key == "escape":
                ActionChains(b.driver).send_keys(Keys.ESCAPE).perform()
            else:
                b.Click("save-changes-cancel")

        for how, key in [("load-button", None), ("drop", None), ("load-button", "escape"), ("drop", "escape")]:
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
                b.Click("save-button")
                self.assertEqual(b.Download("track.md"), TRACK_EDITED_MD)
                self.assertEqual(b.Statuses(), ["saved-label"])
                self.assertEqual(self.Row("md2-list", 2), Rows(TRACK_MD2)[2].decode("ascii"))

    def test_discard_loads_the_new_file(self):
        b = self.browser
        for how in ("load-button", "drop"):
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
        for how in ("load-button", "drop"):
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
        self.assertNotIn(passed[2], ("load-button", "convert-button", "save-button", "expand-button", "reduce-button", "edit-button",
                                     "value-box", "md-list", "md2-list"))
        while b.State()["focus"] != "save-changes-discard":
            ActionChains(b.driver).send_keys(Keys.TAB).perform()
        ActionChains(b.driver).send_keys(Keys.ENTER).perform()
        self.AssertNewFileLoaded("drop")

    def test_nothing_unsaved_asks_nothing(self):
        b = self.browser
        loaded = "document.getElementById('loaded-label').hidden === false"

        def LoadedOnly():
            b.Click("expand-button")
            b.Click("load-button")
            b.Choose("track.md2", TRACK_MD2)
            b.WaitFor(loaded)

        def ConvertedAndSaved():
            LoadedOnly()
            b.Click("convert-button")
            b.Click("save-button")
            b.Download("track.md")

        def OneClick():
            self.OneClick("track.md2", TRACK_MD2)
            b.Download("track.md")

        for name, before in [("loaded only", LoadedOnly),
                             ("converted and saved", ConvertedAndSaved),
                             ("one click in the reduced view", OneClick)]:
            for how in ("load-button", "drop"):
                with self.subTest(name=name, how=how):
                    b.Open()
                    before()
                    self.assertFalse(self.LeavingAsks())
                    self.LoadAnother(how)
                    self.assertIsNone(self.Question())
                    if how == "load-button":
                        b.Choose("point.md2", POINT_MD2)
                    if before is OneClick:
                        self.assertEqual(b.Download("point.md"), POINT_MD)
                    else:
                        b.WaitFor(loaded)
                    self.assertEqual(self.Row("md2-list", 2), self.NEW_ROW)
                    self.assertIsNone(self.Question())


# The controls a user works, by view, as the page must offer them.
REDUCED_CONTROLS = ["load-button", "expand-button", "save-button"]
EXPANDED_CONTROLS = ["load-button", "convert-button", "save-button", "reduce-button",
                     "show-md-option", "show-md2-option", "show-both-option", "md-list",
                     "md2-row-number-box", "md-row-number-box", "value-box", "description-box",
                     "edit-button"]


def Screen(driver, width, height, scheme="light"):
    """The page as a screen of `width` by `height` CSS pixels shows it (a
    phone below 500 pixels, with touch), in the colour scheme `scheme`."""
    phone = width < 500
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": phone})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme}]})


class Layout(PageTest):
    """The page follows the screen's width: on a phone every control of
    both views is reached without scrolling sideways and is large enough to
    touch; on a wide screen the lists stand beside the frames. A heading
    and the drop area say what the page does."""

    def tearDown(self):
        self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": False})

    def Boxes(self, ids):
        """Each control's box on the page (the option's whole label for an
        option button), and how wide the page can be scrolled."""
        return self.browser.driver.execute_script("""
            const boxes = {};
            for (const id of arguments[0]) {
              const element = document.getElementById(id);
              const target = element.type === 'radio' ? element.closest('label') : element;
              const r = target.getBoundingClientRect();
              boxes[id] = {left: r.left, right: r.right, width: r.width, height: r.height,
                           top: r.top + window.scrollY};
            }
            return {boxes, scrollWidth: document.scrollingElement.scrollWidth,
                    width: window.innerWidth};""", ids)

    def Converted(self):
        b = self.browser
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        b.Click("convert-button")

    def test_phone_reaches_every_control_and_each_is_large_enough_to_touch(self):
        b = self.browser
        for view, controls in (("reduced", REDUCED_CONTROLS), ("expanded", EXPANDED_CONTROLS)):
            with self.subTest(view):
                Screen(b.driver, 390, 844)
                b.Open()
                if view == "expanded":
                    self.Converted()
                shown = b.Shown()
                for id in controls:
                    self.assertIn(id, shown)
                got = self.Boxes(controls)
                self.assertEqual(got["width"], 390)
                self.assertLessEqual(got["scrollWidth"], got["width"])
                for id, box in got["boxes"].items():
                    self.assertGreaterEqual(box["left"], 0, id)
                    self.assertLessEqual(box["right"], got["width"], id)
                    self.assertGreaterEqual(box["width"], 44, id)
                    self.assertGreaterEqual(box["height"], 44, id)

    def test_wide_screen_puts_the_lists_beside_the_frames(self):
        b = self.browser
        for width, height in ((1366, 768), (1920, 1080)):
            with self.subTest(width=width):
                Screen(b.driver, width, height)
                b.Open()
                self.Converted()
                got = self.Boxes(["md-list", "show-frame", "actions-frame", "value-box"])
                boxes = got["boxes"]
                self.assertLessEqual(got["scrollWidth"], width)
                self.assertLess(boxes["md-list"]["right"], boxes["show-frame"]["left"])
                self.assertLess(abs(boxes["md-list"]["top"] - boxes["show-frame"]["top"]), 20)
                # The edit row under the lists, the whole form in the screen.
                self.assertGreater(boxes["value-box"]["top"], boxes["md-list"]["top"])
                self.assertLess(boxes["value-box"]["right"], boxes["show-frame"]["left"])
                self.assertLessEqual(boxes["value-box"]["top"] + boxes["value-box"]["height"],
                                     height)

    def test_says_what_it_does(self):
        b = self.browser
        texts = b.driver.execute_script("""
            const drop = document.getElementById('drop-area');
            return {heading: [...document.querySelectorAll('h1')].map((h) => h.textContent),
                    intro: document.querySelector('main').innerText,
                    drop: drop.getBoundingClientRect().height > 0 ? drop.innerText : ''};""")
        self.assertEqual(texts["heading"], ["Magicdata Converter"])
        self.assertIn("no file leaves your computer", texts["intro"])
        self.assertIn("Drop .md2 files here", texts["drop"])
        # The buttons say their captions, and are called by them.
        for id, caption in (("load-button", "Load"), ("expand-button", "Expand")):
            self.assertEqual(b.Element(id).text, caption)
            self.assertEqual(b.Element(id).accessible_name, caption)


def Luminance(colour):
    """The relative luminance of a CSS rgb()/rgba() colour."""
    values = [float(v) for v in colour[colour.index("(") + 1:-1].split(",")[:3]]

    def Channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (Channel(v) for v in values)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


class DarkMode(PageTest):
    """The page follows the system's colour scheme, and its text keeps a
    contrast of 4.5 to 1 or better in either."""

    def tearDown(self):
        Screen(self.browser.driver, 1100, 1000, "light")
        self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def Colours(self):
        """The text and background colours of the page, of a row list, of a
        status and of a button."""
        return self.browser.driver.execute_script("""
            const background = (element) => {
              for (let e = element; e; e = e.parentElement) {
                const colour = getComputedStyle(e).backgroundColor;
                if (colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent') return colour;
              }
              return 'rgb(255, 255, 255)';
            };
            const pair = (id) => {
              const element = document.getElementById(id);
              return [getComputedStyle(element).color, background(element)];
            };
            return {page: [getComputedStyle(document.body).color,
                           getComputedStyle(document.body).backgroundColor],
                    list: pair('md-list'), status: pair('done-label'),
                    button: pair('load-button')};""")

    def test_follows_the_colour_scheme(self):
        b = self.browser
        for scheme in ("light", "dark"):
            with self.subTest(scheme):
                Screen(b.driver, 1366, 768, scheme)
                b.Open()
                b.Click("expand-button")
                b.Click("load-button")
                b.Choose("track.md2", TRACK_MD2)
                b.WaitFor("document.getElementById('loaded-label').hidden === false")
                b.Click("convert-button")
                colours = self.Colours()
                page_background = Luminance(colours["page"][1])
                if scheme == "dark":
                    self.assertLess(page_background, 0.05)
                else:
                    self.assertGreater(page_background, 0.8)
                for name, (text, background) in colours.items():
                    light, dark = sorted((Luminance(text), Luminance(background)), reverse=True)
                    self.assertGreaterEqual((light + 0.05) / (dark + 0.05), 4.5, (scheme, name))


class Shortcuts(PageTest):
    """The keys the buttons' tooltips name work: Ctrl+O loads, Ctrl+S saves
    the converted file, and the browser gets neither (it would save the
    page itself)."""

    def Press(self, key):
        """Presses Ctrl and `key`; gives whether the page kept the key from
        the browser."""
        b = self.browser
        b.driver.execute_script("""
            window.keptFromBrowser = null;
            window.addEventListener('keydown', (event) => {
              if (event.key === arguments[0]) window.keptFromBrowser = event.defaultPrevented;
            });""", key)
        ActionChains(b.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()
        return b.driver.execute_script("return window.keptFromBrowser")

    def CountChooserOpenings(self):
        self.browser.driver.execute_script("""
            window.chooserOpenings = 0;
            const click = HTMLInputElement.prototype.click;
            HTMLInputElement.prototype.click = function () {
              if (this.id === 'load-file') ++window.chooserOpenings;
              return click.call(this);
            };""")

    def test_tooltips_name_the_keys(self):
        b = self.browser
        b.Click("expand-button")
        for id, tooltip, keys in (("load-button", "Load MD2 file (Ctrl+O)", "Control+O"),
                                  ("save-button", "Save MD file (Ctrl+S)", "Control+S")):
            self.assertEqual(b.Element(id).get_attribute("title"), tooltip)
            self.assertEqual(b.Element(id).get_attribute("aria-keyshortcuts"), keys)

    def test_ctrl_o_loads(self):
        b = self.browser
        for view in ("reduced", "expanded"):
            with self.subTest(view):
                b.Open()
                if view == "expanded":
                    b.Click("expand-button")
                    b.Element("md2-list").click()  # the key works from anywhere
                self.CountChooserOpenings()
                self.assertTrue(self.Press("o"))
                self.assertEqual(b.driver.execute_script("return window.chooserOpenings"), 1)
                b.Choose("track.md2", TRACK_MD2)
                if view == "reduced":
                    self.assertEqual(b.Download("track.md"), TRACK_MD)
                else:
                    b.WaitFor("document.getElementById('loaded-label').hidden === false")

    def test_ctrl_s_saves_the_converted_file_never_the_page(self):
        b = self.browser
        # Nothing to save yet: the key does nothing, and the page is not saved.
        self.assertTrue(self.Press("s"))
        time.sleep(0.5)
        self.assertEqual(b.Downloaded(), [])
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        b.Click("convert-button")
        b.Element("md-list").click()
        self.assertTrue(self.Press("s"))
        self.assertEqual(b.Download("track.md"), TRACK_MD)
        self.assertEqual(b.Statuses(), ["saved-label"])
        self.assertEqual(b.Downloaded(), ["track.md"])

    def test_undo_keys_of_the_table(self):
        """Ctrl+Z takes the Edit back and Ctrl+Y or Ctrl+Shift+Z takes it
        again, from anywhere but the value box, whose own Ctrl+Z takes back
        typing and leaves the rows alone."""
        b = self.browser
        self.Edited()
        original = Rows(TRACK_MD)[80].decode("ascii")
        b.Element("md-list").click()
        steps = [("z", False, original), ("y", False, EDITED_ROW), ("z", False, original),
                 ("Z", True, EDITED_ROW)]
        for key, shift, row in steps:
            with self.subTest(key=key, shift=shift):
                chord = ActionChains(b.driver).key_down(Keys.CONTROL)
                if shift:
                    chord = chord.key_down(Keys.SHIFT)
                chord = chord.send_keys(key)
                if shift:
                    chord = chord.key_up(Keys.SHIFT)
                chord.key_up(Keys.CONTROL).perform()
                self.assertEqual(self.Row("md-list", 80), row)
        b.ClickRow("md-list", 80)
        b.Element("value-box").send_keys("9")
        self.assertFalse(self.Press("z"))
        self.assertEqual(self.Row("md-list", 80), EDITED_ROW)
        self.assertTrue(b.State()["save-button"]["enabled"])
        # No button has these keys, so no tooltip names them.
        for row in b.driver.execute_script(
                "return [...document.querySelectorAll('[title]')].map((e) => e.title)"):
            self.assertNotIn("Ctrl+Z", row)
            self.assertNotIn("Ctrl+Y", row)


def Unzipped(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


class SeveralFiles(PageTest):
    """Several files dropped or chosen at once are converted each on its
    own into one .zip download, byte for byte; a file that fails is listed
    with its reason and left out. The rows on the page stay as they were."""

    FILES = [("track.md2", TRACK_MD2), ("point.md2", POINT_MD2), ("stops.md2", STOPS_MD2)]

    def Failures(self):
        return self.browser.driver.execute_script(
            "return [...document.querySelectorAll('#batch-failures li')]"
            ".map((item) => item.textContent)")

    def test_three_files_give_one_zip(self):
        b = self.browser
        for how in ("drop", "choose"):
            with self.subTest(how):
                b.Open()
                if how == "drop":
                    b.DropFiles(self.FILES)
                else:
                    b.Click("load-button")
                    b.ChooseFiles(self.FILES)
                members = Unzipped(b.Download("converted.zip"))
                self.assertEqual(members, {"track.md": TRACK_MD, "point.md": POINT_MD})
                self.assertEqual(self.Failures(), [STOPS_REASON])
                self.assertEqual(b.Downloaded(), ["converted.zip"])
                self.assertEqual(b.Statuses(), [])
                self.assertFalse(b.State()["save-button"]["enabled"])

    def test_rows_on_the_page_stay(self):
        b = self.browser
        self.Edited()
        b.DropFiles(self.FILES[:2])
        self.assertEqual(set(Unzipped(b.Download("converted.zip"))), {"track.md", "point.md"})
        self.assertEqual(self.Row("md-list", 80), EDITED_ROW)
        self.assertEqual(self.Failures(), [])
        self.assertTrue(self.LeavingAsks())

    def test_a_gp3_113_file_is_named_not_converted(self):
        b = self.browser
        b.DropFiles([("track.md2", TRACK_MD2), ("base.md", TRACK_MD)])
        self.assertEqual(Unzipped(b.Download("converted.zip")), {"track.md": TRACK_MD})
        self.assertEqual(self.Failures(), [
            'base.md: is already a Gp3 1.13 file (its first row is "[gp3 magic file]"); '
            "nothing was written"])

    def test_same_names_are_kept_apart(self):
        b = self.browser
        b.DropFiles([("track.md2", TRACK_MD2), ("track.md2", POINT_MD2)])
        self.assertEqual(Unzipped(b.Download("converted.zip")),
                         {"track.md": TRACK_MD, "track (2).md": POINT_MD})


# A stand-in for the File System Access API, as a browser that has it would
# answer: the test says which file the open picker gives (window.nextOpen),
# and what the save picker was asked and what was written is kept
# (window.saveAsked, window.written). window.failWrite makes the write fail;
# window.saveOnTheOpenFile makes the save picker give the file opened.
FAKE_FILE_SYSTEM_ACCESS = """
(() => {
  window.written = null;
  window.saveAsked = null;
  window.openAsked = null;
  const handleOf = (file) => ({
    kind: 'file', name: file.name, file,
    getFile: async () => file,
    isSameEntry: async function (other) { return other === this; },
    createWritable: async () => {
      if (window.failWrite) throw new DOMException('the disk is full', 'QuotaExceededError');
      const parts = [];
      return {
        write: async (bytes) => { parts.push(new Uint8Array(bytes)); },
        close: async () => {
          const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
          let at = 0;
          for (const p of parts) { all.set(p, at); at += p.length; }
          let text = '';
          for (const byte of all) text += String.fromCharCode(byte);
          window.written = btoa(text);
        },
      };
    },
  });
  window.showOpenFilePicker = async (options) => {
    window.openAsked = {types: options.types, multiple: options.multiple,
                        all: !options.excludeAcceptAllOption};
    const [data, name] = window.nextOpen;
    window.openHandle = handleOf(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))],
                                          name));
    return [window.openHandle];
  };
  window.showSaveFilePicker = async (options) => {
    window.saveAsked = {name: options.suggestedName, types: options.types,
                        startsBesideTheOpenFile: options.startIn === window.openHandle};
    if (window.saveOnTheOpenFile) return window.openHandle;
    return handleOf(new File([], options.suggestedName));
  };
})();"""


class OwnFiles(PageTest):
    """Where the browser has the File System Access API, Load opens the
    user's own file and Save writes the converted file there through the
    save picker, which starts beside the file opened with its name filled
    in; nothing is downloaded. A write that fails shows why and no
    "Saved!", and the file opened is never written over."""
    before_page = FAKE_FILE_SYSTEM_ACCESS

    def Written(self):
        data = self.browser.driver.execute_script("return window.written")
        return None if data is None else base64.b64decode(data)

    def LoadOwn(self, name, data, expanded=True):
        b = self.browser
        b.driver.execute_script("window.nextOpen = arguments[0]",
                                [base64.b64encode(data).decode("ascii"), name])
        if expanded:
            b.Click("expand-button")
        b.Click("load-button")
        if expanded:
            b.WaitFor("document.getElementById('loaded-label').hidden === false")
            b.Click("convert-button")

    def test_save_writes_the_users_file(self):
        b = self.browser
        for view in ("reduced", "expanded"):
            with self.subTest(view):
                b.Open()
                self.LoadOwn("track.md2", TRACK_MD2, expanded=view == "expanded")
                if view == "expanded":
                    b.Click("save-button")
                b.WaitFor("window.written !== null")
                self.assertEqual(self.Written(), TRACK_MD)
                b.WaitFor("document.getElementById('saved-label').hidden === false")
                asked = b.driver.execute_script(
                    "return [window.openAsked, window.saveAsked]")
                self.assertEqual(asked[0]["types"][0]["accept"],
                                 {"application/octet-stream": [".md2"]})
                self.assertTrue(asked[0]["all"])
                self.assertEqual(asked[1]["name"], "track.md")
                self.assertTrue(asked[1]["startsBesideTheOpenFile"])
                self.assertEqual(asked[1]["types"][0]["accept"],
                                 {"application/octet-stream": [".md"]})
                self.assertFalse(self.LeavingAsks())
                time.sleep(0.5)
                self.assertEqual(b.Downloaded(), [])

    def test_failed_write_is_no_save(self):
        b = self.browser
        cases = [
            ("the write fails", "window.failWrite = true",
             "track.md: cannot write: the disk is full"),
            ("the file opened", "window.saveOnTheOpenFile = true",
             "track.md2: is the MD2 file that was loaded; nothing was written"),
        ]
        for name, setup, reason in cases:
            with self.subTest(name):
                b.Open()
                b.driver.execute_script(setup)
                self.LoadOwn("track.md2", TRACK_MD2)
                b.Click("save-button")
                b.WaitFor("document.getElementById('message').textContent !== ''")
                self.assertEqual(b.State()["message"], reason)
                self.assertIsNone(self.Written())
                self.assertEqual(b.Statuses(), ["done-label"])
                self.assertTrue(b.State()["save-button"]["enabled"])
                self.assertTrue(self.LeavingAsks())

    def test_gp3_113_file_is_written_back(self):
        """A Gp3 1.13 file opened is the file the rows are: Save writes the
        edit back to it, which it never does to an MD2 file."""
        b = self.browser
        b.driver.execute_script("window.nextOpen = arguments[0]; window.saveOnTheOpenFile = true",
                                [base64.b64encode(TRACK_MD).decode("ascii"), "base.md"])
        b.Click("load-button")
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        asked = b.driver.execute_script("return window.openAsked")
        self.assertEqual([t["accept"] for t in asked["types"]],
                         [{"application/octet-stream": [".md2"]},
                          {"application/octet-stream": [".md"]}])
        b.ClickRow("md-list", 2)
        value = b.Element("value-box")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("7")
        b.Click("edit-button")
        b.Click("save-button")
        b.WaitFor("window.written !== null")
        self.assertEqual(self.Written(), WithRow(TRACK_MD, 2, b"7         ; fw"))
        b.WaitFor("document.getElementById('saved-label').hidden === false")
        self.assertEqual(b.State()["message"], "")
        self.assertEqual(b.driver.execute_script("return window.saveAsked.name"), "base.md")
        self.assertFalse(self.LeavingAsks())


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
            const target = document.getElementById('drop-area');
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
        self.WaitFor("loaded-label")
        self.assertEqual(self.Row("md2-list", 2), Rows(head)[2].decode("ascii"))

    def ConvertAndEdit(self):
        b = self.browser
        b.Click("convert-button")
        self.WaitFor("done-label")
        b.ClickRow("md-list", 80)
        value = b.Element("value-box")
        value.send_keys(Keys.CONTROL, "a")
        value.send_keys("4321")
        b.Click("edit-button")
        self.assertEqual(self.Row("md-list", 80), EDITED_ROW)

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
        b.Click("expand-button")
        b.Click("load-button")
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
        b.Click("load-button")
        b.WaitFor("document.getElementById('save-changes').open")
        b.Click("save-changes-save")
        self.AssertDownload("b.md", WithRow(TRACK_EDITED_MD, 2, Rows(POINT_MD)[2])
                            + self.Tail("b") * self.TAIL_ROWS)
        b.Choose("c.md2", TRACK_MD2 + c * self.TAIL_ROWS)
        self.Loaded(TRACK_MD2)
        b.Click("convert-button")
        self.WaitFor("done-label")
        b.Click("save-button")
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
        b.Click("expand-button")
        b.driver.execute_script(
            "WebAssembly.Memory.prototype.grow = () => { throw new RangeError('no memory'); };")
        b.Click("load-button")
        b.Choose("a.md2", TRACK_MD2 + self.Tail("a") * self.TAIL_ROWS)
        b.WaitFor("document.getElementById('message').textContent !== ''", timeout=120)
        state = b.State()
        self.assertEqual(state["message"],
                         "The converter has stopped: this browser gave it no more memory. "
                         "Reload the page to go on; what was not saved is lost.")
        self.assertFalse(state["load-button"]["enabled"])
        self.assertFalse(state["reduce-button"]["enabled"])
        self.assertEqual(state["loaded-label"]["shown"], False)

    def test_saved_then_another_loaded(self):
        b = self.browser
        a = self.Tail("a")
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("a.md2", TRACK_MD2 + a * self.TAIL_ROWS)
        self.Loaded(TRACK_MD2)
        b.Click("convert-button")
        self.WaitFor("done-label")
        b.Click("save-button")
        self.AssertDownload("a.md", TRACK_MD + a * self.TAIL_ROWS)
        self.Drop("b.md2", POINT_MD2 + self.Tail("b") * self.TAIL_ROWS)
        self.Loaded(POINT_MD2)
        b.Click("convert-button")
        self.WaitFor("done-label")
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
        b.Click("expand-button")
        b.Click("load-button")
        b.Choose("track.md2", TRACK_MD2)
        b.WaitFor("document.getElementById('loaded-label').hidden === false")
        b.Click("convert-button")
        b.Click("save-button")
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
    """axe-core finds no violation in either view, in either colour
    scheme."""

    def tearDown(self):
        Screen(self.browser.driver, 1100, 1000, "light")
        self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def Violations(self):
        with open(AXE, encoding="utf-8") as f:
            self.browser.driver.execute_script(f.read())
        result = self.browser.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then((r) => done(r.violations), (e) => done(String(e)));")
        return [(v["id"], [n["target"] for n in v["nodes"]]) for v in result]

    def Schemes(self):
        for scheme in ("light", "dark"):
            with self.subTest(scheme):
                Screen(self.browser.driver, 1366, 768, scheme)
                self.browser.Open()
                yield scheme

    def test_reduced_view(self):
        for _ in self.Schemes():
            self.assertEqual(self.Violations(), [])

    def test_expanded_view_with_rows(self):
        b = self.browser
        for _ in self.Schemes():
            b.Click("expand-button")
            self.assertEqual(self.Violations(), [])
            b.Click("load-button")
            b.Choose("track.md2", TRACK_MD2)
            b.WaitFor("document.getElementById('loaded-label').hidden === false")
            b.Click("convert-button")
            b.ClickRow("md-list", 80)
            self.assertEqual(self.Violations(), [])
            b.Click("show-both-option")
            self.assertEqual(self.Violations(), [])

    def test_save_changes_question(self):
        for _ in self.Schemes():
            self.Edited()
            self.browser.Click("load-button")
            self.assertTrue(self.browser.driver.execute_script(
                "return document.getElementById('save-changes').open"))
            self.assertEqual(self.Violations(), [])

    def test_not_a_number_question(self):
        b = self.browser
        for _ in self.Schemes():
            self.Edited()
            value = b.Element("value-box")
            value.send_keys(Keys.CONTROL, "a")
            value.send_keys("abc")
            b.Click("edit-button")
            self.assertTrue(b.driver.execute_script(
                "return document.getElementById('not-a-number').open"))
            self.assertEqual(self.Violations(), [])

    def test_several_files_listed(self):
        for _ in self.Schemes():
            self.browser.DropFiles([("track.md2", TRACK_MD2), ("stops.md2", STOPS_MD2)])
            self.browser.Download("converted.zip")
            self.assertEqual(self.Violations(), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
