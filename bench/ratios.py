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


def main(path):
    with open(path) as f:
        report = json.load(f)
    groups = defaultdict(dict)
    for name, (t, unit) in medians(report).items():
        group, size, impl = name.rsplit("/", 2)
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]
        groups[(group, size)][impl] = t * scale
    print("| routine | size | ours | time (us) | peer | time (us) | ours / peer |")
    print("|---|---|---|---:|---|---:|---:|")
    for (group, size), impls in groups.items():
        ours = {k: v for k, v in impls.items() if k.startswith(OURS)}
        peers = {k: v for k, v in impls.items() if not k.startswith(OURS)}
        for o, to in ours.items():
            for p, tp in peers.items():
                print(f"| {group} | {size} | {o} | {to:.2f} | {p} | {tp:.2f} | {to / tp:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
