#!/usr/bin/env python3
"""Every kestora_ metric that the rules or their tests name, with every
label value they select, must be in the sample exposition: a rule and its
test can share a misspelt name and still pass together.

usage: rules_use_sample_metrics.py SAMPLE FILE...
"""
import re
import sys

# Labels that the scrape adds, not the bridge.
SCRAPE_LABELS = {"job", "instance", "shop", "till"}
HISTOGRAM_SUFFIXES = ("_bucket", "_sum", "_count")


def sample_series(path):
    """{name: [set of (label, value)]} of the sample, histograms by their
    TYPE name and each suffix."""
    types, series = {}, {}
    for line in open(path):
        if m := re.match(r"# TYPE (\w+) (\w+)", line):
            types[m[1]] = m[2]
        elif line.strip() and not line.startswith("#"):
            m = re.match(r"(\w+)(?:\{([^}]*)\})?\s", line)
            labels = set(re.findall(r'(\w+)="([^"]*)"', m[2] or ""))
            series.setdefault(m[1], []).append(labels)
    for name, kind in types.items():
        if kind == "histogram":
            series.setdefault(name, []).extend(l for s in HISTOGRAM_SUFFIXES for l in series.get(name + s, []))
    return types, series


def selectors(text):
    """(name, [(label, value)]) of each kestora_ selector, equality matchers only."""
    for m in re.finditer(r"\b(kestora_\w+)(\{[^}]*\})?", text):
        yield m[1], re.findall(r'(\w+)="([^"]*)"', m[2] or "")


def main():
    types, series = sample_series(sys.argv[1])
    problems, checked = [], 0
    for path in sys.argv[2:]:
        for name, matchers in selectors(open(path).read()):
            checked += 1
            declared = name in types or any(name == t + s for t in types for s in HISTOGRAM_SUFFIXES)
            if not declared:
                problems.append(f"{path}: {name} has no TYPE line in the sample")
                continue
            wanted = {(l, v) for l, v in matchers if l not in SCRAPE_LABELS}
            if not any(wanted <= labels for labels in series.get(name, [])):
                problems.append(f"{path}: no sample series {name} with {sorted(wanted)}")
    for p in problems:
        print(p)
    if checked == 0:
        print("no kestora_ metric found in the files")
        return 1
    print(f"{checked - len(problems)} passed, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
