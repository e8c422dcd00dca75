# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of bench/calls.py: reading perf stat's CSV, strace -c's summary and a count of context
switches into one line."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import calls  # noqa: E402

PERF = """# started on Sat Dec 19 22:19:01 2026

456834,,raw_syscalls:sys_enter,502913142,100.00,,
1210,,context-switches,502915025,100.00,,
"""

STRACE = """% time     seconds  usecs/call     calls    errors syscall
------ ----------- ----------- --------- --------- ----------------
 61.20    0.070155          10      6970           write
 38.80    0.044480           9      4800        12 recvmsg
------ ----------- ----------- --------- --------- ----------------
100.00    0.114635           9     11770        12 total
"""


class PerfTest(unittest.TestCase):
    def test_reads_calls_and_switches(self):
        counts = calls.perf_counts(PERF)
        self.assertEqual(counts, {"syscalls": 456834, "context_switches": 1210})

    def test_an_event_never_scheduled_counts_as_none(self):
        text = PERF.replace("1210,,context-switches", "<not counted>,,context-switches")
        self.assertEqual(calls.perf_counts(text)["context_switches"], 0)

    def test_output_without_an_event_is_refused(self):
        text = "\n".join(line for line in PERF.splitlines() if "context-switches" not in line)
        with self.assertRaises(ValueError):
            calls.perf_counts(text)


class StraceTest(unittest.TestCase):
    def test_reads_the_total_line_with_and_without_errors(self):
        self.assertEqual(calls.strace_calls(STRACE), 11770)
        without_errors = STRACE.replace("11770        12 total", "11770           total")
        self.assertEqual(calls.strace_calls(without_errors), 11770)
        with self.assertRaises(ValueError):
            calls.strace_calls(STRACE.splitlines()[0])


class CommandLineTest(unittest.TestCase):
    def test_prints_one_json_line_for_summarize(self):
        script = os.path.join(HERE, "..", "calls.py")
        with tempfile.TemporaryDirectory() as folder:
            perf, strace = os.path.join(folder, "perf.csv"), os.path.join(folder, "strace.txt")
            for path, text in ((perf, PERF), (strace, STRACE)):
                with open(path, "w", encoding="utf-8") as out:
                    out.write(text)
            cases = [
                (["calls-http-nginx-16", "nginx", "perf", "0.51", perf],
                 {"syscalls": 456834.0, "context_switches": 1210.0, "seconds": 0.51,
                  "tool": "perf"}),
                (["calls-line-ping-redis-1", "redis", "strace", "1.25", strace],
                 {"syscalls": 11770.0, "context_switches": None, "seconds": 1.25,
                  "tool": "strace"}),
                (["calls-line-ping-redis-1-switches", "redis", "switches", "1.02", "77"],
                 {"syscalls": None, "context_switches": 77.0, "seconds": 1.02,
                  "tool": "switches"}),
            ]
            for arguments, expected in cases:
                with self.subTest(tool=arguments[2]):
                    printed = subprocess.run([sys.executable, script] + arguments, check=True,
                                             capture_output=True, text=True).stdout
                    line = json.loads(printed)
                    self.assertEqual(line["label"], arguments[0])
                    self.assertEqual(line["calls"]["server"], arguments[1])
                    for key, value in expected.items():
                        self.assertEqual(line["calls"][key], value)
            for arguments in (["x", "nginx", "strace", strace],
                              ["x", "nginx", "perf", "1.0", perf, "3"],
                              ["x", "nginx", "ltrace", "1.0", perf]):
                refused = subprocess.run([sys.executable, script] + arguments,
                                         capture_output=True, text=True)
                self.assertNotEqual(refused.returncode, 0, arguments)


if __name__ == "__main__":
    unittest.main()
