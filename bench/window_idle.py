#!/usr/bin/env python3
# The window's CPU share at an idle aiming screen, from outside: one run of
# BINARY (scale 2, SDL's software renderer) for SECONDS of machine time, under
# an X server, e.g.:
#   xvfb-run -a -s '-screen 0 1920x1080x24' bench/window_idle.py build/gloobix 10
# Prints three figures: the whole command's CPU time over its wall time (the
# start included), the share from 2 s to half a second before the end alone
# (the kernel's run time of the process's threads: the aiming screen shown,
# the start left out), and the process's wake-ups a second over that span
# (its threads' voluntary context switches).
import glob, os, subprocess, sys, time

binary = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
start, span = 2.0, seconds - 2.5
if span <= 0:
    sys.exit("window_idle: SECONDS is at least 3")
env = dict(os.environ, SDL_RENDER_DRIVER="software")
until = int(seconds * 1000)


def ran(pid):  # nanoseconds on a CPU and voluntary switches, all threads
    ns = switches = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/schedstat") as f:
                ns += int(f.read().split()[0])
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return ns, switches


t0 = time.monotonic()
g = subprocess.Popen([binary, "--no-settings", "--scale=2", "--seed=3", f"--until={until}"],
                     cwd=os.path.dirname(binary), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(start)
a = ran(g.pid)
time.sleep(span)
b = ran(g.pid)
_, status, usage = os.wait4(g.pid, 0)
wall = time.monotonic() - t0
if status != 0 or b[0] <= a[0]:
    sys.exit(f"window_idle: the run failed (status {status})")
whole = (usage.ru_utime + usage.ru_stime) * 100 / wall
steady = (b[0] - a[0]) / 1e9 * 100 / span
print(f"{whole:.3f} {steady:.3f} {(b[1] - a[1]) / span:.1f}")
