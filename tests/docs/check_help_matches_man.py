#!/usr/bin/env python3
"""usage: check_help_matches_man.py PROGRAM PAGE.scd

Compares a program's --help with its manual page (scdoc source), so that
neither says what the other does not: the same options, and where --help
has them, the same exit statuses (the same signals and options named for
each), the same environment variables and the same ROM size list. Both
sides are read; nothing is listed here, so a status or an option added to
both passes, and one added to a single side fails with its name."""
import re
import subprocess
import sys


def sections(lines, heading):
    """The lines under heading up to the next heading of the same kind."""
    out, inside = [], False
    for line in lines:
        if heading(line) is not None:
            inside = heading(line)
            continue
        if inside:
            out.append(line)
    return out


def help_parts(text):
    parts, name = {}, None
    for line in text.splitlines():
        m = re.match(r"^([A-Z][A-Za-z ]+):\s*$", line)
        if m:
            name = m.group(1)
            parts[name] = []
        elif name:
            parts[name].append(line)
    return parts


def man_parts(text):
    parts, name = {}, None
    for line in text.splitlines():
        m = re.match(r"^# (.+)$", line)
        if m:
            name = m.group(1).strip()
            parts[name] = []
        elif name:
            parts[name].append(line)
    return parts


def options_of_help(lines):
    found = set()
    for line in lines:
        m = re.match(r"^\s+((?:-\w, )?--[a-z0-9-]+)", line)
        if m:
            found.update(re.findall(r"--?[a-z][a-z0-9-]*", m.group(1)))
    return found


def options_of_man(lines):
    found = set()
    for line in lines:
        if line.startswith("*-"):
            found.update(re.findall(r"\*(--?[a-z][a-z0-9-]*)\*", line))
    return found


def statuses_of_help(lines):
    statuses, current = {}, None
    for line in lines:
        m = re.match(r"^  (\d+)  (.*)$", line)
        if m:
            current = m.group(1)
            statuses[current] = m.group(2)
        elif current and re.match(r"^     \S", line):
            statuses[current] += " " + line.strip()
        else:
            current = None
    return statuses


def statuses_of_man(lines):
    statuses, current = {}, None
    for line in lines:
        m = re.match(r"^\*(\d+)\*\s*$", line)
        if m:
            current = m.group(1)
            statuses[current] = ""
        elif current and line.startswith("\t"):
            statuses[current] += " " + line.strip()
        elif line.strip() and not line.startswith("\t"):
            current = None
    return statuses


def named(text, pattern):
    return set(re.findall(pattern, text))


def rom_sizes(text):
    """The sizes in the order first named."""
    sizes = []
    for size in re.findall(r"(?<![\w.])\d+(?:\.\d+)?[KM](?![\w])", text):
        if size not in sizes:
            sizes.append(size)
    return sizes


def main():
    program, page = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True,
                               text=True).stdout
    man_text = open(page, encoding="utf-8").read()
    helps, mans = help_parts(help_text), man_parts(man_text)
    problems = []

    def same(what, in_help, in_man):
        if in_help != in_man:
            problems.append("%s: only in --help: %s; only in the manual page: %s" % (
                what, sorted(in_help - in_man) or "-", sorted(in_man - in_help) or "-"))

    help_options = options_of_help(helps.get("Options", []))
    man_options = options_of_man(mans.get("OPTIONS", []))
    same("options", help_options, man_options)

    if "Exit status" in helps:
        hs = statuses_of_help(helps["Exit status"])
        ms = statuses_of_man(mans.get("EXIT STATUS", []))
        same("exit statuses", set(hs), set(ms))
        for status in sorted(set(hs) & set(ms)):
            same("signals of status %s" % status, named(hs[status], r"SIG[A-Z]+"),
                 named(ms[status], r"SIG[A-Z]+"))
            missing = named(hs[status], r"--[a-z][a-z-]*") - named(ms[status], r"--[a-z][a-z-]*")
            if missing:
                problems.append("status %s: --help names %s, the manual page does not" % (
                    status, sorted(missing)))
    if "Environment" in helps:
        same("environment variables", named("\n".join(helps["Environment"]), r"NVQ_[A-Z0-9_]+"),
             named("\n".join(mans.get("ENVIRONMENT", [])), r"NVQ_[A-Z0-9_]+"))

    help_rom = re.search(r"--rom-size <\w+>(.*?)(?=\n  -)", help_text, re.S)
    man_rom = re.search(r"\*--rom-size\* _\w+_\n(.*?)(?=\n\n)", man_text, re.S)
    if help_rom or man_rom:
        hr = rom_sizes(help_rom.group(1)) if help_rom else []
        mr = rom_sizes(man_rom.group(1)) if man_rom else []
        if hr != mr:
            problems.append("--rom-size: --help lists %s, the manual page %s" % (hr, mr))

    for problem in problems:
        print("%s vs %s: %s" % (program, page, problem))
    if not problems:
        print("%s: --help and %s agree (%d options)" % (program, page, len(help_options)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
