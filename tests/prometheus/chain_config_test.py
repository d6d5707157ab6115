#!/usr/bin/env python3
"""The chain's scrape example as Prometheus reads it: which targets the
tills files give, the instance each alert will name, and the token block
that the example carries commented out.

usage: chain_config_test.py PROMTOOL PACKAGING_PROMETHEUS_DIR
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

CONFIG = "prometheus-chain.example.yml"

# (what, files put under tills/, the labels each target must get, by address)
TILL_FILES = [
    ("shop and till make the instance",
     {"luka.yml": "- targets: ['10.0.0.5:8417']\n  labels: {shop: luka, till: '3'}\n"},
     {"10.0.0.5:8417": {"instance": "luka/3", "shop": "luka", "till": "3", "job": "kestora"}}),
    ("every .yml file under tills/ is read, nothing else",
     {"luka.yml": "- targets: ['10.0.0.5:8417']\n  labels: {shop: luka, till: '1'}\n",
      "most.yml": "- targets: ['10.0.0.6:8417']\n  labels: {shop: most, till: '1'}\n",
      "most.yml.old": "- targets: ['10.0.0.9:8417']\n  labels: {shop: most, till: '1'}\n"},
     {"10.0.0.5:8417": {"instance": "luka/1"}, "10.0.0.6:8417": {"instance": "most/1"}}),
    ("without a till label the address stays the instance",
     {"luka.yml": "- targets: ['10.0.0.7:8417']\n  labels: {shop: luka}\n"},
     {"10.0.0.7:8417": {"instance": "10.0.0.7:8417", "shop": "luka"}}),
    ("an empty till label does not make \"luka/\"",
     {"luka.yml": "- targets: ['10.0.0.8:8417']\n  labels: {shop: luka, till: ''}\n"},
     {"10.0.0.8:8417": {"instance": "10.0.0.8:8417"}}),
]


def promtool(*args, cwd):
    return subprocess.run([PROMTOOL, *args], cwd=cwd, capture_output=True, text=True)


def targets(workdir):
    r = promtool("check", "service-discovery", "--timeout=3s", CONFIG, "kestora", cwd=workdir)
    if r.returncode != 0:
        raise AssertionError(r.stdout + r.stderr)
    return {t["labels"]["__address__"]: t["labels"] for t in json.loads(r.stdout)}


def check_targets(what, got, want):
    problems = []
    if set(got) != set(want):
        problems.append(f"{what}: targets {sorted(got)}, expected {sorted(want)}")
    for address, labels in want.items():
        for k, v in labels.items():
            if address in got and got[address].get(k) != v:
                problems.append(f"{what}: {address} {k}={got[address].get(k)!r}, expected {v!r}")
    return problems


def copy_example(src, tmp):
    work = pathlib.Path(tmp)
    shutil.copy(src / CONFIG, work)
    shutil.copy(src / "kestora-rules.yml", work)
    (work / "tills").mkdir()
    return work


def main():
    src = pathlib.Path(sys.argv[2])
    results = []  # (what, problems)

    results.append(("the shipped tills", check_targets("the shipped tills", targets(src), {
        "10.20.1.11:8417": {"instance": "centar/1", "shop": "centar", "till": "1", "job": "kestora",
                            "__metrics_path__": "/metrics", "__scrape_interval__": "30s"},
        "10.20.1.12:8417": {"instance": "centar/2", "shop": "centar", "till": "2", "job": "kestora"},
    })))

    for what, tills, want in TILL_FILES:
        with tempfile.TemporaryDirectory() as tmp:
            work = copy_example(src, tmp)
            for name, text in tills.items():
                (work / "tills" / name).write_text(text)
            results.append((what, check_targets(what, targets(work), want)))

    # The token block, uncommented, must be valid and must be read: with no
    # token file check config has to fail.
    with tempfile.TemporaryDirectory() as tmp:
        work = copy_example(src, tmp)
        text = (work / CONFIG).read_text()
        token = work / "kestora.token"
        on = re.sub(r"^    # (authorization:\n)    #( +type: Bearer\n)    #( +credentials_file: ).*$",
                    rf"    \1   \2   \g<3>{token}", text, flags=re.M)
        problems = []
        if on == text:
            problems.append("no commented authorization block found")
        else:
            (work / CONFIG).write_text(on)
            if promtool("check", "config", CONFIG, cwd=work).returncode == 0:
                problems.append("check config passes with the token file missing: the block is not read")
            token.write_text("example-token\n")
            r = promtool("check", "config", CONFIG, cwd=work)
            if r.returncode != 0:
                problems.append("the uncommented token block is refused: " + r.stdout + r.stderr)
        results.append(("the commented token block", problems))

    failed = 0
    for what, problems in results:
        print(("FAIL " if problems else "ok   ") + what)
        for p in problems:
            print("     " + p)
        failed += bool(problems)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    PROMTOOL = sys.argv[1]
    sys.exit(main())
