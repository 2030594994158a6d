#!/usr/bin/python3
"""Checks the identification reports printed to PDF by a browser: A4, the
grid of cells tested on a landscape page of its own, the sample and the
patient at the top of every page with its number at the foot, the lines to
sign on the last page, and every page turned into a picture.

Usage: report_print_check.py REPORT_FOLDER PDF_FOLDER SAMPLE=PAGES...
  PDF_FOLDER holds <sample>.pdf for each SAMPLE; PAGES is its page count.
"""
import json
import os
import re
import subprocess
import sys

failures = []
A4 = (595, 842)  # points, portrait, rounded


def check(what, condition):
    if not condition:
        failures.append(what)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def page_sizes(pdf):
    info = run("pdfinfo", "-f", "1", "-l", "1000", pdf)
    sizes = re.findall(r"^Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info, re.M)
    return [(round(float(w)), round(float(h))) for w, h in sizes]


def check_sample(reports, pdfs, sample, pages):
    with open(os.path.join(reports, sample + ".json"), encoding="utf-8") as f:
        report = json.load(f)
    pdf = os.path.join(pdfs, sample + ".pdf")
    sizes = page_sizes(pdf)
    check(f"{sample}: {len(sizes)} pages, expected {pages}", len(sizes) == pages)
    patient = report["patient"]
    head = f"Sample {sample} \u00b7 {patient['pid']} {patient['family_name']} {patient['first_name']}"
    for number, size in enumerate(sizes, 1):
        text = run("pdftotext", "-f", str(number), "-l", str(number), "-layout", pdf, "-")
        page = f"{sample} page {number}"
        top = " ".join(" ".join(text.split("\n")[:3]).split())
        check(f"{page}: no running head {head!r}", top.startswith(head))
        check(f"{page}: no page number", f"Page {number} of {len(sizes)}" in text)
        landscape = "Cells tested" in text
        check(f"{page}: size {size}", size == (A4[::-1] if landscape else A4))
        if number == 1:
            check(f"{page}: the proposal first", "Proposal" in text and "Next step" in text)
        if number == len(sizes):
            for line in ["Performed by", "Reviewed by", "Date"]:
                check(f"{page}: no line \"{line}\"", line in text)
    # One landscape page, the grid's, after the proposal's.
    landscape_pages = [n for n, size in enumerate(sizes, 1) if size[0] > size[1]]
    check(f"{sample}: landscape pages {landscape_pages}",
          len(landscape_pages) == 1 and landscape_pages[0] > 1)
    # Each page as a picture, at 50 dots per inch: A4 is 413 x 585.
    prefix = os.path.join(pdfs, sample)
    run("pdftoppm", "-r", "50", "-png", pdf, prefix)
    pictures = sorted(n for n in os.listdir(pdfs) if n.startswith(sample + "-") and n.endswith(".png"))
    check(f"{sample}: {len(pictures)} pictures", len(pictures) == len(sizes))


def main():
    reports, pdfs = sys.argv[1], sys.argv[2]
    for argument in sys.argv[3:]:
        sample, pages = argument.split("=")
        check_sample(reports, pdfs, sample, int(pages))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
