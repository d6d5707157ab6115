#!/usr/bin/python3
"""The bridge's page in a real browser (Debian's chromium, headless, through
chromedriver): the demo printer runs headless with its HTTP server on a free
port; a question raised on the terminal shows on the page, a click on the
page answers it, and a receipt posted over HTTP appears in the page's list
as printed with its number.

    page_test.py KESTORA_BINARY
"""
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

RECEIPT = ("100101220260930ABCDEFG01\r\n"
           "200HLEB                                 4500    2000008600000000011 2\r\n"
           "300    9000 0\r\n"
           "400\r\n").encode()


class Bridge:
    def __init__(self, binary, workdir):
        self.proc = subprocess.Popen(
            [binary, "--demo", "--headless", "--model", "4", "--workdir", workdir, "--http", "127.0.0.1:0"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.output = ""

    def read(self, seconds=0.1):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0, end - time.time()))
            if ready:
                chunk = self.proc.stdout.read()
                if chunk:
                    self.output += chunk.decode("utf-8", "replace")

    def wait_for(self, text, seconds=20):
        end = time.time() + seconds
        while text not in self.output and time.time() < end:
            self.read(0.1)
        return text in self.output

    def write(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def http(base, method, path, body=None, headers=None):
    req = urllib.request.Request(base + path, data=body, method=method, headers=headers or {})
    with urllib.request.urlopen(req, timeout=40) as r:
        return r.status, json.loads(r.read().decode())


def until(check, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    return check()


def main():
    binary = sys.argv[1]
    workdir = tempfile.mkdtemp(prefix="kestora-page-")
    bridge = Bridge(binary, workdir)
    driver = None
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)
            print("FAILED:", what, file=sys.stderr)

    try:
        if not bridge.wait_for("HTTP on http://"):
            raise SystemExit("no HTTP server:\n" + bridge.output)
        port = re.search(r"HTTP on http://127\.0\.0\.1:(\d+)/", bridge.output).group(1)
        base = "http://127.0.0.1:" + port
        # The demo's own receipts first, then the printer idle.
        until(lambda: http(base, "GET", "/api/v1/status")[1]["intake"] == "on", 20)

        options = Options()
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
            options.add_argument(flag)
        options.binary_location = shutil.which("chromium")
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        driver.set_window_size(420, 900)  # a phone's width
        driver.get(base + "/")
        expect(until(lambda: driver.find_element(By.ID, "link").text == "open"), "the page shows the link open")

        # A question on the terminal: a report's range out of bounds.
        bridge.write("click BtnStart1\nclick BtnIzvestaji\nset EdtOd 2\nset EdtDo 20\nclick BtnOdeljenja\n")
        expect(bridge.wait_for("Vrednost parametra mora biti izmedju 1 i 16!"), "the terminal shows the question")
        box = driver.find_element(By.ID, "question")
        expect(until(lambda: box.is_displayed() and "izmedju 1 i 16" in driver.find_element(By.ID, "qtext").text),
               "the page shows the question")
        driver.save_screenshot(os.path.join(workdir, "page.png"))
        buttons = driver.find_elements(By.CSS_SELECTOR, "#qbuttons button")
        expect([b.text for b in buttons] == ["U redu", "Otkaz"], "its buttons")
        buttons[1].click()
        expect(until(lambda: not box.is_displayed()), "the question goes from the page once answered")
        expect(until(lambda: http(base, "GET", "/api/v1/questions")[1] == []), "no question waits")
        expect(bridge.wait_for("answered by HTTP") or bridge.wait_for("(zatvoreno)"), "the terminal's prompt closed")

        # Back to work: the reports window closed, intake on again.
        bridge.write("close TfrmIzvestaji\nclick BtnStart\n")
        until(lambda: http(base, "GET", "/api/v1/status")[1]["intake"] == "on", 20)
        status, posted = http(base, "POST", "/api/v1/receipts", RECEIPT, {"Idempotency-Key": "page-1"})
        expect(status == 202, "the receipt is taken")
        _, fate = http(base, "GET", "/api/v1/receipts/page-1?wait=30")
        expect(fate["state"] == "printed" and fate["number"] is not None, "the receipt is printed with a number")

        def row():
            for tr in driver.find_elements(By.CSS_SELECTOR, "#receipts tr"):
                cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                if cells and cells[0] == posted["name"] and cells[1] == "printed":
                    return cells
            return None
        cells = until(row)
        expect(cells is not None and cells[1] == "printed" and cells[2] == str(fate["number"]),
               "the page lists the receipt as printed with its number: %r" % (cells,))
        driver.save_screenshot(os.path.join(workdir, "page-after.png"))
        if os.environ.get("KESTORA_PAGE_SHOTS"):
            for name in ("page.png", "page-after.png"):
                shutil.copy(os.path.join(workdir, name), os.environ["KESTORA_PAGE_SHOTS"])
    finally:
        if driver:
            driver.quit()
        bridge.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
