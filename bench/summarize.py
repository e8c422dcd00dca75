#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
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
GIB = 1024 * MIB
MB = 1000 * 1000


def read_lines(path):
    """Per label the runs of its rounds in file order, and per label the reason a run was
    skipped (a line with a "skipped" member instead of figures)."""
    rounds, skipped = {}, {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line:
                continue
            run = json.loads(line)
            if "skipped" in run:
                skipped[run["label"]] = run["skipped"]
            else:
                rounds.setdefault(run["label"], []).append(run)
    return rounds, skipped


def median_runs(rounds):
    """Per label the run of median throughput among its rounds."""
    median = {}
    for label, runs in rounds.items():
        key = "bytes_per_s" if run_moves_bytes(runs[0]) else "requests_per_s"
        ordered = sorted(runs, key=lambda r: r[key])
        median[label] = ordered[(len(ordered) - 1) // 2]
    return median


def median(values):
    """The median of the values that are not None (the lower middle one of an even count), or
    None when there is none."""
    present = sorted(v for v in values if v is not None)
    return present[(len(present) - 1) // 2] if present else None


def cpu_us_per_request(run):
    if run.get("server_cpu_s") is None or not run["requests"]:
        return None
    return run["server_cpu_s"] * 1e6 / run["requests"]


def cpu_ms_per_gib(run):
    if run.get("server_cpu_s") is None or not run["bytes"]:
        return None
    return run["server_cpu_s"] * 1e3 / (run["bytes"] / GIB)


def median_cpu(rounds, label, per_unit):
    """The median over a label's rounds of the server's CPU time per unit of work."""
    return median(per_unit(run) for run in rounds.get(label, []))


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


def cpu_pairs(rounds, our_label, their_label, per_unit, our_key, their_key):
    """Each N's median CPU cost per unit of work of vntserver and of the other side, side by side.

    The labels are formats with {n} for the number of connections."""
    pairs = []
    for n in (1, 16, 256):
        ours = median_cpu(rounds, our_label.format(n=n), per_unit)
        theirs = median_cpu(rounds, their_label.format(n=n), per_unit)
        pairs.append({"connections": n, our_key: ours, their_key: theirs,
                      "ratio": ratio(ours, theirs), "target": 1.0 if n >= 16 else None})
    return pairs


def cpu_request_pairs(rounds):
    return cpu_pairs(rounds, "line-filestat-vntserver-{n}", "line-ping-redis-{n}",
                     cpu_us_per_request, "vntserver_filestat_us", "redis_ping_us")


def cpu_gib_pairs(rounds):
    return cpu_pairs(rounds, "download-vntserver-{n}", "http-nginx-{n}", cpu_ms_per_gib,
                     "vntserver_ms", "nginx_ms")


def upload_stall_figures(runs, label):
    """The pollers' latency while one client saves, and the saves' own times."""
    run = runs.get(label)
    if not run:
        return None
    uploads = run.get("uploads") or {"count": 0, "bytes": 0, "failed": 1, "latency_us": None}
    count = uploads["count"]
    return {
        "pollers": run["connections"], "interval_ms": run["interval_ms"],
        "commands_per_s": run["requests_per_s"],
        "p50_ms": latency_ms(run, point="p50"), "p99_ms": latency_ms(run),
        "p999_ms": latency_ms(run, point="p999"), "errors": errors(run),
        "uploads": count, "upload_failed": uploads["failed"],
        "upload_mib": uploads["bytes"] / count / MIB if count else None,
        "upload_median_ms": latency_ms(uploads, point="p50") if count else None,
        "upload_max_ms": latency_ms(uploads, point="max") if count else None,
        "upload_error": uploads.get("first_error", ""),
    }


def errors(run):
    if not run:
        return 1
    return run["refused"] + run["failed_setup"] + run["unfinished"] + run["failed_requests"]


def first_with_prefix(labelled, prefix):
    return next((value for label, value in labelled.items() if label.startswith(prefix)), None)


def register_figures(runs, prefix):
    run = first_with_prefix(runs, prefix)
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


def scale_figures(runs, skipped):
    """Many idle registered clients with the poll pair beside them; only the reason when the
    machine's limits kept the run from starting."""
    reason = first_with_prefix(skipped, "register-scale-")
    if reason:
        return {"skipped": reason}
    register = register_figures(runs, "register-scale-")
    if not register:
        return None
    return dict(register, skipped=None, poll=poll_figures(runs, "poll-scale-vntserver-1000"),
                poll_saturated=poll_figures(runs, "poll-saturated-scale-vntserver-1000"))


def check(target, value, met):
    return {"target": target, "value": value, "met": bool(met)}


def below(value, limit):
    return value is not None and value < limit


def at_most(value, limit):
    return value is not None and value <= limit


def register_checks(name, register, most_growth_mib, most_growth_text):
    if not register:
        return []
    failures = register["refused"] + register["failed"]
    return [
        check(f"{name}: resident memory growth < {most_growth_text}", register["rss_growth_mib"],
              below(register["rss_growth_mib"], most_growth_mib)),
        check(f"{name}: no refused or failed connection", failures,
              failures == 0 and register["established"] == register["clients"]),
    ]


def poll_check(name, poll):
    if not poll:
        return []
    return [check(f"{name}: p99 latency < 20 ms at N=1000", poll["p99_ms"],
                  poll["errors"] == 0 and below(poll["p99_ms"], 20))]


def ratio_checks(f):
    checks = []
    for pair in f["download"] + f["line"]:
        if pair["target"] is not None:
            checks.append(check(
                f"{pair['pair']} ratio at N={pair['connections']} >= {pair['target']}",
                pair["ratio"], pair["ratio"] is not None and pair["ratio"] >= pair["target"]))
    for name, pairs in (("CPU per FILESTAT <= Redis CPU per PING", f["cpu_us_per_request"]),
                        ("CPU per GiB downloaded <= nginx's", f["cpu_ms_per_gib"])):
        for pair in pairs:
            if pair["target"] is not None:
                checks.append(check(f"{name} at N={pair['connections']} (ratio)", pair["ratio"],
                                    at_most(pair["ratio"], pair["target"])))
    return checks


def stall_checks(stall):
    if not stall:
        return []
    clean = stall["errors"] == 0 and stall["upload_failed"] == 0 and stall["uploads"] > 0
    return [
        check("upload_stall: pollers' p99 < 20 ms", stall["p99_ms"],
              clean and below(stall["p99_ms"], 20)),
        check("upload_stall: pollers' p99.9 < 50 ms", stall["p999_ms"],
              clean and below(stall["p999_ms"], 50)),
    ]


def scale_checks(scale):
    if not scale:
        return []
    if scale["skipped"]:
        return [check("register_50k: run", scale["skipped"], False)]
    name = f"register_50k ({scale['clients']} clients)"
    return (register_checks(name, scale, 250 * MB / MIB, "250 MB")
            + poll_check(f"{name}, poll beside them", scale["poll"]))


def targets(f):
    return (ratio_checks(f) + register_checks("register", f["register"], 100, "100 MiB")
            + poll_check("poll", f["poll"]) + stall_checks(f["upload_stall"])
            + scale_checks(f["register_50k"]))


def summarize(rounds, skipped):
    """Every figure of a run of bench/run.sh, with its targets."""
    runs = median_runs(rounds)
    figures = {
        "rounds": max((len(r) for r in rounds.values()), default=0),
        "download": download_pairs(runs), "line": line_pairs(runs),
        "cpu_us_per_request": cpu_request_pairs(rounds), "cpu_ms_per_gib": cpu_gib_pairs(rounds),
        "register": register_figures(runs, "register-vntserver-"),
        "poll": poll_figures(runs, "poll-vntserver-1000"),
        "poll_saturated": poll_figures(runs, "poll-saturated-vntserver-1000"),
        "upload_stall": upload_stall_figures(runs, "upload-stall-vntserver-1000"),
        "register_50k": scale_figures(runs, skipped),
    }
    figures["targets"] = targets(figures)
    figures["medians"] = list(runs.values())
    figures["runs"] = [run for label_runs in rounds.values() for run in label_runs]
    return figures


def print_throughput(f):
    print("\nDownload of the same 1 MiB file (GETFILE RELOAD vs HTTP GET, keep-alive)")
    print(f"{'N':>5} {'vntserver MiB/s':>16} {'nginx MiB/s':>12} {'ratio':>7} "
          f"{'vnt p99 ms':>11} {'nginx p99 ms':>13}")
    for p in f["download"]:
        print(f"{p['connections']:>5} {text(p['vntserver_mib_per_s'], 1):>16} "
              f"{text(p['nginx_mib_per_s'], 1):>12} {text(p['ratio']):>7} "
              f"{text(p['vntserver_p99_ms']):>11} {text(p['nginx_p99_ms']):>13}")
    print("\nOne-line commands (vntserver FILESTAT, registered, vs redis PING)")
    print(f"{'N':>5} {'FILESTAT/s':>11} {'PING/s':>10} {'ratio':>7} {'vnt p99 ms':>11} "
          f"{'redis p99 ms':>13} {'vntload ceiling/s':>18}")
    for p in f["line"]:
        print(f"{p['connections']:>5} {text(p['vntserver_filestat_per_s'], 0):>11} "
              f"{text(p['redis_ping_per_s'], 0):>10} {text(p['ratio']):>7} "
              f"{text(p['vntserver_p99_ms']):>11} {text(p['redis_p99_ms']):>13} "
              f"{text(p['generator_ceiling_per_s'], 0):>18}")


def print_cpu(f):
    print("\nServer CPU time (user + system, all threads and processes) in the measured window")
    print(f"{'N':>5} {'FILESTAT us':>12} {'PING us':>9} {'ratio':>7}   "
          f"{'vntserver ms/GiB':>17} {'nginx ms/GiB':>13} {'ratio':>7}")
    for line, download in zip(f["cpu_us_per_request"], f["cpu_ms_per_gib"]):
        print(f"{line['connections']:>5} {text(line['vntserver_filestat_us']):>12} "
              f"{text(line['redis_ping_us']):>9} {text(line['ratio']):>7}   "
              f"{text(download['vntserver_ms'], 0):>17} {text(download['nginx_ms'], 0):>13} "
              f"{text(download['ratio']):>7}")


def print_register(register, poll_figures_list):
    if register:
        print(f"\nRegister {register['clients']} idle clients: {register['established']} "
              f"registered, {register['refused']} refused, {register['failed']} failed, "
              f"{text(register['registrations_per_s'], 0)}/s, set-up p99 "
              f"{text(register['setup_p99_ms'])} ms; server RSS "
              f"{text(register['rss_before_mib'], 1)} -> {text(register['rss_after_mib'], 1)} MiB "
              f"(+{text(register['rss_growth_mib'], 1)} MiB)")
    for figures in poll_figures_list:
        if not figures:
            continue
        pace = (f"one every {text(figures['interval_ms'], 0)} ms each" if figures["interval_ms"]
                else "back to back")
        print(f"Poll with {figures['clients']} more clients (FILESTAT/GETFILE, {pace}) while "
              f"the registered clients stay connected: "
              f"{text(figures['commands_per_s'], 0)} commands/s, p50 {text(figures['p50_ms'])} ms, "
              f"p99 {text(figures['p99_ms'])} ms, p99.9 {text(figures['p999_ms'])} ms, "
              f"{figures['errors']} errors")


def print_stall(stall):
    if not stall:
        return
    print(f"\nSaves under load: {stall['pollers']} pollers, one request every "
          f"{text(stall['interval_ms'], 0)} ms each, while one client saves "
          f"{text(stall['upload_mib'], 1)} MiB {stall['uploads']} times "
          f"({stall['upload_failed']} failed): pollers p50 {text(stall['p50_ms'])} ms, "
          f"p99 {text(stall['p99_ms'])} ms, p99.9 {text(stall['p999_ms'])} ms, "
          f"{stall['errors']} errors; save median {text(stall['upload_median_ms'], 0)} ms, "
          f"max {text(stall['upload_max_ms'], 0)} ms")
    if stall["upload_error"]:
        print(f"  first save error: {stall['upload_error']}")


def print_scale(scale):
    if not scale:
        return
    if scale["skipped"]:
        print(f"\nregister_50k not run: {scale['skipped']}")
        return
    print("\nScale:", end="")
    print_register(scale, [scale["poll"], scale["poll_saturated"]])


def print_report(f):
    print(f"Median of {f['rounds']} rounds for each pair; vntload on the same machine "
          "(loopback).")
    print_throughput(f)
    print_cpu(f)
    print_register(f["register"], [f["poll"], f["poll_saturated"]])
    print_stall(f["upload_stall"])
    print_scale(f["register_50k"])
    print("\nTargets")
    for c in f["targets"]:
        value = c["value"]
        shown = text(value) if isinstance(value, float) else str(value)
        print(f"  [{'met' if c['met'] else 'MISSED'}] {c['target']}: {shown}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    figures = summarize(*read_lines(sys.argv[1]))
    print_report(figures)
    result = {
        "when": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
        "machine": {"cores": os.cpu_count(), "kernel": platform.release(),
                    "processor": platform.processor() or platform.machine()},
    }
    result.update(figures)
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        json.dump(result, out, indent=1)
        out.write("\n")
    print(f"\nwritten to {sys.argv[2]}")


if __name__ == "__main__":
    main()
