# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of bench/summarize.py: reading the run lines, the CPU figures, the saves under load,
the scale run, the 64 KiB downloads, the save against the disk's floor, idle memory, the
journal, system calls per request and the targets, on made-up runs."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import summarize  # noqa: E402

GIB = 1024 ** 3


def run(label, workload="line", requests=100000, seconds=2.0, nbytes=0, cpu=None, p99_us=500.0,
        p999_us=900.0, connections=16, **extra):
    line = {
        "label": label, "workload": workload, "connections": connections, "interval_ms": 0,
        "established": connections, "refused": 0, "failed_setup": 0, "unfinished": 0,
        "failed_requests": 0, "setups_per_s": 1000.0,
        "setup_latency_us": {"p50": 100.0, "p99": 200.0, "p999": 300.0, "max": 400.0},
        "requests": requests, "seconds": seconds, "requests_per_s": requests / seconds,
        "bytes": nbytes, "bytes_per_s": nbytes / seconds,
        "latency_us": {"p50": 100.0, "p99": p99_us, "p999": p999_us, "max": 2 * p999_us},
        "rss_before_kb": None, "rss_after_kb": None, "rss_growth_kb": None,
        "server_cpu_s": cpu, "first_error": "",
    }
    line.update(extra)
    return line


def uploads(count=5, failed=0, median_us=150000.0, max_us=400000.0):
    return {"count": count, "bytes": count * 10 * 1024 * 1024, "failed": failed,
            "latency_us": {"p50": median_us, "p99": max_us, "p999": max_us, "max": max_us},
            "first_error": "ENDFILEMOD answered 256" if failed else ""}


def download_runs(n, size_tag="", vnt_bytes=8 * GIB, vnt_gib_cpu=0.3, nginx_gib_cpu=0.4):
    """One round of a download pair at N = n; nginx sends 8 GiB."""
    return [
        run(f"download-vntserver-{size_tag}{n}", "download", 8192, nbytes=vnt_bytes,
            cpu=vnt_gib_cpu * vnt_bytes / GIB, connections=n),
        run(f"http-nginx-{size_tag}{n}", "http", 8192, nbytes=8 * GIB, cpu=nginx_gib_cpu * 8,
            connections=n),
    ]


def every_pair(filestat_cpu=1.0, ping_cpu=1.2, vnt_gib_cpu=0.3, nginx_gib_cpu=0.4):
    """One round of the download pairs (1 MiB and 64 KiB) and line pairs: 100,000 requests and
    8 GiB per run."""
    lines = []
    for n in (1, 16, 256):
        lines += download_runs(n, "", vnt_gib_cpu=vnt_gib_cpu, nginx_gib_cpu=nginx_gib_cpu)
        lines += download_runs(n, "64k-", vnt_gib_cpu=vnt_gib_cpu, nginx_gib_cpu=nginx_gib_cpu)
        lines += [
            run(f"line-filestat-vntserver-{n}", cpu=filestat_cpu, connections=n),
            run(f"line-ping-redis-{n}", cpu=ping_cpu, connections=n),
            run(f"line-echo-ceiling-{n}", connections=n),
        ]
    return lines


def save_lines(save_ms=60.0, floor_ms=45.0, failed=0):
    """One round of the save run and the floor beside it, 15 of each."""
    return [
        run("save-vntserver", "upload", 15, seconds=1.0, nbytes=15 * 10 * 1024 * 1024,
            connections=1, p99_us=save_ms * 1000, failed_requests=failed,
            latency_us={"p50": save_ms * 1000, "p99": 2 * save_ms * 1000,
                        "p999": 2 * save_ms * 1000, "max": 2 * save_ms * 1000}),
        {"label": "save-floor", "workload": "floor", "requests": 15, "seconds": 0.7,
         "requests_per_s": 15 / 0.7, "bytes": 15 * 10 * 1024 * 1024,
         "latency_us": {"p50": floor_ms * 1000, "p99": 50000.0, "p999": 50000.0, "max": 50000.0}},
    ]


def register_line(clients=10000, growth_kb=20000):
    return run(f"register-vntserver-{clients}", "register", 0, connections=clients,
               rss_before_kb=10240, rss_after_kb=10240 + growth_kb, rss_growth_kb=growth_kb)


def idle_redis_line(clients=10000, growth_kb=17580, refused=0):
    return run(f"idle-redis-{clients}", "idle", 0, connections=clients,
               established=clients - refused, refused=refused, rss_before_kb=4000,
               rss_after_kb=4000 + growth_kb, rss_growth_kb=growth_kb)


def journal_lines(connection=0, download=0, save=182):
    """What log-cost.sh and run.sh write for the journal: bytes and counts."""
    return [
        {"label": "journal-connection", "journal": {"stderr_bytes": 300 * connection,
                                                    "count": 300, "disk_bytes": 210000}},
        {"label": "journal-download", "journal": {"stderr_bytes": 200 * download, "count": 200}},
        {"label": "journal-save", "journal": {"stderr_bytes": 45 * save, "count": 45}},
    ]


def counted(label, server, tool, requests, syscalls, switches, n=16):
    """A counted run of 1 MiB downloads and its count."""
    return [run(label, "download", requests, seconds=0.5, nbytes=requests * 1024 * 1024,
                connections=n),
            {"label": label, "calls": {"syscalls": syscalls, "context_switches": switches,
                                       "seconds": 0.5, "server": server, "tool": tool}}]


def calls_lines(n=16, vnt_calls=4200.0, nginx_calls=6300.0):
    """A 1 MiB download pair at N = n counted with perf: 1,000 downloads in each window."""
    return (counted(f"calls-download-vntserver-{n}", "vntserver", "perf", 1000, vnt_calls, 500.0,
                    n)
            + counted(f"calls-http-nginx-{n}", "nginx", "perf", 1000, nginx_calls, 500.0, n))


def scale_lines(clients=50000, growth_kb=180 * 1024, poll_p99_us=4000.0):
    return [
        run(f"register-scale-vntserver-{clients}", "register", 0, connections=clients,
            rss_before_kb=10240, rss_after_kb=10240 + growth_kb, rss_growth_kb=growth_kb),
        run("poll-scale-vntserver-1000", "poll", 20000, connections=1000, interval_ms=100,
            p99_us=poll_p99_us),
        run("poll-saturated-scale-vntserver-1000", "poll", 90000, connections=1000),
    ]


def summary_of(lines):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "results.jsonl")
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(json.dumps(line) for line in lines) + "\n")
        return summarize.summarize(*summarize.read_lines(path))


def targets_by_name(figures):
    return {c["target"]: c for c in figures["targets"]}


class CpuFiguresTest(unittest.TestCase):
    def test_cost_per_request_and_per_gib_from_the_server_cpu_time(self):
        cases = [
            # (run, per request in us, per GiB in ms)
            (run("a", requests=200000, cpu=1.0), 5.0, None),
            (run("b", "download", 1024, nbytes=4 * GIB, cpu=2.0), 2.0 * 1e6 / 1024, 500.0),
            (run("c", requests=0, cpu=1.0), None, None),
            (run("d", requests=10, cpu=None), None, None),
        ]
        for line, per_request, per_gib in cases:
            with self.subTest(line["label"]):
                self.assertEqual(summarize.cpu_us_per_request(line), per_request)
                self.assertEqual(summarize.cpu_ms_per_gib(line), per_gib)

    def test_the_median_round_counts_per_label(self):
        rounds = {"x": [run("x", requests=100000, cpu=c) for c in (3.0, 1.0, None, 2.0)]}
        self.assertAlmostEqual(
            summarize.median_cpu(rounds, "x", summarize.cpu_us_per_request), 20.0)
        self.assertIsNone(summarize.median_cpu(rounds, "missing", summarize.cpu_us_per_request))

    def test_targets_compare_with_redis_and_nginx_at_16_and_256(self):
        cases = [
            # (FILESTAT cpu, PING cpu, vnt s/GiB, nginx s/GiB, FILESTAT met, GiB met)
            (1.0, 1.2, 0.3, 0.4, True, True),
            (1.2, 1.2, 0.4, 0.4, True, True),
            (1.3, 1.2, 0.5, 0.4, False, False),
        ]
        for filestat, ping, vnt, nginx, request_met, gib_met in cases:
            with self.subTest(filestat=filestat, vnt=vnt):
                figures = summary_of(every_pair(filestat, ping, vnt, nginx))
                checks = targets_by_name(figures)
                for n in (16, 256):
                    request = checks[f"CPU per FILESTAT <= Redis CPU per PING at N={n} (ratio)"]
                    gib = checks[f"CPU per GiB downloaded <= nginx's at N={n} (ratio)"]
                    self.assertEqual(request["met"], request_met)
                    self.assertEqual(gib["met"], gib_met)
                pair = figures["cpu_us_per_request"][1]
                self.assertAlmostEqual(pair["vntserver_filestat_us"], filestat * 10)
                self.assertAlmostEqual(pair["ratio"], filestat / ping)
                self.assertAlmostEqual(figures["cpu_ms_per_gib"][2]["vntserver_ms"], vnt * 1000)
                self.assertFalse(any("CPU" in name and "N=1 " in name for name in checks))


class UploadStallTest(unittest.TestCase):
    def test_pollers_latency_and_save_times_against_their_targets(self):
        cases = [
            # (p99 us, p99.9 us, saves, p99 met, p99.9 met)
            (4000.0, 9000.0, uploads(), True, True),
            (25000.0, 40000.0, uploads(), False, True),
            (4000.0, 60000.0, uploads(), True, False),
            (4000.0, 9000.0, uploads(failed=1), False, False),
            (4000.0, 9000.0, uploads(count=0), False, False),
        ]
        for p99, p999, saves, p99_met, p999_met in cases:
            with self.subTest(p99=p99, p999=p999, saves=saves["count"], failed=saves["failed"]):
                line = run("upload-stall-vntserver-1000", "poll", 50000, seconds=10,
                           connections=1000, interval_ms=100, p99_us=p99, p999_us=p999,
                           uploads=saves)
                figures = summary_of([line])
                stall = figures["upload_stall"]
                self.assertEqual(stall["uploads"], saves["count"])
                self.assertAlmostEqual(stall["p99_ms"], p99 / 1000)
                if saves["count"]:
                    self.assertAlmostEqual(stall["upload_mib"], 10.0)
                    self.assertAlmostEqual(stall["upload_median_ms"], 150.0)
                    self.assertAlmostEqual(stall["upload_max_ms"], 400.0)
                checks = targets_by_name(figures)
                self.assertEqual(checks["upload_stall: pollers' p99 < 20 ms"]["met"], p99_met)
                self.assertEqual(checks["upload_stall: pollers' p99.9 < 50 ms"]["met"], p999_met)

    def test_a_poll_run_without_saves_counts_as_failed(self):
        line = run("upload-stall-vntserver-1000", "poll", 50000, connections=1000)
        stall = summary_of([line])["upload_stall"]
        self.assertEqual(stall["uploads"], 0)
        self.assertEqual(stall["upload_failed"], 1)


class ScaleTest(unittest.TestCase):
    def test_a_skipped_run_is_reported_with_its_reason_and_misses_its_target(self):
        reason = "open-file hard limit 20000 is below 51200: raise it with ulimit -Hn 51200"
        figures = summary_of([{"label": "register-scale-vntserver-50000", "skipped": reason}])
        self.assertEqual(figures["register_50k"], {"skipped": reason})
        check = targets_by_name(figures)["register_50k: run"]
        self.assertFalse(check["met"])
        self.assertEqual(check["value"], reason)

    def test_memory_refusals_and_poll_latency_beside_the_clients(self):
        cases = [
            # (growth KiB, poll p99 us, memory met, poll met)
            (180 * 1024, 4000.0, True, True),
            (240 * 1024, 4000.0, False, True),   # 240 MiB is more than 250 MB
            (100 * 1024, 21000.0, True, False),
        ]
        for growth, p99, memory_met, poll_met in cases:
            with self.subTest(growth=growth, p99=p99):
                figures = summary_of(scale_lines(growth_kb=growth, poll_p99_us=p99))
                scale = figures["register_50k"]
                self.assertIsNone(scale["skipped"])
                self.assertEqual(scale["clients"], 50000)
                self.assertAlmostEqual(scale["poll"]["p99_ms"], p99 / 1000)
                checks = targets_by_name(figures)
                name = "register_50k (50000 clients)"
                self.assertEqual(checks[f"{name}: resident memory growth < 250 MB"]["met"],
                                 memory_met)
                self.assertTrue(checks[f"{name}: no refused or failed connection"]["met"])
                self.assertEqual(
                    checks[f"{name}, poll beside them: p99 latency < 20 ms at N=1000"]["met"],
                    poll_met)
                self.assertIsNone(figures["register"])

    def test_refused_clients_miss_the_target(self):
        lines = scale_lines()
        lines[0].update(established=49990, refused=10)
        checks = targets_by_name(summary_of(lines))
        self.assertFalse(
            checks["register_50k (50000 clients): no refused or failed connection"]["met"])


class Download64kTest(unittest.TestCase):
    def test_rate_and_cpu_against_nginx_at_every_n(self):
        cases = [
            # (vntserver bytes, its s/GiB, rate met, CPU met)
            (8 * GIB, 0.3, True, True),
            (7 * GIB, 0.35, False, True),
            (9 * GIB, 0.5, True, False),
        ]
        for vnt_bytes, vnt_cpu, rate_met, cpu_met in cases:
            with self.subTest(vnt_bytes=vnt_bytes, vnt_cpu=vnt_cpu):
                lines = []
                for n in (1, 16, 256):
                    lines += download_runs(n, "64k-", vnt_bytes, vnt_cpu, 0.4)
                figures = summary_of(lines)
                pair = figures["download_64k"][1]
                self.assertEqual(pair["pair"], "download_64k")
                self.assertAlmostEqual(pair["ratio"], vnt_bytes / (8 * GIB))
                self.assertAlmostEqual(pair["vntserver_ms_per_gib"], vnt_cpu * 1000)
                self.assertAlmostEqual(pair["cpu_ratio"], vnt_cpu / 0.4)
                checks = targets_by_name(figures)
                for n in (1, 16, 256):
                    self.assertEqual(checks[f"download_64k ratio at N={n} >= 1.0"]["met"],
                                     rate_met)
                for n in (16, 256):
                    self.assertEqual(
                        checks[f"download_64k: CPU per GiB <= nginx's at N={n} (ratio)"]["met"],
                        cpu_met)
                self.assertNotIn("download_64k: CPU per GiB <= nginx's at N=1 (ratio)", checks)

    def test_a_single_client_download_of_either_size_is_held_to_nginx_rate(self):
        lines = download_runs(1, "", 7 * GIB) + download_runs(1, "64k-", 9 * GIB)
        checks = targets_by_name(summary_of(lines))
        self.assertFalse(checks["download ratio at N=1 >= 1.0"]["met"])
        self.assertTrue(checks["download_64k ratio at N=1 >= 1.0"]["met"])


class SaveFloorTest(unittest.TestCase):
    def test_the_median_save_against_the_median_floor(self):
        cases = [
            # (save ms per round, floor ms per round, failed saves, ratio, met)
            ((60.0, 66.0, 90.0), (45.0, 40.0, 50.0), 0, 66.0 / 45.0, True),
            ((70.0, 68.0, 69.0), (45.0, 44.0, 46.0), 0, 69.0 / 45.0, False),
            ((60.0, 60.0, 60.0), (45.0, 45.0, 45.0), 1, 60.0 / 45.0, False),
        ]
        for saves, floors, failed, expected, met in cases:
            with self.subTest(saves=saves, failed=failed):
                lines = []
                for save_ms, floor_ms in zip(saves, floors):
                    lines += save_lines(save_ms, floor_ms, failed)
                figures = summary_of(lines)
                save = figures["save_vs_floor"]
                self.assertAlmostEqual(save["ratio"], expected)
                self.assertEqual(save["saves"], 45)
                self.assertAlmostEqual(save["size_mib"], 10.0)
                check = targets_by_name(figures)[
                    "save_vs_floor: a save with backups <= 1.5x the disk's floor"]
                self.assertEqual(check["met"], met)

    def test_a_run_without_the_floor_misses_the_target(self):
        figures = summary_of(save_lines()[:1])
        self.assertIsNone(figures["save_vs_floor"])
        self.assertFalse(targets_by_name(figures)["save_vs_floor: run"]["met"])


class IdleMemoryTest(unittest.TestCase):
    def test_vntserver_per_client_against_redis_measured_or_its_fixed_figure(self):
        name_measured = "idle_bytes_per_client: <= 1800 bytes (redis measured in this run)"
        name_fixed = "idle_bytes_per_client: <= 1843 bytes (Redis's published 1.8 KiB)"
        cases = [
            # (vntserver growth KiB, redis line, target name, met)
            (17000, idle_redis_line(), name_measured, True),
            (20000, idle_redis_line(), name_measured, False),
            (17900, [], name_fixed, True),
            (17900, idle_redis_line(refused=10), name_fixed, True),
        ]
        for growth, redis, name, met in cases:
            with self.subTest(growth=growth, target=name):
                lines = [register_line(growth_kb=growth)] + ([redis] if redis else [])
                figures = summary_of(lines)
                idle = figures["idle_bytes_per_client"]
                self.assertAlmostEqual(idle["vntserver"], growth * 1024 / 10000)
                self.assertEqual(idle["clients"], 10000)
                self.assertEqual(targets_by_name(figures)[name]["met"], met)


class JournalTest(unittest.TestCase):
    def test_an_office_day_from_the_bytes_per_connection_download_and_save(self):
        cases = [
            # (per connection, download, save, office day, met)
            (0, 0, 182, 250 * 182, True),
            (268, 521, 551, 100 * 268 + 12250 * 521 + 250 * 551, False),
        ]
        for connection, download, save, day, met in cases:
            with self.subTest(connection=connection, download=download):
                figures = summary_of(journal_lines(connection, download, save))
                journal = figures["journal_bytes"]
                self.assertAlmostEqual(journal["per_save"], save)
                self.assertAlmostEqual(journal["office_day"], day)
                check = targets_by_name(figures)[
                    "journal_bytes: an office day of 50 workstations, with no line per "
                    "connection or download"]
                self.assertEqual(check["met"], met)
                self.assertEqual(check["value"], day)

    def test_a_missing_measurement_leaves_the_day_open(self):
        figures = summary_of(journal_lines()[1:])
        self.assertIsNone(figures["journal_bytes"]["per_connection"])
        self.assertIsNone(figures["journal_bytes"]["office_day"])


class CallsTest(unittest.TestCase):
    def test_counts_per_request_from_the_count_and_the_runs_rate(self):
        figures = summary_of(calls_lines(16, vnt_calls=4200.0, nginx_calls=6300.0))
        [pair] = figures["calls_per_request"]
        self.assertEqual((pair["pair"], pair["connections"]), ("download", 16))
        self.assertAlmostEqual(pair["vntserver"]["syscalls"], 4.2)
        self.assertAlmostEqual(pair["vntserver"]["context_switches"], 0.5)
        self.assertEqual(pair["other"]["server"], "nginx")
        self.assertAlmostEqual(pair["other"]["syscalls"], 6.3)

    def test_under_strace_the_switches_come_from_the_untraced_run(self):
        lines = (counted("calls-line-filestat-vntserver-1", "vntserver", "strace", 400, 1200.0,
                         None, 1)
                 + counted("calls-line-filestat-vntserver-1-switches", "vntserver", "switches",
                           2000, None, 1000.0, 1))
        [pair] = summary_of(lines)["calls_per_request"]
        self.assertEqual((pair["pair"], pair["connections"]), ("line", 1))
        self.assertEqual(pair["vntserver"]["tool"], "strace")
        self.assertAlmostEqual(pair["vntserver"]["syscalls"], 3.0)
        self.assertAlmostEqual(pair["vntserver"]["context_switches"], 0.5)
        self.assertIsNone(pair["other"])

    def test_a_count_without_its_run_gives_no_figure(self):
        lines = [line for line in calls_lines() if "calls" in line or "nginx" in line["label"]]
        [pair] = summary_of(lines)["calls_per_request"]
        self.assertIsNone(pair["vntserver"]["syscalls"])
        self.assertIsNone(pair["vntserver"]["context_switches"])
        self.assertAlmostEqual(pair["other"]["syscalls"], 6.3)


class WholeRunTest(unittest.TestCase):
    def test_the_script_writes_every_figure_under_its_stable_name(self):
        lines = (every_pair() * 3 + scale_lines() + save_lines() * 3 + journal_lines()
                 + calls_lines() + [register_line(growth_kb=17000), idle_redis_line()])
        lines.append({"label": "layout", "layout": {"kind": "pinned", "cores": 8,
                                                    "server_cpus": "0,1",
                                                    "generator_cpus": "2,3,4,5,6,7"}})
        lines.append(run("upload-stall-vntserver-1000", "poll", 50000, connections=1000,
                         uploads=uploads()))
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "summarize.py")
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.jsonl"), os.path.join(folder, "out.json")
            with open(source, "w", encoding="utf-8") as out:
                out.write("\n".join(json.dumps(line) for line in lines) + "\n")
            printed = subprocess.run([sys.executable, script, source, target], check=True,
                                     capture_output=True, text=True).stdout
            with open(target, encoding="utf-8") as written:
                result = json.load(written)
        for name in ("download", "line", "cpu_us_per_request", "cpu_ms_per_gib", "upload_stall",
                     "register_50k", "targets", "runs", "download_64k", "save_vs_floor",
                     "idle_bytes_per_client", "journal_bytes", "calls_per_request"):
            self.assertIn(name, result)
        self.assertEqual(result["rounds"], 3)
        self.assertEqual(result["layout"]["kind"], "pinned")
        extras = [line for line in lines if set(line) & {"layout", "calls", "journal"}]
        self.assertEqual(len(result["runs"]), len(lines) - len(extras))
        self.assertIn("Server CPU time", printed)
        self.assertIn("Saves under load", printed)
        self.assertNotIn("MISSED", printed)


if __name__ == "__main__":
    unittest.main()
