#!/usr/bin/python3
"""Checks the pages of the identification report with a conforming HTML
parser (html5lib, strict: a parse error fails), as a reader takes them in:
the decision first, every code in words, the proposal's columns outlined in
the grid of cells tested, reactive grades marked.

Usage: report_page_check.py REPORT_FOLDER
  The folder holds the reports of the example workspace and of the
  pan-reactive sample 25B0012470, and their index.
"""
import json
import os
import re
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"
failures = []


def check(what, condition):
    if not condition:
        failures.append(what)


def parse(path):
    with open(path, "rb") as f:
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
        try:
            return parser.parse(f.read())
        except html5lib.html5parser.ParseError as error:
            failures.append(f"{path}: not well-formed HTML: {error}")
            return None


def text(element):
    return "".join(element.itertext())


def classes(element):
    return (element.get("class") or "").split()


def sections(body):
    return [s.get("id") for s in body.iter(NS + "section")]


def grid_columns(table):
    """The grid's antigen headings (second heading row) and, per body row,
    its cells, both from the first antigen column on."""
    head_rows = table.find(NS + "thead").findall(NS + "tr")
    headings = head_rows[1].findall(NS + "th")
    rows = [tr.findall(NS + "td") for tr in table.find(NS + "tbody").findall(NS + "tr")]
    return headings, rows


def check_page(folder, sample):
    path = os.path.join(folder, sample + ".html")
    with open(os.path.join(folder, sample + ".json"), encoding="utf-8") as f:
        report = json.load(f)
    document = parse(path)
    if document is None:
        return
    body = document.find(NS + "body")
    order = sections(body)
    outcome = report["decision"]["outcome"]
    # The decision before everything else, then the patient, the grid of
    # cells after the candidates, the excluded antibodies and the signatures
    # last.
    check(f"{sample}: sections {order}",
          order[:4] == ["decision", "patient", "candidates", "cells"]
          and order[-2:] == ["excluded", "sign"])
    check(f"{sample}: ranked sections of a {outcome} page",
          ("probability" in order) == (outcome not in ("no_reaction", "pan_reactive")))
    first = body.find(NS + "section")
    proposal = text(first)
    expected = {
        "no_reaction": "No cell reacted",
        "pan_reactive": "Pan-reactive: every tested cell reacted",
        "explained": "Proposed: " + " + ".join("anti-" + a for a in report["decision"]["proposed"]),
        "partly_explained": "Proposed: ",
        "unexplained": "No remaining candidate explains",
    }[outcome]
    check(f"{sample}: the proposal says {expected!r}", expected in proposal)
    for part in ["Warnings", "Next step"]:
        check(f"{sample}: the proposal holds {part}", part in proposal)
    # Every code in words: no word of the report's codes in the text.
    visible = text(body)
    codes = set(re.findall(r"\b[a-z0-9]+(?:_[a-z0-9.]+)+\b", visible))
    check(f"{sample}: codes shown raw: {sorted(codes)}", not codes)

    table = next((t for t in body.iter(NS + "table") if "grid" in classes(t)), None)
    check(f"{sample}: a grid of cells tested", table is not None)
    if table is None:
        return
    headings, rows = grid_columns(table)
    # Lot, Cell, Rh-hr, Donor, then the 28 antigens.
    antigens = [text(th) for th in headings[4:32]]
    outlined = [a for a, th in zip(antigens, headings[4:32]) if "set" in classes(th)]
    check(f"{sample}: outlined columns {outlined}", outlined == report["decision"]["proposed"])
    excluded = {e["antigen"] for e in report["audit"] if e["status"] == "excluded"}
    for antigen, th in zip(antigens, headings[4:32]):
        check(f"{sample}: heading of {antigen}", ("ex" in classes(th)) == (antigen in excluded))
    cells = [c for panel in report["panels"] for c in panel["cells"]]
    check(f"{sample}: one row per tested cell", len(rows) == len(cells))
    for cell, row in zip(cells, rows):
        label = f"{sample} cell {text(row[0])}/{text(row[1])}"
        marked = [a for a, td in zip(antigens, row[4:32]) if "set" in classes(td)]
        check(f"{label}: outlined {marked}", marked == report["decision"]["proposed"])
        grades = row[33:]
        for td in grades:
            reactive = re.fullmatch(r"0\.5|[1-5]\+", text(td)) is not None
            check(f"{label}: grade {text(td)!r} marked {classes(td)}",
                  ("pos" in classes(td)) == reactive)
        long = row[32]
        check(f"{label}: the special typing whole on hover",
              not text(long) or long.get("title") == text(long))


def main():
    folder = sys.argv[1]
    samples = sorted(name[:-5] for name in os.listdir(folder)
                     if name.endswith(".html") and name != "index.html")
    check("the pan-reactive sample is there", "25B0012470" in samples)
    for sample in samples:
        check_page(folder, sample)
    # The index: well-formed, one row per sample, its one script inline.
    index = parse(os.path.join(folder, "index.html"))
    if index is not None:
        rows = [tr for tr in index.iter(NS + "tr") if "sample" in classes(tr)]
        check(f"index: {len(rows)} rows for {len(samples)} samples", len(rows) == len(samples))
        scripts = list(index.iter(NS + "script"))
        check("index: one inline script", len(scripts) == 1 and not scripts[0].get("src"))
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{len(samples)} pages checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
