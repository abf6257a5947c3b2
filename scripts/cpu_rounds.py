#!/usr/bin/env python3
"""Two commands timed as whole processes, side by side.

Usage: cpu_rounds.py ROUNDS WARMUP NAME_A COMMAND_A NAME_B COMMAND_B

Each command is one string, split as a shell splits words (no shell runs
it); what it prints goes to /dev/null. The two run in turn: WARMUP rounds
that are not counted, then ROUNDS that are, and which of the two goes first
swaps every round. A run's CPU time is the kernel's own accounting of the
finished process, as wait4 hands it over: the user and system time of every
one of its threads (and of any child it waited for), in microseconds. Its
wall time is a monotonic clock read around the run. Its peak memory is the
kernel's too: the largest resident set the process reached, from the same
wait4 call.

Prints each command's median wall and CPU time, and the median of the
rounds' ratios A/B: the two runs of a round met the machine in the same
state, so a drift of its load or clock cancels out of their ratio. From the
same runs it also prints the CPU ratio as GNU time's "%U %S" gives it: each
of the user and the system time cut down to whole hundredths of a second,
and the two commands' medians taken apart, then divided; then each
command's median peak resident set and the median of the rounds' ratios of
it.
"""

import os
import shlex
import statistics
import subprocess
import sys
import time


def run(argv):
    """(wall seconds, user microseconds, system microseconds, peak RSS KiB) of one run."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped here; Popen must not wait for it again
    wall = time.monotonic() - start
    return wall, round(usage.ru_utime * 1e6), round(usage.ru_stime * 1e6), usage.ru_maxrss


def hundredths(us):
    """Microseconds cut down to whole hundredths of a second, as GNU time prints them."""
    return us // 10000 * 10000


def main(argv):
    if len(argv) != 7 or not argv[1].isdigit() or not argv[2].isdigit() or int(argv[1]) < 1:
        sys.stderr.write("usage: cpu_rounds.py ROUNDS WARMUP NAME_A COMMAND_A NAME_B COMMAND_B\n")
        return 2
    rounds, warmup = int(argv[1]), int(argv[2])
    commands = {argv[3]: shlex.split(argv[4]), argv[5]: shlex.split(argv[6])}
    names = list(commands)
    if len(names) != 2:
        sys.stderr.write("cpu_rounds.py: the two commands need two names\n")
        return 2
    runs = {name: [] for name in names}
    for r in range(warmup + rounds):
        for name in (names if r % 2 == 0 else names[::-1]):
            try:
                result = run(commands[name])
            except OSError as error:
                sys.stderr.write("cpu_rounds.py: %s cannot start: %s\n" % (name, error))
                return 1
            if r >= warmup:
                runs[name].append(result)

    a, b = names
    median = statistics.median

    def cpu(result):
        return result[1] + result[2]

    def gnu_cpu(result):
        return hundredths(result[1]) + hundredths(result[2])

    for label, of in (("wall", lambda r: r[0] * 1e6), ("CPU", cpu)):
        for name in names:
            print("median %s %s: %.1f ms (%d runs)" % (label, name, median(of(r) for r in runs[name]) / 1000, rounds))
        ratios = [of(x) / of(y) for x, y in zip(runs[a], runs[b]) if of(y) > 0]
        print("ratio %s %s / %s: %.2fx (median of the %d rounds' ratios)" % (label, a, b, median(ratios), len(ratios)))
    apart = median(gnu_cpu(r) for r in runs[a]) / max(median(gnu_cpu(r) for r in runs[b]), 1)
    print("ratio CPU %s / %s as GNU time's %%U + %%S gives it (hundredths cut off, medians taken apart): %.2fx" % (a, b, apart))
    for name in names:
        print("median peak RSS %s: %.1f MiB (%d runs)" % (name, median(r[3] for r in runs[name]) / 1024, rounds))
    rss_ratios = [x[3] / y[3] for x, y in zip(runs[a], runs[b]) if y[3] > 0]
    print("ratio peak RSS %s / %s: %.2fx (median of the %d rounds' ratios)" % (a, b, median(rss_ratios), len(rss_ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
