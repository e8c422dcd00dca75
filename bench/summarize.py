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

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB
MB = 1000 * 1000
# What an idle connection costs Redis and nginx, the fixed figures when no Redis run measured it.
REDIS_IDLE_BYTES = 1.8 * KIB
NGINX_IDLE_BYTES = 0.55 * KIB
# A day of an office of 50 workstations: each registers twice and saves five times, and each
# save is fetched by the 49 others.
OFFICE = {"workstations": 50, "connections": 100, "saves": 250, "downloads": 250 * 49}
SAVE_FLOOR_TARGET = 1.5
# Lines that are not runs: the layout of the machine, system-call counts, journal bytes.
EXTRA_KINDS = ("layout", "calls", "journal")


def read_lines(path):
    """Per label the runs of its rounds in file order; per label the reason a run was skipped
    (a line with a "skipped" member instead of figures); and per kind of EXTRA_KINDS, per label,
    the member of that name of the lines that carry one instead of figures."""
    rounds, skipped, extras = {}, {}, {kind: {} for kind in EXTRA_KINDS}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line:
                continue
            run = json.loads(line)
            kind = next((k for k in EXTRA_KINDS if k in run), None)
            if "skipped" in run:
                skipped[run["label"]] = run["skipped"]
            elif kind:
                extras[kind][run["label"]] = run[kind]
            else:
                rounds.setdefault(run["label"], []).append(run)
    return rounds, skipped, extras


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


def download_pairs(runs, size_tag="", pair="download"):
    """Each N's download of the same file from vntserver and nginx; size_tag ("64k-") picks the
    runs of a file other than the 1 MiB one. Every N has a target, N = 1 included."""
    pairs = []
    for n in (1, 16, 256):
        ours = runs.get(f"download-vntserver-{size_tag}{n}")
        theirs = runs.get(f"http-nginx-{size_tag}{n}")
        pairs.append({
            "pair": pair, "connections": n,
            "vntserver_mib_per_s": ours and ours["bytes_per_s"] / MIB,
            "nginx_mib_per_s": theirs and theirs["bytes_per_s"] / MIB,
            "vntserver_p99_ms": latency_ms(ours), "nginx_p99_ms": latency_ms(theirs),
            "ratio": ratio(ours and ours["bytes_per_s"], theirs and theirs["bytes_per_s"]),
            "target": 1.0,
            "errors": errors(ours) + errors(theirs),
        })
    return pairs


def download_64k_pairs(runs, rounds):
    """The downloads of the 64 KiB file, each N with the CPU per GiB of both sides."""
    cpu = cpu_pairs(rounds, "download-vntserver-64k-{n}", "http-nginx-64k-{n}", cpu_ms_per_gib,
                    "vntserver_ms_per_gib", "nginx_ms_per_gib")
    pairs = download_pairs(runs, "64k-", "download_64k")
    for pair, cost in zip(pairs, cpu):
        pair.update(vntserver_ms_per_gib=cost["vntserver_ms_per_gib"],
                    nginx_ms_per_gib=cost["nginx_ms_per_gib"], cpu_ratio=cost["ratio"],
                    cpu_target=cost["target"])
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


def median_latency_ms(rounds, label, point="p50"):
    """The median over a label's rounds of one latency point, in milliseconds."""
    return median(latency_ms(run, point=point) for run in rounds.get(label, []))


def save_vs_floor(rounds):
    """A save with backups (TRYFILEMOD to the answer to ENDFILEMOD, alone on its server) against
    the disk's floor for the same bytes in the same folder: the median of the rounds' medians."""
    saves, floors = rounds.get("save-vntserver", []), rounds.get("save-floor", [])
    if not saves or not floors:
        return None
    save_ms = median_latency_ms(rounds, "save-vntserver")
    floor_ms = median_latency_ms(rounds, "save-floor")
    count = sum(run["requests"] for run in saves)
    return {
        "save_ms": save_ms, "floor_ms": floor_ms, "ratio": ratio(save_ms, floor_ms),
        "target": SAVE_FLOOR_TARGET, "saves": count,
        "size_mib": sum(run["bytes"] for run in saves) / count / MIB if count else None,
        "errors": sum(errors(run) for run in saves),
    }


def per_connection_bytes(run, established):
    growth = run and run.get("rss_growth_kb")
    return growth * KIB / established if growth is not None and established else None


def idle_bytes_per_client(runs):
    """Resident memory per idle connection: vntserver's registered ones against Redis's, both
    from the growth a second after the last connection; Redis's fixed figure when no clean Redis
    run measured it."""
    ours = first_with_prefix(runs, "register-vntserver-")
    theirs = first_with_prefix(runs, "idle-redis-")
    measured = (per_connection_bytes(theirs, theirs["established"])
                if theirs and errors(theirs) == 0 else None)
    return {
        "vntserver": per_connection_bytes(ours, ours and ours["established"]),
        "clients": ours and ours["established"],
        "redis": measured,
        "target": measured if measured is not None else REDIS_IDLE_BYTES,
        "target_source": "redis measured in this run" if measured is not None
        else "Redis's published 1.8 KiB",
        "nginx_reference": NGINX_IDLE_BYTES,
    }


def journal_bytes(journal):
    """What the servers wrote to standard error (the journal) per connection, download and save,
    and from that an office's day."""
    def each(label):
        line = journal.get(label)
        return line["stderr_bytes"] / line["count"] if line and line["count"] else None

    per = {"per_connection": each("journal-connection"), "per_download": each("journal-download"),
           "per_save": each("journal-save")}
    day = None
    if None not in per.values():
        day = (OFFICE["connections"] * per["per_connection"]
               + OFFICE["downloads"] * per["per_download"] + OFFICE["saves"] * per["per_save"])
    return dict(per, office_day=day, office=OFFICE)


CALL_PAIRS = (
    ("download", "calls-download-vntserver-{n}", "calls-http-nginx-{n}"),
    ("download_64k", "calls-download-vntserver-64k-{n}", "calls-http-nginx-64k-{n}"),
    ("line", "calls-line-filestat-vntserver-{n}", "calls-line-ping-redis-{n}"),
)


def per_request(runs, calls, label, key):
    """A count taken over a run's measured window divided by that run's requests."""
    counts, run = calls.get(label), runs.get(label)
    if not counts or counts.get(key) is None or not run or not run["requests"]:
        return None
    return counts[key] / run["requests"]


def calls_of(runs, calls, label):
    """System calls and context switches per request of a counted run. Where strace counted the
    calls, the switches come from an untraced run of their own (label-switches): the tracer's
    stops would count as switches."""
    counts = calls.get(label)
    if not counts:
        return None
    switches = label if counts.get("context_switches") is not None else f"{label}-switches"
    return {"server": counts["server"], "tool": counts["tool"],
            "syscalls": per_request(runs, calls, label, "syscalls"),
            "context_switches": per_request(runs, calls, switches, "context_switches")}


def calls_per_request(runs, calls):
    pairs = []
    for pair, our_label, their_label in CALL_PAIRS:
        for n in (1, 16, 256):
            ours, theirs = our_label.format(n=n), their_label.format(n=n)
            if ours in calls or theirs in calls:
                pairs.append({"pair": pair, "connections": n,
                              "vntserver": calls_of(runs, calls, ours),
                              "other": calls_of(runs, calls, theirs)})
    return pairs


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
    for pair in f["download"] + f["download_64k"] + f["line"]:
        if pair["target"] is not None:
            checks.append(check(
                f"{pair['pair']} ratio at N={pair['connections']} >= {pair['target']}",
                pair["ratio"], pair["ratio"] is not None and pair["ratio"] >= pair["target"]))
    cpu_64k = [{"connections": p["connections"], "ratio": p["cpu_ratio"],
                "target": p["cpu_target"]} for p in f["download_64k"]]
    for name, pairs in (("CPU per FILESTAT <= Redis CPU per PING", f["cpu_us_per_request"]),
                        ("CPU per GiB downloaded <= nginx's", f["cpu_ms_per_gib"]),
                        ("download_64k: CPU per GiB <= nginx's", cpu_64k)):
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


def save_checks(save):
    if not save:
        return [check("save_vs_floor: run", "missing", False)]
    return [check(f"save_vs_floor: a save with backups <= {save['target']}x the disk's floor",
                  save["ratio"], save["errors"] == 0 and at_most(save["ratio"], save["target"]))]


def idle_checks(idle):
    return [check(f"idle_bytes_per_client: <= {idle['target']:.0f} bytes "
                  f"({idle['target_source']})", idle["vntserver"],
                  at_most(idle["vntserver"], idle["target"]))]


def journal_checks(journal):
    quiet = journal["per_connection"] == 0 and journal["per_download"] == 0
    return [check("journal_bytes: an office day of 50 workstations, with no line per connection "
                  "or download", journal["office_day"],
                  journal["office_day"] is not None and quiet)]


def targets(f):
    return (ratio_checks(f) + save_checks(f["save_vs_floor"])
            + idle_checks(f["idle_bytes_per_client"]) + journal_checks(f["journal_bytes"])
            + register_checks("register", f["register"], 100, "100 MiB")
            + poll_check("poll", f["poll"]) + stall_checks(f["upload_stall"])
            + scale_checks(f["register_50k"]))


def summarize(rounds, skipped, extras=None):
    """Every figure of a run of bench/run.sh, with its targets."""
    extras = extras or {kind: {} for kind in EXTRA_KINDS}
    runs = median_runs(rounds)
    figures = {
        "rounds": max((len(r) for r in rounds.values()), default=0),
        "layout": extras["layout"].get("layout"),
        "download": download_pairs(runs), "download_64k": download_64k_pairs(runs, rounds),
        "line": line_pairs(runs),
        "cpu_us_per_request": cpu_request_pairs(rounds), "cpu_ms_per_gib": cpu_gib_pairs(rounds),
        "register": register_figures(runs, "register-vntserver-"),
        "poll": poll_figures(runs, "poll-vntserver-1000"),
        "poll_saturated": poll_figures(runs, "poll-saturated-vntserver-1000"),
        "upload_stall": upload_stall_figures(runs, "upload-stall-vntserver-1000"),
        "register_50k": scale_figures(runs, skipped),
        "save_vs_floor": save_vs_floor(rounds),
        "idle_bytes_per_client": idle_bytes_per_client(runs),
        "journal_bytes": journal_bytes(extras["journal"]),
        "calls_per_request": calls_per_request(runs, extras["calls"]),
    }
    figures["targets"] = targets(figures)
    figures["medians"] = list(runs.values())
    figures["runs"] = [run for label_runs in rounds.values() for run in label_runs]
    return figures


def print_downloads(title, pairs):
    print(f"\nDownload of the same {title} file (GETFILE RELOAD vs HTTP GET, keep-alive)")
    with_cpu = "cpu_ratio" in pairs[0]
    print(f"{'N':>5} {'vntserver MiB/s':>16} {'nginx MiB/s':>12} {'ratio':>7} "
          f"{'vnt p99 ms':>11} {'nginx p99 ms':>13}"
          + (f" {'vnt ms/GiB':>11} {'nginx ms/GiB':>13} {'ratio':>7}" if with_cpu else ""))
    for p in pairs:
        print(f"{p['connections']:>5} {text(p['vntserver_mib_per_s'], 1):>16} "
              f"{text(p['nginx_mib_per_s'], 1):>12} {text(p['ratio']):>7} "
              f"{text(p['vntserver_p99_ms']):>11} {text(p['nginx_p99_ms']):>13}"
              + (f" {text(p['vntserver_ms_per_gib'], 0):>11} {text(p['nginx_ms_per_gib'], 0):>13}"
                 f" {text(p['cpu_ratio']):>7}" if with_cpu else ""))


def print_throughput(f):
    print_downloads("1 MiB", f["download"])
    print_downloads("64 KiB", f["download_64k"])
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


def print_calls(pairs):
    if not pairs:
        return
    tool = next((side["tool"] for p in pairs for side in (p["vntserver"], p["other"]) if side),
                "-")
    print(f"\nSystem calls and context switches per request of the server ({tool}, runs of "
          "their own)")
    print(f"{'pair':>13} {'N':>5} {'vnt calls':>10} {'vnt switches':>13} {'other':>6} "
          f"{'calls':>8} {'switches':>9}")
    for p in pairs:
        ours, theirs = p["vntserver"] or {}, p["other"] or {}
        print(f"{p['pair']:>13} {p['connections']:>5} {text(ours.get('syscalls')):>10} "
              f"{text(ours.get('context_switches')):>13} {theirs.get('server', '-'):>6} "
              f"{text(theirs.get('syscalls')):>8} {text(theirs.get('context_switches')):>9}")


def print_save_idle_journal(f):
    save = f["save_vs_floor"]
    if save:
        print(f"\nSave with backups, {text(save['size_mib'], 1)} MiB, {save['saves']} saves "
              f"({save['errors']} failed): median {text(save['save_ms'], 1)} ms against the "
              f"disk's floor of {text(save['floor_ms'], 1)} ms (write, fsync, rename, fsync of "
              f"the folder): {text(save['ratio'])}x")
    idle = f["idle_bytes_per_client"]
    print(f"Memory per idle connection: vntserver {text(idle['vntserver'], 0)} bytes a "
          f"registered client ({idle['clients']} clients), redis {text(idle['redis'], 0)} bytes; "
          f"target {text(idle['target'], 0)} ({idle['target_source']}; nginx "
          f"{text(idle['nginx_reference'], 0)})")
    journal = f["journal_bytes"]
    print(f"Journal (standard error): {text(journal['per_connection'], 1)} bytes a connection, "
          f"{text(journal['per_download'], 1)} a download, {text(journal['per_save'], 1)} a "
          f"save; an office day ({journal['office']['connections']} connections, "
          f"{journal['office']['downloads']} downloads, {journal['office']['saves']} saves): "
          f"{text(journal['office_day'], 0)} bytes")


def print_report(f):
    layout = f["layout"] or {}
    print(f"Median of {f['rounds']} rounds for each pair; vntload on the same machine "
          f"(loopback); layout {layout.get('kind', '-')}: servers on cores "
          f"{layout.get('server_cpus') or 'any'}, generator on "
          f"{layout.get('generator_cpus') or 'any'}.")
    print_throughput(f)
    print_cpu(f)
    print_calls(f["calls_per_request"])
    print_save_idle_journal(f)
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
