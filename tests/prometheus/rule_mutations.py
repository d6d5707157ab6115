#!/usr/bin/env python3
"""Breaks the alert rules one way at a time and expects the rule tests to
catch each: a rule test that passes a broken rule guards nothing.

usage: rule_mutations.py PROMTOOL PACKAGING_PROMETHEUS_DIR
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

# (what is broken, text in kestora-rules.yml, what it becomes)
MUTATIONS = [
    ("KestoraDown without absent()",
     'up{job="kestora"} == 0 or absent(up{job="kestora"})', 'up{job="kestora"} == 0'),
    ("KestoraDown without the per-till rule",
     'up{job="kestora"} == 0 or absent(up{job="kestora"})', 'absent(up{job="kestora"})'),
    ("KestoraDown for any job",
     'up{job="kestora"} == 0 or', 'up == 0 or'),
    ("KestoraDown after 1m",
     'absent(up{job="kestora"})\n        for: 2m', 'absent(up{job="kestora"})\n        for: 1m'),
    ("KestoraDeviceLinkDown after 1m",
     'kestora_device_link_up == 0\n        for: 2m', 'kestora_device_link_up == 0\n        for: 1m'),
    ("KestoraDeviceLinkDown after 3m",
     'kestora_device_link_up == 0\n        for: 2m', 'kestora_device_link_up == 0\n        for: 3m'),
    ("KestoraDeviceLinkDown on a link that is up",
     'kestora_device_link_up == 0', 'kestora_device_link_up == 1'),
    ("KestoraQuestionPending at 5 minutes sharp",
     'kestora_question_pending_seconds > 300', 'kestora_question_pending_seconds >= 300'),
    ("KestoraQuestionPending after 6 minutes",
     'kestora_question_pending_seconds > 300', 'kestora_question_pending_seconds > 360'),
    ("KestoraFilesWaiting for any folder",
     'kestora_files_waiting{folder="receipts"} > 0', 'kestora_files_waiting > 0'),
    ("KestoraFilesWaiting counting refusals as prints",
     'increase(kestora_receipts_total{outcome="printed"}[2m])', 'increase(kestora_receipts_total[2m])'),
    ("KestoraFilesWaiting with a 10m window",
     'increase(kestora_receipts_total{outcome="printed"}[2m])',
     'increase(kestora_receipts_total{outcome="printed"}[10m])'),
    ("KestoraFilesWaiting after 9m",
     '[2m]) > 0\n        for: 10m', '[2m]) > 0\n        for: 9m'),
    ("KestoraFilesWaiting silent without a printed series",
     'unless ignoring(folder, outcome)\n          increase(kestora_receipts_total{outcome="printed"}[2m]) > 0',
     'and ignoring(folder, outcome)\n          increase(kestora_receipts_total{outcome="printed"}[2m]) == 0'),
    ("KestoraFilesWaiting blind to prints",
     'kestora_files_waiting{folder="receipts"} > 0\n          unless ignoring(folder, outcome)\n'
     '          increase(kestora_receipts_total{outcome="printed"}[2m]) > 0',
     'kestora_files_waiting{folder="receipts"} > 0'),
    ("KestoraReceiptsRefusedInARow at 2 refusals",
     '[15m]) >= 3', '[15m]) >= 2'),
    ("KestoraReceiptsRefusedInARow over 10m",
     'increase(kestora_receipts_total{outcome="refused"}[15m])',
     'increase(kestora_receipts_total{outcome="refused"}[10m])'),
    ("KestoraReceiptsRefusedInARow counting interrupted receipts",
     '{outcome="refused"}[15m]', '{outcome!="printed"}[15m]'),
    ("KestoraReceiptsRefusedInARow blind to prints",
     '[15m]) >= 3\n          unless ignoring(outcome)\n'
     '          increase(kestora_receipts_total{outcome="printed"}[15m]) > 0', '[15m]) >= 3'),
    ("an annotation naming the till by its number alone",
     "summary: 'Till {{ $labels.instance }} has lost", "summary: 'Till {{ $labels.till }} has lost"),
    ("a warning where a critical is meant",
     "for: 2m\n        labels:\n          severity: critical\n        annotations:\n"
     "          summary: 'Till {{ $labels.instance }} has lost",
     "for: 2m\n        labels:\n          severity: warning\n        annotations:\n"
     "          summary: 'Till {{ $labels.instance }} has lost"),
]


def run(promtool, workdir):
    return subprocess.run([promtool, "test", "rules", "kestora-rules.test.yml"], cwd=workdir,
                          capture_output=True, text=True)


def main():
    promtool, src = sys.argv[1], pathlib.Path(sys.argv[2])
    rules = (src / "kestora-rules.yml").read_text()
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        shutil.copy(src / "kestora-rules.test.yml", work)
        (work / "kestora-rules.yml").write_text(rules)
        base = run(promtool, work)
        if base.returncode != 0:
            print("the unbroken rules fail their tests:\n" + base.stdout + base.stderr)
            return 1
        for what, old, new in MUTATIONS:
            if rules.count(old) != 1:
                print(f"FAIL {what}: the text to break occurs {rules.count(old)} times, not once")
                failures += 1
                continue
            (work / "kestora-rules.yml").write_text(rules.replace(old, new))
            r = run(promtool, work)
            if r.returncode == 0:
                print(f"FAIL {what}: the rule tests still pass")
                failures += 1
            else:
                print(f"ok   {what}")
    print(f"{len(MUTATIONS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
