#!/usr/bin/env python3
"""The programs' command lines without a display, and their manual pages kept true to --help.

    command-line-test.py VELMORA VELMORA_SIM MAN_DIR

Each program answers --help and --version on standard output with status 0 where no display
exists, refuses an unknown option with its usage on standard error and status 2, and its manual
page (MAN_DIR/NAME.1) lists exactly the options its --help lists.
"""
import os
import re
import subprocess
import sys
import unittest

PROGRAMS = {}
MAN_DIR = ""

# Options as --help writes them ("--mappings", "-h") and as roff escapes them ("\-\-mappings").
LONG = re.compile(r"(?<![\w-])--([a-z][a-z-]*[a-z])")
SHORT = re.compile(r"(?<![\w-])-([a-zA-Z])(?![\w-])")


def without_display():
    environment = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        environment.pop(name, None)
    return environment


def run(program, *arguments):
    return subprocess.run([PROGRAMS[program], *arguments], capture_output=True, text=True,
                          env=without_display(), timeout=60)


def options_of(text):
    return {"--" + name for name in LONG.findall(text)} | {"-" + name for name in SHORT.findall(text)}


def options_section(help_text):
    # The options are the lines that start with two blanks and a dash; the prose around them
    # may name other programs' options (Qt's).
    return "\n".join(line for line in help_text.splitlines() if re.match(r"  -", line))


def man_options(name):
    with open(os.path.join(MAN_DIR, name + ".1"), encoding="utf-8") as page:
        roff = page.read()
    sections = re.split(r"^\.SH\s+", roff, flags=re.M)
    options = next(s for s in sections if s.startswith("OPTIONS"))
    # Only the terms of the list (the line after each .TP), not the prose under them.
    terms = re.findall(r"^\.TP\n(.*)$", options, flags=re.M)
    return options_of("\n".join(terms).replace("\\-", "-"))


class CommandLineTest(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = run(program, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: " + program + " "), result.stdout)
                result = run(program, "--version")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, r"^" + program + r" \d+(\.\d+)+ \(build \d+\)\n$")

    def test_an_unknown_option_gets_the_usage_on_standard_error(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = run(program, "--frobnicate")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertIn("unknown option '--frobnicate'", result.stderr)
                self.assertIn("usage: " + program + " ", result.stderr)

    def test_the_manual_pages_list_the_options_of_help(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                listed = options_of(options_section(run(program, "--help").stdout))
                self.assertIn("--help", listed)
                self.assertEqual(man_options(program), listed)


if __name__ == "__main__":
    PROGRAMS = {"velmora": sys.argv[1], "velmora-sim": sys.argv[2]}
    MAN_DIR = sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
