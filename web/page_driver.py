# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the page in headless Chromium for its tests and its benchmark."""

import base64
import json
import os
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = os.environ.get("MD2CONV_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("MD2CONV_CHROMEDRIVER", "/usr/bin/chromedriver")


# The browser as one without the File System Access API.
WITHOUT_FILE_SYSTEM_ACCESS = """
for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
  delete window[name];
  delete Window.prototype[name];
}"""


def Read(path):
    with open(path, "rb") as f:
        return f.read()


class Browser:
    """One headless Chromium with its own download folder and a folder for
    the files it is given."""

    def __init__(self, page, language="en-US", before_page=None):
        """`before_page` is a script that runs in every page before the
        page's own; by default it takes the File System Access API away, so
        that files go in through the file input and out as downloads, as in
        a browser without it."""
        self.page_url = "file://" + os.path.abspath(page)
        self.downloads = tempfile.mkdtemp(prefix="md2conv-downloads-")
        self.files = tempfile.mkdtemp(prefix="md2conv-files-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--window-size=1100,1000", "--lang=" + language,
                         "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                         "--disable-extensions", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--disable-default-apps"):
            options.add_argument(argument)
        # Chromium's sandbox cannot start as root (CI runs as root).
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "intl.accept_languages": language,
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": before_page or WITHOUT_FILE_SYSTEM_ACCESS})

    def Quit(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)
        shutil.rmtree(self.files, ignore_errors=True)

    def Open(self, url=None):
        """A fresh page, from disk or from `url`: a new session, nothing
        downloaded yet."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.get(url or self.page_url)
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")
        # The file chooser that Load opens is answered by the test, as the
        # user would answer it; no dialog of the system appears.
        self.driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})

    def File(self, name, data):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def Element(self, id):
        return self.driver.find_element(By.ID, id)

    def Click(self, id):
        self.Element(id).click()

    def Choose(self, name, data):
        """Chooses a file in the file input, as the file chooser would."""
        self.ChooseFiles([(name, data)])

    def ChooseFiles(self, files):
        """Chooses several files at once: `files` holds (name, bytes) pairs.
        A choice replaces the one before, as the file chooser's does (the
        driver would add to a multiple input's files)."""
        self.driver.execute_script("document.getElementById('load-file').value = ''")
        self.Element("load-file").send_keys("\n".join(self.File(name, data) for name, data in files))

    def Drop(self, name, data):
        """Drops a file on the page, as a file manager would."""
        self.DropFiles([(name, data)])

    def DropFiles(self, files):
        """Drops several files at once on the page's drop area: `files` holds
        (name, bytes) pairs."""
        self.driver.execute_script("""
            const transfer = new DataTransfer();
            for (const [data, name] of arguments[0]) {
              const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
              transfer.items.add(new File([bytes], name));
            }
            const target = document.getElementById('drop-area');
            for (const type of ['dragenter', 'dragover', 'drop']) {
              target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                        cancelable: true}));
            }""", [[base64.b64encode(data).decode("ascii"), name] for name, data in files])

    def Download(self, name, timeout=20):
        """The bytes of the download `name`, once it is complete."""
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            names = os.listdir(self.downloads)
            if name in names and not any(n.endswith(".crdownload") for n in names):
                return Read(path)
            time.sleep(0.05)
        raise AssertionError(f"no download {name}; the folder holds {os.listdir(self.downloads)}")

    def Downloaded(self):
        return sorted(os.listdir(self.downloads))

    def WaitFor(self, script, timeout=20):
        WebDriverWait(self.driver, timeout).until(lambda d: d.execute_script("return " + script))

    def State(self):
        """What the page shows, control by control, as the tests check it."""
        return self.driver.execute_script("""
            const state = {};
            for (const id of ['load-button', 'convert-button', 'save-button', 'expand-button',
                              'reduce-button', 'edit-button', 'value-box', 'description-box',
                              'md2-row-number-box', 'md-row-number-box', 'show-md-option',
                              'show-md2-option', 'show-both-option', 'md2-list', 'md-list',
                              'loaded-label', 'done-label', 'saved-label']) {
              const element = document.getElementById(id);
              const box = element.closest('.control');
              state[id] = {
                shown: !box.hidden && box.getClientRects().length > 0,
                enabled: !element.disabled,
                value: element.value,
                text: element.textContent,
                checked: element.checked,
              };
            }
            state.message = document.getElementById('message').textContent;
            state.focus = document.activeElement ? document.activeElement.id : '';
            return state;""")

    def Shown(self):
        state = self.State()
        return sorted(id for id, control in state.items()
                      if isinstance(control, dict) and control["shown"])

    def Statuses(self):
        state = self.State()
        return [id for id in ("loaded-label", "done-label", "saved-label") if state[id]["shown"]]

    def ClickRow(self, list_id, position):
        """Scrolls `position` into view and clicks it."""
        self.driver.execute_script("""
            const list = document.getElementById(arguments[0]);
            const row = parseFloat(getComputedStyle(list).getPropertyValue('--list-row-height'));
            list.scrollTop = Math.max(0, arguments[1] * row - list.clientHeight / 2);
            list.dispatchEvent(new Event('scroll'));""", list_id, position)
        self.driver.find_element(
            By.CSS_SELECTOR, f'#{list_id} [data-position="{position}"]').click()

    def ConsoleErrors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def Requests(self):
        """Every request the page made since the last call, by URL."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
            elif message["method"].startswith("Network.webSocket"):
                urls.append(message["params"].get("url", "websocket"))
        return urls
