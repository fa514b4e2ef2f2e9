#!/usr/bin/env python3
"""Reads the generated sounds with Python's own WAVE reader: each must be an
uncompressed 8-bit mono PCM file of the given rate and file size whose
samples actually sound (not silence) and start and end at rest (no click).

usage: check_wave_files.py <file> <rate> <size> [<file> <rate> <size> ...]
"""
import os
import sys
import wave

SILENCE = 128      # 8-bit PCM is unsigned around this value
LOUD_ENOUGH = 60   # the loudest sample must lie at least this far from silence
AT_REST = 3        # first and last sample within this of silence


def check(path, rate, size):
    problems = []
    if os.path.getsize(path) != size:
        problems.append(f"size {os.path.getsize(path)}, want {size}")
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype()) != (1, 1, rate, "NONE"):
            problems.append(f"format {w.getparams()}")
        frames = w.readframes(w.getnframes())
    if len(frames) != size - 44:
        problems.append(f"{len(frames)} samples, want {size - 44}")
    if max(abs(b - SILENCE) for b in frames) < LOUD_ENOUGH:
        problems.append("too quiet")
    if abs(frames[0] - SILENCE) > AT_REST or abs(frames[-1] - SILENCE) > AT_REST:
        problems.append(f"starts at {frames[0]} / ends at {frames[-1]}, not at rest")
    return problems


def main(args):
    failed = False
    for i in range(0, len(args), 3):
        path, rate, size = args[i], int(args[i + 1]), int(args[i + 2])
        problems = check(path, rate, size)
        print(f"{os.path.basename(path)}: {'; '.join(problems) or 'ok'}")
        failed |= bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
