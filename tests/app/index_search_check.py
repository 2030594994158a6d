#!/usr/bin/python3
"""Types searches into the search box of the report folder's index.html in
headless Chromium, as a person would (key by key, through the DevTools
protocol on a pipe), and checks the rows that stay shown, the rows and
links of the page, and that index.json lists the same samples.

Usage: index_search_check.py REPORT_FOLDER USER_DATA_DIR [SCREENSHOT.png]
"""
import base64
import json
import os
import sys

from chromium_pipe import Browser

failures = []


def check(what, condition):
    if not condition:
        failures.append(what)


SHOWN = ("Array.from(document.querySelectorAll('tr.sample'))"
         ".filter(function(r){return !r.hidden && !r.parentElement.hidden;})"
         ".map(function(r){return r.cells[2].textContent;})")


def main():
    folder, profile = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, "index.json"), encoding="utf-8") as f:
        index = json.load(f)
    samples = [s["sample"] for s in index["samples"]]
    check(f"index.json lists {samples}", len(samples) >= 5 and len(set(samples)) == len(samples))
    browser = Browser("file://" + os.path.abspath(os.path.join(folder, "index.html")), profile)
    try:
        rows = browser.evaluate(SHOWN)
        check(f"the page's rows {rows} are index.json's {samples}", rows == samples)
        # Each row links to its report, its data and its pictures, all there.
        links = browser.evaluate(
            "Array.from(document.querySelectorAll('tr.sample')).map(function(r){"
            "return Array.from(r.querySelectorAll('a')).map(function(a){"
            "return decodeURIComponent(a.getAttribute('href'));});})")
        for sample, row_links in zip(samples, links):
            check(f"{sample}: links {row_links}",
                  row_links[:2] == [sample + ".html", sample + ".json"] and len(row_links) > 2)
            for link in row_links:
                check(f"{sample}: {link} exists", os.path.isfile(os.path.join(folder, link)))
        browser.evaluate("document.getElementById('search').focus()")
        by_search = [
            ("rossi", ["25B0012448"]),           # a patient, in another case
            ("anti-k", ["25B0012433", "25B0012448"]),  # an antibody, two samples
            ("pan-reactive", ["25B0012470"]),
            ("25B00124", samples),                 # every sample
            ("anti-k rossi", ["25B0012448"]),      # every word typed must match
            ("no such sample", []),
        ]
        for typed, expected in by_search:
            browser.clear()
            browser.type(typed)
            shown = browser.evaluate(SHOWN)
            check(f"search {typed!r} shows {shown}, expected {expected}",
                  sorted(shown) == sorted(expected))
            count = browser.evaluate("document.getElementById('shown').textContent")
            check(f"search {typed!r}: count {count!r}",
                  count.startswith(f"{len(expected)} of {len(samples)} "))
        browser.clear()
        check("an empty box shows every row", browser.evaluate(SHOWN) == samples)
        if len(sys.argv) > 3:
            browser.type("anti-k")
            picture = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
            with open(sys.argv[3], "wb") as f:
                f.write(base64.b64decode(picture))
    finally:
        browser.close()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
