#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns one count of bench/run.sh into a JSON line for summarize.py: the system calls and
context switches a server's processes made during a short load's measured window (SECONDS
long, as the script timed it), from perf stat's CSV output (-x,), the system calls alone from
strace -c's summary, or the context switches alone as the script counted them in /proc.

usage: calls.py LABEL SERVER perf SECONDS PERF.csv
       calls.py LABEL SERVER strace SECONDS STRACE.txt
       calls.py LABEL SERVER switches SECONDS CONTEXT_SWITCHES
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


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


COUNTERS = {
    "perf": lambda path: perf_counts(read(path)),
    "strace": lambda path: {"syscalls": strace_calls(read(path)), "context_switches": None},
    "switches": lambda count: {"syscalls": None, "context_switches": float(count)},
}


def counts_line(label, server, tool, seconds, counted):
    counts = COUNTERS[tool](counted)
    return {"label": label, "calls": dict(counts, seconds=float(seconds), server=server,
                                          tool=tool)}


def main():
    args = sys.argv[1:]
    if len(args) != 5 or args[2] not in COUNTERS:
        sys.exit(__doc__)
    print(json.dumps(counts_line(*args)))


if __name__ == "__main__":
    main()
