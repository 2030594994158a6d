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
import subprocess
import sys
import time

failures = []


def check(what, condition):
    if not condition:
        failures.append(what)


class Browser:
    """Chromium driven over --remote-debugging-pipe: commands on its fd 3,
    answers and events on its fd 4, each a JSON text ended by a NUL."""

    def __init__(self, url, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        options = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", "--window-size=1400,700",
                   "--user-data-dir=" + profile, "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            options.append("--no-sandbox")  # Chromium refuses to run as root with it

        def child_fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.process = subprocess.Popen(["chromium", *options, "about:blank"], pass_fds=(3, 4),
                                        preexec_fn=child_fds, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.next_id = 0
        self.buffer = b""
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Page.navigate", {"url": url})
        self.wait_for("Page.loadEventFired")

    def send(self, method, params, session):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no answer from chromium")
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                raise EOFError("chromium closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None):
        sent = self.send(method, params, self.session)
        deadline = time.time() + 60
        while True:
            message = self.receive(deadline)
            if message.get("id") == sent:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def wait_for(self, event):
        deadline = time.time() + 60
        while self.receive(deadline).get("method") != event:
            pass

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result["result"].get("value")

    def type(self, text):
        for ch in text:
            for kind in ("keyDown", "keyUp"):
                params = {"type": kind, "key": ch}
                if kind == "keyDown":
                    params["text"] = ch
                self.call("Input.dispatchKeyEvent", params)

    def clear(self):
        self.evaluate("document.getElementById('search').select()")
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": "Backspace",
                                                 "code": "Backspace",
                                                 "windowsVirtualKeyCode": 8})

    def close(self):
        self.process.kill()
        self.process.wait()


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
