#!/usr/bin/env python3
# How late a key reaches the machine in the window: taps keypad 6 N times
# into a window at an aiming screen (one xdotool reading commands from its
# standard input, a random 0.1-0.6 s apart) and compares the moment of each
# press with the virtual moment the recording gives its key. The two clocks'
# offset is not known, so each key is given as how much later than the
# earliest one it came (the earliest counts as on time). Run under an X
# server, e.g.:  xvfb-run -a bench/key_latency.py build/gloobix 50
import os, random, subprocess, sys, tempfile, time
binary, n = os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 50
d = tempfile.mkdtemp()
rec = os.path.join(d, "rec.keys")
env = dict(os.environ, SDL_RENDER_DRIVER="software")
g = subprocess.Popen([binary, "--scale=1", "--seed=3", "--until=40000", "--record=" + rec],
                     cwd=os.path.dirname(binary), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
win = ""
for _ in range(100):  # up to 10 s for the window to open
    r = subprocess.run(["xdotool", "search", "--name", "gloobix"], capture_output=True, text=True)
    if r.stdout.strip():
        win = r.stdout.split()[0]
        break
    time.sleep(0.1)
x = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)
x.stdin.write(f"windowfocus {win}\n"); x.stdin.flush()
time.sleep(3)
presses = []
for _ in range(n):
    presses.append(time.time_ns())
    x.stdin.write(f"key --window {win} KP_Right\n"); x.stdin.flush()
    time.sleep(random.uniform(0.1, 0.6))
x.stdin.close(); x.wait()
g.wait(timeout=120)
with open(rec) as keys:
    stamps = [int(l.split()[0]) for l in keys if " down " in l]
if len(stamps) != n or not win:
    sys.exit(f"key_latency: {len(stamps)} of {n} keys recorded")
diffs = sorted(s - p / 1e6 for s, p in zip(stamps, presses))
w = [v - diffs[0] for v in diffs]
print(f"keys {len(stamps)}/{n}, later than the earliest: median {w[len(w)//2]:.1f} ms, "
      f"90% {w[int(len(w)*0.9)]:.1f} ms, max {w[-1]:.1f} ms")
