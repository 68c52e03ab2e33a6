#!/usr/bin/env python3
"""Writes bench/README.md from one run of velmora_bench and one of scripts/measure-memory.sh.

    scripts/format-bench-report.py BENCH_JSON MEMORY_TXT MACHINE_TXT [OLD_REPORT] > bench/README.md

BENCH_JSON is velmora_bench's --benchmark_format=json output with velmora_window_bench's runs
added to its "benchmarks", MEMORY_TXT and MACHINE_TXT hold
key=value lines (from measure-memory.sh and bench-report.sh). The sections of OLD_REPORT (the
report as it was) that this script does not write are kept as they are, in their order, before
the last section. scripts/bench-report.sh runs all of it.
"""
import json
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
GENERATED = ["The machine", "Ratios", "The mapping list window", "Figures", "Memory",
             "Every benchmark", "Reproducing it"]
WINDOW_SIZES = [100, 10000, 100000]
MAPPING_FOR_KEY_GOAL = 1.5
DESKTOP_RSS_GOAL_MIB = 64


def read_pairs(path):
    pairs = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                pairs[key] = value
    return pairs


def nanoseconds(run, field):
    return run[field] * NS_PER_UNIT[run["time_unit"]]


def duration(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f µs" % (ns / 1e3)
    return "%.1f ns" % ns


def counters(run):
    known = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
             "repetitions", "repetition_index", "threads", "iterations", "real_time",
             "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "label"}
    def number(value):
        return "%d" % value if float(value).is_integer() else "%.3g" % value
    return ", ".join("%s %s" % (key, number(value)) for key, value in run.items()
                     if key not in known)


def mib(kib):
    return int(kib) / 1024


def kept_sections(old_report):
    """The "## " sections of an earlier report that this script does not write, each whole."""
    sections, current = [], None
    for line in old_report.splitlines():
        if line.startswith("## "):
            current = None if line[3:].strip() in GENERATED else [line]
            if current is not None:
                sections.append(current)
        elif current is not None:
            current.append(line)
    return ["\n".join(section).rstrip("\n") for section in sections]


def caches(context):
    parts = []
    for cache in context.get("caches", []):
        size = cache.get("size", 0)
        size_text = "%d MiB" % (size // 1048576) if size >= 1048576 else "%d KiB" % (size // 1024)
        parts.append("L%s %s %s (%s shared)" % (
            cache.get("level", "?"), cache.get("type", "").lower(), size_text,
            "not" if cache.get("num_sharing", 0) <= 1 else "%d×" % cache["num_sharing"]))
    return ", ".join(parts) or "?"


class Report:
    def __init__(self, bench, memory, machine, kept=()):
        self.bench = bench
        self.memory = memory
        self.machine = machine
        self.kept = list(kept)
        self.runs = {run["name"]: run for run in bench["benchmarks"]
                     if run.get("run_type", "iteration") == "iteration"}
        self.lines = []

    def cpu(self, name):
        if name not in self.runs:
            sys.exit("format-bench-report: %s is missing from the benchmark run" % name)
        return nanoseconds(self.runs[name], "cpu_time")

    def ratio(self, numerator, denominator):
        return self.cpu(numerator) / self.cpu(denominator)

    def add(self, *lines):
        self.lines.extend(lines)

    def write(self):
        self.header()
        self.machine_section()
        self.ratio_section()
        self.window_section()
        self.figure_section()
        self.memory_section()
        self.all_benchmarks_section()
        for section in self.kept:
            self.add(section, "")
        self.reproduce_section()
        return "\n".join(self.lines) + "\n"

    def header(self):
        self.add("# Velmora: performance and memory", "",
                 "Written by `scripts/bench-report.sh` from one run of `velmora_bench`, one of "
                 "`velmora_window_bench` and one of `scripts/measure-memory.sh` (see the last section to regenerate it); do not "
                 "edit its sections by hand. Sections of other names are kept as they are when it "
                 "is written again. Times are CPU time per iteration as Google Benchmark reports "
                 "them.", "")

    def machine_section(self):
        context = self.bench["context"]
        m = self.machine
        rows = [
            ("Machine (host name, as the benchmark library gives it)",
             "`%s`" % context.get("host_name", "?")),
            ("CPUs (as the benchmark library counts them)", "%s at %s MHz, frequency scaling %s" % (
                context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?"),
                "on" if context.get("cpu_scaling_enabled") else "off")),
            ("CPU model", m.get("cpu", "?")),
            ("Caches", caches(context)),
            ("CPUs the run was allowed to use", m.get("usable_cpus", "?")),
            ("Memory", m.get("memory", "?")),
            ("Load average at the start", ", ".join("%.2f" % v for v in context.get("load_avg", []))),
            ("OS", m.get("os", "?")),
            ("Compiler", m.get("compiler", "?")),
            ("Build", "%s, %s; Google Benchmark library: %s build" % (
                m.get("build_type", "?"), m.get("build_dir", "?"),
                context.get("library_build_type", "?"))),
            ("Date", context.get("date", m.get("date", "?"))),
            ("Commit", m.get("commit", "?")),
        ]
        self.add("## The machine", "", "| | |", "|---|---|")
        self.add(*("| %s | %s |" % row for row in rows))
        self.add("")

    def ratio_section(self):
        goal = self.ratio("BM_MappingForKey/1000", "BM_MappingForKey/1")
        rows = [
            ("BM_TranslateUnmapped/1000 ÷ /1",
             self.ratio("BM_TranslateUnmapped/1000", "BM_TranslateUnmapped/1"),
             "a decision that scans the list grows with its length", ""),
            ("BM_TranslateUnmappedStore/1000 ÷ /1",
             self.ratio("BM_TranslateUnmappedStore/1000", "BM_TranslateUnmappedStore/1"),
             "the store's index answers in the same time for 1 or 1000 mappings", ""),
            ("BM_TranslateUnmapped/1000 ÷ BM_TranslateUnmappedStore/1000",
             self.ratio("BM_TranslateUnmapped/1000", "BM_TranslateUnmappedStore/1000"),
             "what the index saves each unmapped key at 1000 mappings", ""),
            ("BM_IniKeys/80000 ÷ /10000",
             self.ratio("BM_IniKeys/80000", "BM_IniKeys/10000"),
             "listing the keys of the preferences file grows with their number (8 times the keys)",
             ""),
            ("BM_PruneBackups/3000 ÷ /300",
             self.ratio("BM_PruneBackups/3000", "BM_PruneBackups/300"),
             "pruning backups is one write whatever their number (10 times the backups)", ""),
            ("BM_MappingForKey/1000 ÷ /1", goal,
             "a lookup of the last mapping of 1000 against that of a list of one",
             "≤ %.1f: %s" % (MAPPING_FOR_KEY_GOAL,
                             "met" if goal <= MAPPING_FOR_KEY_GOAL else "**not met**")),
        ]
        self.add("## Ratios", "", "| ratio | value | what it shows | goal |", "|---|---:|---|---|")
        self.add(*("| %s | %.2f | %s | %s |" % row for row in rows))
        self.add("")

    def window_section(self):
        base = "BM_ListWindowShow/%d" % WINDOW_SIZES[0]
        self.add("## The mapping list window", "",
                 "`velmora_window_bench`, on Qt's offscreen platform: the configuration window made, "
                 "shown and drawn with lists of each length (the rows are drawn by a delegate, "
                 "only those on screen), a page scrolled, a row's checkbox clicked until the row "
                 "is drawn again (the store's save of the whole list included).", "",
                 "| mappings | time to show | ÷ 100 mappings |", "|---:|---:|---:|")
        for size in WINDOW_SIZES:
            name = "BM_ListWindowShow/%d" % size
            self.add("| %d | %s | %.2f |" % (size, duration(self.cpu(name)),
                                              self.ratio(name, base)))
        self.add("", "| at 100000 mappings | time | ÷ 100 mappings |", "|---|---:|---:|")
        for name, text in [("BM_ListScrollPage", "one page scrolled and drawn"),
                           ("BM_ListToggleRow", "a row toggled and drawn again; most of it is "
                            "the store encoding and saving the whole list, as every edit does")]:
            self.add("| %s (`%s`) | %s | %.2f |" % (
                text, name, duration(self.cpu(name + "/100000")),
                self.ratio(name + "/100000", name + "/100")))
        self.add("")

    def figure_section(self):
        rows = [
            ("BM_RoundTrip", "a key press and release through the simulated session: hardware, "
             "interception tap, posted replacement, tap again, applications (100 mappings)"),
            ("BM_SaveMappings/1000", "one save of a list of 1000 mappings"),
            ("BM_EditHoldsMainThread/1", "how long one edit (toggle) holds the main thread, "
             "list of 1"),
            ("BM_EditHoldsMainThread/1000", "the same with 1000 mappings"),
        ]
        self.add("## Figures", "", "| benchmark | time | what it measures |", "|---|---:|---|")
        self.add(*("| %s | %s | %s |" % (name, duration(self.cpu(name)), text)
                   for name, text in rows))
        self.add("")

    def memory_section(self):
        m = self.memory
        rss = mib(m["desktop_rss_kib"])
        met = "met" if rss < DESKTOP_RSS_GOAL_MIB else "**not met**"
        settled = "" if m.get("desktop_settled") == "yes" else " (had not settled after 30 s)"
        self.add("## Memory", "", "| measurement | value | goal |", "|---|---:|---|")
        self.add("| `velmora-sim`: peak resident set (maximum RSS) over %s tokens with %s mappings, "
                 "Caps Lock through F18 among them (%s lines printed) | %.1f MiB | |" % (
                     m["sim_tokens"], m["sim_mappings"], m["sim_lines"],
                     mib(m["sim_peak_rss_kib"])))
        self.add("| `velmora`, the idle desktop program with %s mappings loaded: resident set "
                 "(VmRSS) once settled%s | %.1f MiB | under %d MiB: %s |" % (
                     m["desktop_mappings"], settled, rss, DESKTOP_RSS_GOAL_MIB, met))
        self.add("| `velmora`, the same: peak resident set so far (VmHWM) | %.1f MiB | |"
                 % mib(m["desktop_hwm_kib"]))
        self.add("", "The desktop program ran on a virtual display (`xvfb-run`) with `trayer` as the "
                 "tray host, on the simulated session (`--simulated`), in a private home, "
                 "configuration, runtime folder and HID state file, "
                 "its preferences file seeded with the mappings by `scripts/mapping-document.py`.", "")

    def all_benchmarks_section(self):
        self.add("## Every benchmark", "",
                 "| benchmark | CPU time | real time | iterations | counters |",
                 "|---|---:|---:|---:|---|")
        for run in self.bench["benchmarks"]:
            self.add("| %s | %s | %s | %d | %s |" % (
                run["name"], duration(nanoseconds(run, "cpu_time")),
                duration(nanoseconds(run, "real_time")), run["iterations"], counters(run)))
        self.add("")

    def reproduce_section(self):
        self.add("## Reproducing it", "", "```",
                 "scripts/install-deps.sh",
                 "scripts/bench-report.sh            # configures and builds build/default "
                 "(cmake --preset default), then writes this file",
                 "scripts/bench-report.sh BUILD_DIR  # any Release or RelWithDebInfo build folder",
                 "```", "",
                 "The script builds `velmora_bench`, `velmora_window_bench`, `velmora`, "
                 "`velmora-sim` and `velmora-hidutil`, runs `velmora_bench` and "
                 "`velmora_window_bench` (`--benchmark_format=json`) once each and "
                 "`scripts/measure-memory.sh` once, and formats them with `scripts/format-bench-report.py`, keeping the "
                 "sections of this file it does not write. Figures move with the load of the "
                 "machine; the ratios much less.")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    kept = []
    if len(sys.argv) == 5:
        try:
            with open(sys.argv[4], encoding="utf-8") as old:
                kept = kept_sections(old.read())
        except FileNotFoundError:
            pass
    with open(sys.argv[1], encoding="utf-8") as bench:
        report = Report(json.load(bench), read_pairs(sys.argv[2]), read_pairs(sys.argv[3]), kept)
    sys.stdout.write(report.write())


if __name__ == "__main__":
    main()
