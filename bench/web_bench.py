#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page's benchmark: its Load and Convert of the largest legal file,
timed inside headless Chromium, against the native core's read and convert
of the same file, measured alternately in the same run so that a busy
machine slows both alike. Also the page's size.

Usage: web_bench.py PAGE READ_CONVERT_PROGRAM
Prints, as the other benchmarks do, one line a target:
  web_page_load_convert ratio VALUE target 3
  web_page_size ratio VALUE target 1
(the size as a share of 768 KiB), appends them to the file named by
MD2CONV_BENCH_SUMMARY when it is set, and exits 1 when a target is missed.
"""

import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from page_driver import Browser, Read  # noqa: E402

ROUNDS = 15
LOAD_CONVERT_LIMIT = 3.0
SIZE_LIMIT_BYTES = 768 * 1024


def PageMilliseconds(browser, path):
    """One Load and Convert of `path` on a fresh page in the expanded view:
    from the file chosen to its rows drawn, and from the click on Convert to
    the MD rows drawn, as the page measures them."""
    browser.Open()
    browser.Click("expand-button")
    browser.Click("load-button")
    browser.Element("load-file").send_keys(path)
    browser.WaitFor("performance.getEntriesByName('md2conv-load').length > 0", timeout=60)
    browser.Click("convert-button")
    browser.WaitFor("performance.getEntriesByName('md2conv-convert-button').length > 0", timeout=60)
    return browser.driver.execute_script(
        "return performance.getEntriesByName('md2conv-load')[0].duration +"
        " performance.getEntriesByName('md2conv-convert-button')[0].duration")


def NativeMilliseconds(program, path):
    return float(subprocess.run([program, path], capture_output=True, check=True, text=True).stdout)


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    page, program = argv[1:]
    with tempfile.TemporaryDirectory(prefix="md2conv-web-bench-") as folder:
        path = os.path.join(folder, "largest.md2")
        subprocess.run([program, "--write", path], check=True)
        browser = Browser(page)
        try:
            PageMilliseconds(browser, path)  # the first run warms the browser up
            page_times, native_times = [], []
            for round in range(ROUNDS):
                if round % 2 == 0:
                    page_times.append(PageMilliseconds(browser, path))
                    native_times.append(NativeMilliseconds(program, path))
                else:
                    native_times.append(NativeMilliseconds(program, path))
                    page_times.append(PageMilliseconds(browser, path))
        finally:
            browser.Quit()

    page_ms = statistics.median(page_times)
    native_ms = statistics.median(native_times)
    ratio = page_ms / native_ms
    size = len(Read(page))
    print(f"page Load and Convert of 32,767 rows: median {page_ms:.1f} ms; "
          f"native read and convert: median {native_ms:.1f} ms")
    print(f"page size: {size} bytes ({size / 1024:.1f} KiB)")
    lines = (f"web_page_load_convert ratio {ratio:.3g} target {LOAD_CONVERT_LIMIT:g}\n"
             f"web_page_size ratio {size / SIZE_LIMIT_BYTES:.3g} target 1\n")
    print(lines, end="")
    summary = os.environ.get("MD2CONV_BENCH_SUMMARY")
    if summary:
        with open(summary, "a", encoding="utf-8") as f:
            f.write(lines)
    return 0 if ratio <= LOAD_CONVERT_LIMIT and size <= SIZE_LIMIT_BYTES else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
