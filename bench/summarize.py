#!/usr/bin/env python3
"""Pairs the JSON lines of a bench/run.sh run, prints each pair with its ratio and the targets,
and writes the whole result to one JSON file.

usage: summarize.py RESULTS.jsonl OUTPUT.json
"""
import json
import os
import platform
import sys
import time

MIB = 1024 * 1024


def load_runs(path):
    """All runs in file order, and per label the run of median throughput among its rounds."""
    rounds = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line:
                run = json.loads(line)
                rounds.setdefault(run["label"], []).append(run)
    median = {"rounds": max((len(runs) for runs in rounds.values()), default=0)}
    for label, runs in rounds.items():
        key = "bytes_per_s" if run_moves_bytes(runs[0]) else "requests_per_s"
        ordered = sorted(runs, key=lambda r: r[key])
        median[label] = ordered[(len(ordered) - 1) // 2]
    everything = [run for runs in rounds.values() for run in runs]
    return median, everything


def run_moves_bytes(run):
    return run["workload"] in ("download", "http")


def ratio(ours, theirs):
    return ours / theirs if ours and theirs else None


def text(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"


def latency_ms(run, key="latency_us", point="p99"):
    return run[key][point] / 1000.0 if run else None


def download_pairs(runs):
    pairs = []
    for n in (1, 16, 256):
        ours, theirs = runs.get(f"download-vntserver-{n}"), runs.get(f"http-nginx-{n}")
        pairs.append({
            "pair": "download", "connections": n,
            "vntserver_mib_per_s": ours and ours["bytes_per_s"] / MIB,
            "nginx_mib_per_s": theirs and theirs["bytes_per_s"] / MIB,
            "vntserver_p99_ms": latency_ms(ours), "nginx_p99_ms": latency_ms(theirs),
            "ratio": ratio(ours and ours["bytes_per_s"], theirs and theirs["bytes_per_s"]),
            "target": 1.0 if n >= 16 else None,
            "errors": errors(ours) + errors(theirs),
        })
    return pairs


def line_pairs(runs):
    pairs = []
    for n in (1, 16, 256):
        ours = runs.get(f"line-filestat-vntserver-{n}")
        theirs = runs.get(f"line-ping-redis-{n}")
        ceiling = runs.get(f"line-echo-ceiling-{n}")
        pairs.append({
            "pair": "line", "connections": n,
            "vntserver_filestat_per_s": ours and ours["requests_per_s"],
            "redis_ping_per_s": theirs and theirs["requests_per_s"],
            "generator_ceiling_per_s": ceiling and ceiling["requests_per_s"],
            "vntserver_p99_ms": latency_ms(ours), "redis_p99_ms": latency_ms(theirs),
            "ratio": ratio(ours and ours["requests_per_s"], theirs and theirs["requests_per_s"]),
            "target": 0.8 if n >= 16 else None,
            "errors": errors(ours) + errors(theirs) + errors(ceiling),
        })
    return pairs


def errors(run):
    if not run:
        return 1
    return run["refused"] + run["failed_setup"] + run["unfinished"] + run["failed_requests"]


def register_figures(runs):
    run = next((r for label, r in runs.items() if label.startswith("register-")), None)
    if not run:
        return None
    growth = run["rss_growth_kb"]
    return {
        "clients": run["connections"], "established": run["established"],
        "refused": run["refused"], "failed": run["failed_setup"] + run["unfinished"],
        "registrations_per_s": run["setups_per_s"],
        "setup_p99_ms": latency_ms(run, "setup_latency_us"),
        "rss_before_mib": run["rss_before_kb"] and run["rss_before_kb"] / 1024,
        "rss_after_mib": run["rss_after_kb"] and run["rss_after_kb"] / 1024,
        "rss_growth_mib": None if growth is None else growth / 1024,
    }


def poll_figures(runs, label):
    run = runs.get(label)
    if not run:
        return None
    return {
        "clients": run["connections"], "interval_ms": run["interval_ms"],
        "established": run["established"], "commands_per_s": run["requests_per_s"],
        "p50_ms": latency_ms(run, point="p50"), "p99_ms": latency_ms(run),
        "p999_ms": latency_ms(run, point="p999"), "errors": errors(run),
    }


def targets(downloads, lines, register, poll):
    checks = []
    for pair in downloads + lines:
        if pair["target"] is not None:
            checks.append({
                "target": f"{pair['pair']} ratio at N={pair['connections']} >= {pair['target']}",
                "value": pair["ratio"],
                "met": pair["ratio"] is not None and pair["ratio"] >= pair["target"]})
    if register:
        checks.append({"target": "register: resident memory growth < 100 MiB",
                       "value": register["rss_growth_mib"],
                       "met": register["rss_growth_mib"] is not None
                       and register["rss_growth_mib"] < 100})
        checks.append({"target": "register: no refused or failed connection",
                       "value": register["refused"] + register["failed"],
                       "met": register["refused"] + register["failed"] == 0
                       and register["established"] == register["clients"]})
    if poll:
        checks.append({"target": "poll: p99 latency < 20 ms at N=1000", "value": poll["p99_ms"],
                       "met": poll["p99_ms"] is not None and poll["errors"] == 0
                       and poll["p99_ms"] < 20})
    return checks


def print_report(downloads, lines, register, polls, checks):
    print("\nDownload of the same 1 MiB file (GETFILE RELOAD vs HTTP GET, keep-alive)")
    print(f"{'N':>5} {'vntserver MiB/s':>16} {'nginx MiB/s':>12} {'ratio':>7} "
          f"{'vnt p99 ms':>11} {'nginx p99 ms':>13}")
    for p in downloads:
        print(f"{p['connections']:>5} {text(p['vntserver_mib_per_s'], 1):>16} "
              f"{text(p['nginx_mib_per_s'], 1):>12} {text(p['ratio']):>7} "
              f"{text(p['vntserver_p99_ms']):>11} {text(p['nginx_p99_ms']):>13}")
    print("\nOne-line commands (vntserver FILESTAT, registered, vs redis PING)")
    print(f"{'N':>5} {'FILESTAT/s':>11} {'PING/s':>10} {'ratio':>7} {'vnt p99 ms':>11} "
          f"{'redis p99 ms':>13} {'vntload ceiling/s':>18}")
    for p in lines:
        print(f"{p['connections']:>5} {text(p['vntserver_filestat_per_s'], 0):>11} "
              f"{text(p['redis_ping_per_s'], 0):>10} {text(p['ratio']):>7} "
              f"{text(p['vntserver_p99_ms']):>11} {text(p['redis_p99_ms']):>13} "
              f"{text(p['generator_ceiling_per_s'], 0):>18}")
    if register:
        print(f"\nRegister {register['clients']} idle clients: {register['established']} "
              f"registered, {register['refused']} refused, {register['failed']} failed, "
              f"{text(register['registrations_per_s'], 0)}/s, set-up p99 "
              f"{text(register['setup_p99_ms'])} ms; server RSS "
              f"{text(register['rss_before_mib'], 1)} -> {text(register['rss_after_mib'], 1)} MiB "
              f"(+{text(register['rss_growth_mib'], 1)} MiB)")
    for figures in polls:
        if not figures:
            continue
        pace = (f"one every {text(figures['interval_ms'], 0)} ms each" if figures["interval_ms"]
                else "back to back")
        print(f"Poll with {figures['clients']} more clients (FILESTAT/GETFILE, {pace}) while "
              f"the registered clients stay connected: "
              f"{text(figures['commands_per_s'], 0)} commands/s, p50 {text(figures['p50_ms'])} ms, "
              f"p99 {text(figures['p99_ms'])} ms, p99.9 {text(figures['p999_ms'])} ms, "
              f"{figures['errors']} errors")
    print("\nTargets")
    for check in checks:
        value = check["value"]
        shown = text(value) if isinstance(value, float) else str(value)
        print(f"  [{'met' if check['met'] else 'MISSED'}] {check['target']}: {shown}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runs, every_run = load_runs(sys.argv[1])
    rounds = runs.pop("rounds")
    downloads, lines = download_pairs(runs), line_pairs(runs)
    register = register_figures(runs)
    poll = poll_figures(runs, "poll-vntserver-1000")
    saturated = poll_figures(runs, "poll-saturated-vntserver-1000")
    checks = targets(downloads, lines, register, poll)
    print(f"Median of {rounds} rounds for each pair; vntload on the same machine (127.0.0.1).")
    print_report(downloads, lines, register, [poll, saturated], checks)
    result = {
        "when": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "rounds": rounds,
        "machine": {"cores": os.cpu_count(), "kernel": platform.release(),
                    "processor": platform.processor() or platform.machine()},
        "download": downloads, "line": lines, "register": register, "poll": poll,
        "poll_saturated": saturated,
        "targets": checks, "medians": list(runs.values()), "runs": every_run,
    }
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        json.dump(result, out, indent=1)
        out.write("\n")
    print(f"\nwritten to {sys.argv[2]}")


if __name__ == "__main__":
    main()
