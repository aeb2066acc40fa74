#!/usr/bin/env python3
"""Prints the benchmark results as one Markdown table: each workload of rip beside its peer,
measured in the same run, with the ratio rip/peer and the goal for that ratio. Of repeated
runs the fastest counts."""
import json
import sys


def format_time(ns: float) -> str:
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main(path: str) -> int:
    with open(path) as handle:
        results = json.load(handle)["benchmarks"]
    rows = {}
    order = []
    skipped = {}
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    for result in results:
        if result.get("run_type") == "aggregate":
            continue
        workload, _, who = result["name"].partition("/")
        who = who.split("/")[0]
        if workload not in rows:
            rows[workload] = {}
            order.append(workload)
        # A row that could not run (its input missing, a side failing) says why instead of timing.
        reason = result.get("error_message") or result.get("skip_message")
        if result.get("error_occurred") or reason:
            skipped.setdefault(workload, reason or "skipped")
            continue
        time_ns = result["real_time"] * scale[result.get("time_unit", "ns")]
        # Repetitions of one workload: the fastest is the least disturbed by other work.
        previous = rows[workload].get(who)
        if previous is None or time_ns < previous[0]:
            rows[workload][who] = (time_ns, result.get("goal", 0))
    print("| workload | rip | peer (name) | ratio | goal |")
    print("|---|---|---|---|---|")
    for workload in order:
        entry = rows[workload]
        if workload in skipped:
            print(f"| {workload} | skipped: {skipped[workload]} | | | |")
            continue
        rip = entry.get("rip")
        peers = [(k, v) for k, v in entry.items() if k.startswith("peer:")]
        if not rip or not peers:
            continue
        name, (peer_ns, _) = peers[0]
        ratio = rip[0] / peer_ns if peer_ns else float("inf")
        goal = f"<= {rip[1]:g}" if rip[1] else ""
        print(f"| {workload} | {format_time(rip[0])} | {format_time(peer_ns)} ({name[5:]}) | {ratio:.2f} | {goal} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
