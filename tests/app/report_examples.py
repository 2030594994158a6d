#!/usr/bin/env python3
"""Checks the identification reports the program wrote for the example
workspace against the worked examples of doc/identification-report.md.

Usage: report_examples.py STAGE REPORT_FOLDER
  first   after the result files 0001, 0002, 0004, 0005 and 0006
  panel   after 0003, whose report carries the screen of 0002
  lost    after 0003 with the evidence file of 0002 deleted before
"""
import json
import os
import sys

failures = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def distinct_keys(pairs):
    """An object of the report, refused when it repeats a key: a JSON reader
    would keep only one of the two values."""
    keys = [key for key, _ in pairs]
    duplicates = sorted({key for key in keys if keys.count(key) > 1})
    if duplicates:
        raise ValueError(f"duplicate keys {duplicates}")
    return dict(pairs)


def load(folder, sample):
    with open(os.path.join(folder, sample + ".json"), encoding="utf-8") as f:
        report = json.load(f, object_pairs_hook=distinct_keys)
    check(f"{sample} format", report["format"], "identification-report/1")
    check(f"{sample} sample", report["sample"], sample)
    check(f"{sample} settings", report["settings"],
          {"cells_per_candidate": 3, "max_set": 3, "p_threshold": "1/20",
           "rule_out_policy": "system", "confirmation": "3+3",
           "program_kinds": {"Enz": "enzyme"}})
    check(f"{sample} warnings", report["warnings"], [])
    check(f"{sample} remaining", ",".join([""] + report["remaining"] + [""]), report["conso_chain"])
    return report


def by(report, field, antigen):
    for entry in report[field]:
        if entry["antigen"] == antigen:
            return entry
    failures.append(f"{report['sample']}: no {field} entry for {antigen}")
    return {}


def excluders(entry):
    return [f"{e['lot']}/{e['cell']}" for e in entry.get("by", [])]


def stat(report, antigen, with_, a, d, p, level=None, b_dosage=0):
    s = by(report, "statistics", antigen)
    name = f"{report['sample']} statistics of {antigen}"
    check(name + " with", s.get("with"), with_)
    check(name + " a b c d", [s.get(k) for k in "abcd"], [a, 0, 0, d])
    check(name + " b_dosage", s.get("b_dosage"), b_dosage)
    check(name + " p", s.get("p_fraction"), p)
    if level:
        check(name + " level", s.get("level"), level)
    return s


def cells(report, antigen):
    return [(c["lot"], c["cell"], c["zygosity"], c["confounders"])
            for c in by(report, "suggestions", antigen).get("cells", [])]


def negative_screen(folder):
    r = load(folder, "25B0012401")
    check("A conso_chain", r["conso_chain"], ",Cw,V,K,Kpa,Jsa,Lua,")
    for antigen in ["Cw", "V", "Kpa", "Jsa"]:
        check(f"A reason {antigen}", by(r, "audit", antigen).get("reason"), "no_antigen_positive_cell")
    for antigen in ["K", "Lua"]:
        check(f"A reason {antigen}", by(r, "audit", antigen).get("reason"),
              "no_homozygous_nonreactive_cell")
    d, jkb = by(r, "audit", "D"), by(r, "audit", "Jkb")
    check("A D", (d.get("status"), d.get("rule"), excluders(d)),
          ("excluded", "single", ["8SS5512/1", "8SS5512/2"]))
    check("A Jkb", (jkb.get("status"), jkb.get("rule"), excluders(jkb)),
          ("excluded", "homozygous", ["8SS5512/3"]))
    check("A set", r["explanation"]["set"], [])
    check("A statistics, library, suggestions", (r["statistics"], r["library"], r["suggestions"]),
          ([], [], []))


def anti_k(folder):
    r = load(folder, "25B0012433")
    check("B conso_chain", r["conso_chain"], ",K,Kpa,Jsa,Lua,")
    k = by(r, "audit", "K")
    check("B K reason", k.get("reason"), "antigen_positive_cells_all_reactive")
    check("B K counts", (k["counts"]["reactive_positive"], k["counts"]["nonreactive_negative"]), (5, 9))
    for antigen, heterozygous in [("Kpa", 1), ("Jsa", 1), ("Lua", 2)]:
        entry = by(r, "audit", antigen)
        check(f"B {antigen}", (entry.get("reason"), entry["counts"]["nonreactive_heterozygous"]),
              ("no_homozygous_nonreactive_cell", heterozygous))
    e = r["explanation"]
    check("B explanation", (e["set"], e["complete"], e["alternatives_total"], e["covered"]),
          (["K"], True, 0, ["8SS5512/2", "RC7310/2", "RC7310/5", "RC7310/8", "RC7310/11"]))
    s = stat(r, "K", ["K"], 5, 9, "1/2002", "rule_of_three")
    check("B K by column", {h: (c["a"], c["d"], c["p_fraction"]) for h, c in s["by_column"].items()},
          {"PnC": (4, 7, "1/330"), "Scr": (1, 2, "1/3")})
    for antigen, d, dosage in [("Kpa", 8, 1), ("Jsa", 8, 1), ("Lua", 7, 2)]:
        stat(r, antigen, ["K", antigen], 0, d, "1/1", b_dosage=dosage)
    check("B compatible", e["compatible_percent"],
          {"combined": True, "Caucasian": 91, "Black": 98, "Asian": 100})
    check("B library", [(l["lot"], l["used"], l["expired"]) for l in r["library"]],
          [("8SS5512", True, False), ("RC7310", True, False)])
    check("B no cell suggested", [s["cells"] for s in r["suggestions"]], [[]] * 4)


def anti_e_anti_k(folder):
    r = load(folder, "25B0012448")
    check("C conso_chain", r["conso_chain"], ",E,K,Kpa,Jsa,Lua,")
    e = r["explanation"]
    check("C explanation", (e["set"], e["complete"], e["covered"]),
          (["E", "K"], True,
           ["8SS5512/2", "RC7310/2", "RC7310/3", "RC7310/5", "RC7310/8", "RC7310/11"]))
    k = stat(r, "K", ["E", "K"], 3, 8, "1/165", "rule_of_three")
    check("C K cells", k["cells"]["a"], ["RC7310/2", "RC7310/8", "RC7310/11"])
    anti_e = stat(r, "E", ["E", "K"], 1, 8, "1/9", "not_confirmed")
    check("C E cells", anti_e["cells"]["a"], ["RC7310/3"])
    check("C E left out", [c for c in ["8SS5512/2", "RC7310/5"]
                           if c in anti_e["not_counted"]["other_not_negative"]],
          ["8SS5512/2", "RC7310/5"])
    check("C E needed", anti_e["needed"], {"positive": 2, "negative": 0})
    check("C E by column", {h: (c["a"], c["d"], c["p_fraction"]) for h, c in anti_e["by_column"].items()},
          {"PnC": (1, 6, "1/7"), "Scr": (0, 2, "1/1")})
    for antigen, d, dosage in [("Kpa", 7, 1), ("Jsa", 7, 1), ("Lua", 6, 2)]:
        stat(r, antigen, ["E", "K", antigen], 0, d, "1/1", b_dosage=dosage)
    check("C compatible", e["compatible_percent"],
          {"combined": True, "Caucasian": 64.6, "Black": 76.4, "Asian": 61})
    check("C no cell suggested", [s["cells"] for s in r["suggestions"]], [[]] * 5)


def anti_fya_screen(folder):
    r = load(folder, "25B0012417")
    check("D1 runs", r["runs"], ["RE20250317084510_0002.tra"])
    check("D1 remaining", len(r["remaining"]), 16)
    # The patient is CcEe: anti-C and anti-e stay candidates, flagged, and a
    # set holding either comes after the sets that hold neither.
    patient = {c["antigen"]: c["patient"] for c in r["patient_context"]["candidates"]}
    check("D1 patient", (patient.get("C"), patient.get("e"), patient.get("Fya")),
          ("positive", "positive", "not_typed"))
    check("D1 patient C text", by(r["patient_context"], "candidates", "C").get("text"),
          "the patient carries C: an anti-C would be an autoantibody, or follow a recent "
          "transfusion or a variant antigen")
    check("D1 patient typing", sorted(r["patient_context"]["antigens"]), ["C", "D", "E", "c", "e"])
    e = r["explanation"]
    check("D1 explanation", (e["set"], e["covered"], e["alternatives"], e["alternatives_total"]),
          (["Fya"], ["8SS5512/1", "8SS5512/3"], [["Jkb"], ["S"], ["N"], ["P1"], ["k"]], 5))
    for antigen in ["e", "Fya", "Jkb", "S", "N", "P1"]:
        stat(r, antigen, [antigen], 2, 1, "1/3")
    check("D1 compatible", e["compatible_percent"],
          {"combined": True, "Caucasian": 34, "Black": 90, "Asian": 1})
    check("D1 library", [(l["lot"], l["used"]) for l in r["library"]],
          [("8SS5512", True), ("RC7310", False)])
    for antigen, expected in [("k", [6, 10, 4]), ("Leb", [10, 4]), ("S", [10]), ("N", [6, 2, 9])]:
        check(f"D1 rule out {antigen}", [c[1] for c in cells(r, antigen)], expected)
    confirm = by(r, "suggestions", "Fya")
    check("D1 confirm Fya", (confirm.get("purpose"), confirm.get("eligible"), [c[:3] for c in cells(r, "Fya")]),
          ("confirm", 6, [("RC7310", 3, "heterozygous"), ("RC7310", 1, "homozygous"),
                          ("RC7310", 5, "homozygous")]))


def anti_fya_panel(folder):
    r = load(folder, "25B0012417")
    check("D2 runs", r["runs"], ["RE20250317084510_0002.tra", "RE20250317101233_0003.tra"])
    check("D2 conso_chain", r["conso_chain"], ",Cw,K,Kpa,Jsa,Fya,N,Lua,")
    check("D2 E", excluders(by(r, "audit", "E")), ["8SS5512/2"])
    check("D2 explanation", (r["explanation"]["set"], r["explanation"]["complete"]), (["Fya"], True))
    fya = stat(r, "Fya", ["Fya"], 8, 6, "1/3003", "rule_of_three")
    check("D2 Fya cells", fya["cells"]["a"],
          ["8SS5512/1", "8SS5512/3", "RC7310/1", "RC7310/3", "RC7310/5", "RC7310/7", "RC7310/8",
           "RC7310/11"])
    n = by(r, "statistics", "N")
    check("D2 N", (n.get("b_dosage"), n.get("cells", {}).get("b_dosage")),
          (3, ["RC7310/2", "RC7310/6", "RC7310/9"]))
    check("D2 library", [(l["lot"], l["used"]) for l in r["library"]],
          [("8SS5512", True), ("RC7310", True)])


def anti_fya_panel_without_screen(folder):
    r = load(folder, "25B0012417")
    check("D3 runs", r["runs"], ["RE20250317101233_0003.tra"])
    carried = [a["antigen"] for a in r["audit"] if a["source"] == "carried"]
    check("D3 carried", carried, ["E"])
    check("D3 E", (by(r, "audit", "E").get("status"), excluders(by(r, "audit", "E"))), ("excluded", []))
    stat(r, "Fya", ["Fya"], 6, 5, "1/462", "rule_of_three")
    check("D3 confirm Fya", cells(r, "Fya"),
          [("8SS5512", 1, "homozygous", ["N"]), ("8SS5512", 3, "heterozygous", ["N", "Lua"])])
    check("D3 rule out K", cells(r, "K"), [("8SS5512", 2, "heterozygous", [])])
    check("D3 K cannot exclude", [c["can_exclude"] for c in by(r, "suggestions", "K")["cells"]], [False])


def main():
    stage, folder = sys.argv[1], sys.argv[2]
    if stage == "first":
        negative_screen(folder)
        anti_k(folder)
        anti_e_anti_k(folder)
        anti_fya_screen(folder)
        check("no report without a panel document",
              [n for n in os.listdir(folder) if n.startswith("25B0012459")], [])
    elif stage == "panel":
        anti_fya_panel(folder)
    elif stage == "lost":
        anti_fya_panel_without_screen(folder)
    else:
        sys.exit(f"unknown stage {stage}")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
