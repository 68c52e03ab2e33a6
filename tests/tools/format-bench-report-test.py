#!/usr/bin/env python3
"""The report formatter: writes its own sections afresh and keeps every other section of the
report as it was (figures that another run, such as the device session's in a VM, put there)."""
import json
import os
import subprocess
import sys
import tempfile

formatter = sys.argv[1]

NAMES = ["BM_TranslateUnmapped/1", "BM_TranslateUnmapped/1000", "BM_TranslateUnmappedStore/1",
         "BM_TranslateUnmappedStore/1000", "BM_MappingForKey/1", "BM_MappingForKey/1000",
         "BM_RoundTrip", "BM_SaveMappings/1000", "BM_EditHoldsMainThread/1",
         "BM_EditHoldsMainThread/1000", "BM_IniKeys/10000", "BM_IniKeys/80000",
         "BM_PruneBackups/300", "BM_PruneBackups/3000", "BM_ListWindowShow/100",
         "BM_ListWindowShow/10000", "BM_ListWindowShow/100000", "BM_ListScrollPage/100",
         "BM_ListScrollPage/100000", "BM_ListToggleRow/100", "BM_ListToggleRow/100000"]
BENCH = {
    "context": {"date": "2026-12-18T20:00:00+00:00", "host_name": "bench-host", "num_cpus": 16,
                "mhz_per_cpu": 2000, "cpu_scaling_enabled": False, "load_avg": [1.0, 2.0, 3.0],
                "library_build_type": "release",
                "caches": [{"type": "Data", "level": 1, "size": 32768, "num_sharing": 2},
                           {"type": "Unified", "level": 3, "size": 16777216, "num_sharing": 16}]},
    "benchmarks": [{"name": name, "run_name": name, "run_type": "iteration", "iterations": 10,
                    "real_time": 100.0 + i, "cpu_time": 100.0 + i, "time_unit": "ns"}
                   for i, name in enumerate(NAMES)],
}
MEMORY = ("sim_tokens=6000\nsim_mappings=4\nsim_lines=100\nsim_peak_rss_kib=10240\n"
          "desktop_mappings=1000\ndesktop_rss_kib=40960\ndesktop_hwm_kib=51200\n"
          "desktop_settled=yes\n")
MACHINE = "commit=abc1234\ncpu=Some CPU\nusable_cpus=15 of 16\nbuild_type=RelWithDebInfo\n"
KEPT = ("## The device session, in a VM\n\nMeasured elsewhere | by hand\n\n| a | b |\n|---|---|\n"
        "| 1 | 2 |")
OLD = ("# Velmora: performance and memory\n\nold words\n\n## The machine\n\nstale machine\n\n"
       + KEPT + "\n\n## Ratios\n\nstale ratios\n\n## Reproducing it\n\nstale\n")


def run(*extra):
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, text in (("bench.json", json.dumps(BENCH)), ("memory.txt", MEMORY),
                           ("machine.txt", MACHINE), ("old.md", OLD)):
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "w", encoding="utf-8") as out:
                out.write(text)
        arguments = paths[:3] + (paths[3:] if extra else [])
        return subprocess.run([sys.executable, formatter, *arguments], check=True,
                              capture_output=True, text=True).stdout


failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


report = run("with the old report")
headings = [line for line in report.splitlines() if line.startswith("## ")]
expect(report.count(KEPT) == 1, "the section it does not write is kept whole, once")
expect("stale" not in report, "its own sections are written afresh")
expect(headings[-1] == "## Reproducing it", "how to regenerate it comes last")
expect(len(headings) == len(set(headings)), "no section twice: %s" % headings)
expect("`bench-host`" in report, "the machine is named as the benchmark library names it")
expect("15 of 16" in report, "the CPUs the run could use are told apart from the machine's")
window = report[report.index("## The mapping list window"):]
expect("| 100000 | 116.0 ns | 1.02 |" in window,
       "the window's time to show at 100000 mappings against 100: %s" % window[:600])
without = run()
expect("device session" not in without, "without an old report nothing is kept")
expect(without.splitlines()[0] == "# Velmora: performance and memory", "the title comes first")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
