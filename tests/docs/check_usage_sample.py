#!/usr/bin/env python3
"""usage: check_usage_sample.py NVQ-HX08-UPDATE NVQ-SIM USAGE.md [--write]

The guide's sample of a headless update is what a real run prints: the
simulated R/W plays the device on COM33's place, nvq-hx08-update updates
it, and its standard output and standard error (as a terminal shows them,
the progress bar left out) must equal the console block that starts with
"$ nvq-hx08-update /dev/ttyUSB0" in USAGE.md. --write puts the run's text
into the guide instead."""
import os
import re
import subprocess
import sys
import time

COMMAND = "$ nvq-hx08-update /dev/ttyUSB0"
SHOWN_DEVICE = "/dev/ttyUSB0"
# The progress of a pass, which a terminal shows as a bar that is erased.
PROGRESS = re.compile(r"^(erase|write): \d+ %")
# The run's time: the simulated R/W answers at once, a real one at 57,600
# bit/s takes about 35 s, which the guide shows.
TIME = re.compile(r" in \d+(?:\.\d+)? s$")
SHOWN_TIME = " in 35.4 s"


def run_sample(cli, sim):
    simulator = subprocess.Popen([sim, "--com", "33", "--quiet"], stdout=subprocess.PIPE,
                                 text=True)
    try:
        entry = None
        deadline = time.monotonic() + 10
        while entry is None and time.monotonic() < deadline:
            line = simulator.stdout.readline()
            if line.startswith("NVQ_PORTS "):
                entry = line.split(" ", 1)[1].strip()
        if entry is None:
            raise SystemExit("nvq-sim reported no port")
        device = entry.split("=", 1)[1]
        env = dict(os.environ, NVQ_PORTS=entry, NVQ_PORTS_ONLY="1")
        env.pop("TERM", None)
        # One pipe for both streams keeps their order as a terminal shows it.
        run = subprocess.run([cli, device, "--reset-wait", "100"], env=env, timeout=300,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            raise SystemExit("the sample update ended with status %d:\n%s" % (run.returncode,
                                                                            run.stdout))
        lines = [TIME.sub(SHOWN_TIME, l.replace(device, SHOWN_DEVICE))
                 for l in run.stdout.splitlines()]
        return [COMMAND] + [l for l in lines if not PROGRESS.match(l)]
    finally:
        simulator.terminate()
        simulator.wait()


def main():
    cli, sim, usage = sys.argv[1:4]
    text = open(usage, encoding="utf-8").read()
    block = re.search(r"```console\n(" + re.escape(COMMAND) + r"\n.*?)```\n", text, re.S)
    if block is None:
        raise SystemExit("%s has no console block starting with %s" % (usage, COMMAND))
    sample = run_sample(cli, sim)
    shown = [TIME.sub(SHOWN_TIME, l) for l in block.group(1).rstrip("\n").split("\n")]
    if "--write" in sys.argv[4:]:
        text = text[:block.start(1)] + "\n".join(sample) + "\n" + text[block.end(1):]
        open(usage, "w", encoding="utf-8").write(text)
        print("%s: sample written" % usage)
        return 0
    if shown != sample:
        print("%s: the sample differs from a real run; the run prints:" % usage)
        print("\n".join(sample))
        print("(check_usage_sample.py ... --write puts it into the guide)")
        return 1
    print("%s: the sample is what a real run prints (%d lines)" % (usage, len(sample)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
