#!/usr/bin/env python3
"""Reads a Google Benchmark JSON report of a repeated run (names "group/size/implementation")
and prints, per group and size, the median time of each of our implementations divided by the
median of each peer, as a Markdown table. Ours are the implementations whose name starts with
"fitlib" or "polyreg"."""
import json
import sys
from collections import defaultdict

OURS = ("fitlib", "polyreg")


def medians(report):
    out = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
        elif any(x.get("run_type") == "aggregate" for x in report["benchmarks"]):
            continue
        out[b["run_name"] if "run_name" in b else b["name"]] = b["real_time"], b["time_unit"]
    return out


def size_key(size):
    """Orders sizes such as 3, 10x6 and 1000 numerically."""
    return tuple(int(x) for x in size.split("x") if x.isdigit())


def main(path):
    with open(path) as f:
        report = json.load(f)
    groups = defaultdict(dict)
    for name, (t, unit) in medians(report).items():
        group, size, impl = name.rsplit("/", 2)
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]
        groups[(group, size)][impl] = t * scale
    print("| routine | size | ours | median (us) | ours / peer |")
    print("|---|---|---|---:|---|")
    for group, size in sorted(groups, key=lambda k: (k[0], size_key(k[1]))):
        impls = groups[(group, size)]
        ours = sorted(k for k in impls if k.startswith(OURS))
        peers = sorted(k for k in impls if not k.startswith(OURS))
        for o in ours:
            ratios = ", ".join(f"{p} {impls[o] / impls[p]:.2f}" for p in peers)
            print(f"| {group} | {size} | {o} | {impls[o]:.2f} | {ratios} |")


if __name__ == "__main__":
    main(sys.argv[1])
