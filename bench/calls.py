#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns one system-call count of bench/run.sh into a JSON line for summarize.py: the system
calls and context switches a server's processes made during a short load's measured window
(SECONDS long, as the script timed it), from perf stat's CSV output (-x,) or from strace -c's
summary and the context switches counted beside it.

usage: calls.py LABEL SERVER perf PERF.csv SECONDS
       calls.py LABEL SERVER strace STRACE.txt SECONDS CONTEXT_SWITCHES
"""
import json
import sys


def perf_counts(text):
    """The system calls and context switches of perf stat -x, output with the events
    raw_syscalls:sys_enter and context-switches. An event perf never scheduled ("<not
    counted>": the process slept throughout) counts as none."""
    values = {}
    for line in text.splitlines():
        fields = line.split(",")
        if len(fields) < 3 or line.startswith("#"):
            continue
        value = fields[0].strip()
        values[fields[2].strip()] = float(value) if value.replace(".", "", 1).isdigit() else 0.0
    needed = ("raw_syscalls:sys_enter", "context-switches")
    if not all(name in values for name in needed):
        raise ValueError("perf output without " + ", ".join(n for n in needed if n not in values))
    return {"syscalls": values["raw_syscalls:sys_enter"],
            "context_switches": values["context-switches"]}


def strace_calls(text):
    """The number of system calls in strace -c's summary (its "total" line)."""
    for line in reversed(text.splitlines()):
        fields = line.split()
        if fields and fields[-1] == "total":
            # % time, seconds, usecs/call, calls, [errors,] total
            return float(fields[3])
    raise ValueError("strace summary without a total line")


def counts_line(label, server, tool, path, seconds, switches=None):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    if tool == "perf":
        counts = perf_counts(text)
    else:
        counts = {"syscalls": strace_calls(text), "context_switches": float(switches)}
    return {"label": label, "calls": dict(counts, seconds=float(seconds), server=server,
                                          tool=tool)}


def main():
    args = sys.argv[1:]
    if len(args) < 5 or args[2] not in ("perf", "strace") or len(args) != (5 if args[2] == "perf"
                                                                          else 6):
        sys.exit(__doc__)
    print(json.dumps(counts_line(*args)))


if __name__ == "__main__":
    main()
