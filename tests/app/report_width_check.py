#!/usr/bin/python3
"""Checks that a long special typing without blanks does not push the grid
of cells tested past the window's edge: it is cut on screen, whole on hover.

Usage: report_width_check.py PAGE USER_DATA_DIR
  PAGE: a report page whose first special typing is to be made long.
"""
import os
import re
import sys
import tempfile

from chromium_pipe import Browser


def main():
    page, profile = sys.argv[1], sys.argv[2]
    with open(page, encoding="utf-8") as f:
        html = f.read()
    long = "Fy(a-b-)" + "X" * 300
    html, count = re.subn(r'<td class="special" title="[^"]*">[^<]*</td>',
                          f'<td class="special" title="{long}">{long}</td>', html, count=1)
    if count != 1:
        print("FAIL: no special typing on the page")
        return 1
    with tempfile.NamedTemporaryFile("w", suffix=".html", dir=os.path.dirname(page),
                                     delete=False, encoding="utf-8") as f:
        f.write(html)
    browser = Browser("file://" + os.path.abspath(f.name), profile, width=1400)
    try:
        width = browser.evaluate("document.documentElement.scrollWidth")
        window = browser.evaluate("window.innerWidth")
        title = browser.evaluate("document.querySelector('td.special[title^=\"Fy\"]').title")
    finally:
        browser.close()
        os.unlink(f.name)
    failures = []
    if width > window:
        failures.append(f"the page is {width} pixels wide in a window of {window}")
    if title != long:
        failures.append("the whole special typing is not on hover")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
