// The web page's figures, taken in the system's headless Chromium on a
// built page (scripts/web.sh --build-only; tests/web's npm packages):
//   node bench/web_figures.mjs [RUNS]
// - load to first frame: navigation start to the first picture of a match
//   started from a link, on localhost (median of RUNS loads), also with the
//   CPU slowed 4 times (DevTools' throttling), each a first visit (a fresh
//   browser context: no cache, no offline copy);
// - the module's size, plain and gzipped, and the page's weight: every file
//   its offline copy holds, which a first visit loads;
// - the tab's CPU at an idle aiming screen from the DevTools protocol's
//   counters (Performance.getMetrics: TaskDuration over the wall time);
// - CPU of the page at an idle aiming screen (the tab's renderer process and
//   all of Chromium, from /proc over 10 s);
// - headless speed: one computer match in the page (headless, unpaced)
//   against the same match in the native program, virtual time over wall time;
//   each a first visit;
// - the same match on a returning visit: the page opened again in the
//   browser profile of a first visit that played it (its offline copy and
//   whatever the browser kept), against the native run;
// - catch-up: a page (paced, as a person opens a ?join= link) watching a
//   room whose long match has been played: the log replayed, virtual time
//   over wall time.
// SECTIONs (load, sizes, idle, speed, return, catch-up) pick some; all by default.
//   node bench/web_figures.mjs [RUNS] [SECTION...]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { newPage, openBrowser, root, startNativeHost, tempDir, waitForRun } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] || 10);
const sections = process.argv.slice(3);
const wanted = (name) => sections.length === 0 || sections.includes(name);
const pageDir = path.join(root, 'build-web');
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const b = await openBrowser();

// ---- load to first frame
for (const slowdown of wanted('load') ? [1, 4] : []) {
    const firstFrames = [];
    for (let i = 0; i < runs; ++i) {
        const context = await b.browser.createBrowserContext();
        const page = await context.newPage();
        if (slowdown > 1) await page.emulateCPUThrottling(slowdown);
        await page.goto(b.url(`?args=${encodeURIComponent('--seed=7 /P3 /D5 --cpu=2:full')}&n=${i}`));
        await page.waitForFunction(() => window.gloobix.firstFrameMs !== null, { timeout: 60000 });
        firstFrames.push(await page.evaluate(() => window.gloobix.firstFrameMs));
        await context.close();
    }
    console.log(`load to first frame, CPU x${slowdown}: median ${median(firstFrames).toFixed(0)} ms, ` +
        `range ${Math.min(...firstFrames).toFixed(0)}-${Math.max(...firstFrames).toFixed(0)} ms over ${runs} first visits`);
}

// ---- sizes
// A browser loads one of the module's two builds (web/main.js): the one for
// WebAssembly's promise integration or the one for the rest; each is given
// with the rest of the page, as that browser loads and keeps it.
for (const [core, other] of wanted('sizes') ? [['gloobix-core-jspi', 'gloobix-core'], ['gloobix-core', 'gloobix-core-jspi']] : []) {
let raw = 0;
let packed = 0;
for (const f of [`${core}.wasm`, `${core}.js`, 'main.js', 'audio-worklet.js', 'index.html',
    'touch.js', 'layout.js', 'settings.js', 'gamepad.js']) {
    const bytes = fs.readFileSync(path.join(pageDir, f));
    raw += bytes.length;
    packed += zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`  ${f}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} gzipped`);
}
console.log(`page code with ${core}: ${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB gzipped`);
{
    const worker = fs.readFileSync(path.join(pageDir, 'sw.js'), 'utf8');
    const files = [...JSON.parse(worker.match(/const FILES = (\[.*\]);/)[1]).filter((f) => f !== './' && !f.startsWith(`${other}.`)), 'sw.js'];
    let all = 0;
    let allPacked = 0;
    for (const f of files) {
        const bytes = fs.readFileSync(path.join(pageDir, f));
        all += bytes.length;
        allPacked += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    console.log(`page weight with ${core} (${files.length} files: code, font, rounds, icons, manifest, worker): ` +
        `${(all / 1024).toFixed(0)} KiB, ${(allPacked / 1024).toFixed(0)} KiB gzipped`);
}
}

// ---- idle CPU at the aiming screen
function cpuTicks(pid) {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(f[11]) + Number(f[12]); // utime + stime
}
function chromiumPids(browserPid) {
    const all = execFileSync('ps', ['-o', 'pid=,ppid=,args=', '-A']).toString().trim().split('\n');
    const rows = all.map((l) => l.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/)).map(([, pid, ppid, args]) => ({ pid: +pid, ppid: +ppid, args }));
    const family = new Set([browserPid]);
    for (let grew = true; grew;) {
        grew = false;
        for (const r of rows) if (family.has(r.ppid) && !family.has(r.pid)) family.add(r.pid), (grew = true);
    }
    return rows.filter((r) => family.has(r.pid));
}
for (const [where, viewport] of wanted('idle') ? [
    ['desktop 1366 x 768', { width: 1366, height: 768 }],
    ['phone 390 x 844, 3 device pixels a pixel, touch', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
] : []) {
    console.log(where);
    const page = await newPage(b);
    await page.setViewport(viewport);
    await page.bringToFront();
    await page.goto(b.url(`?args=${encodeURIComponent('--seed=5 /P2 /D3')}`));
    await page.waitForFunction(() => window.gloobix.virtualMs() > 3000, { timeout: 20000 });
    const procs = chromiumPids(b.browser.process().pid);
    const renderers = procs.filter((p) => /--type=renderer/.test(p.args));
    const ticks = () => procs.map((p) => { try { return cpuTicks(p.pid); } catch { return 0; } });
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const v0 = await page.evaluate(() => window.gloobix.virtualMs());
    const task0 = await metric('TaskDuration');
    const before = ticks();
    const t0 = process.hrtime.bigint();
    const seconds = 10;
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = ticks();
    const task1 = await metric('TaskDuration');
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    console.log(`idle aiming screen: the tab's main thread busy ${(((task1 - task0) / wall) * 100).toFixed(1)} % of the time (DevTools TaskDuration)`);
    const v1 = await page.evaluate(() => window.gloobix.virtualMs());
    const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());
    const share = (sel) => procs.reduce((s, p, i) => s + (sel(p) ? after[i] - before[i] : 0), 0) / hz / seconds;
    const busiest = Math.max(...renderers.map((p) => (after[procs.indexOf(p)] - before[procs.indexOf(p)]) / hz / seconds));
    for (const p of procs) {
        const i = procs.indexOf(p);
        console.log(`  ${(p.args.match(/--type=([a-z-]+)/) || [, 'browser'])[1]}: ${(((after[i] - before[i]) / hz / seconds) * 100).toFixed(1)} %`);
    }
    console.log(`idle aiming screen: renderer ${(busiest * 100).toFixed(1)} % of a core, ` +
        `all of Chromium ${(share(() => true) * 100).toFixed(1)} %; the machine ran ${((v1 - v0) / 1000).toFixed(1)} s in ${seconds} s`);
    await page.close();
}

// ---- headless speed, page against native
// Named alone (`speed` or `return`), it is run RUNS times, each page run
// beside a native one, with the ratios' min / median / max.
const speedArgs = '--headless --seed=7 /P4 /D8 --cpu=all:full';
const repeats = sections.length === 1 ? runs : 1;

function nativeRun() {
    const t0 = process.hrtime.bigint();
    execFileSync(path.join(root, 'build/gloobix'), speedArgs.split(' '), { cwd: path.join(root, 'build'), stdio: 'ignore' });
    return Number(process.hrtime.bigint() - t0) / 1e6;
}

// The run's start and end as the page sets `running`, seen by a setter put
// on its api before the page's own code runs: polling for them from here
// would be late by up to a slice at both ends.
async function timedRun(page, on = b) {
    await page.evaluateOnNewDocument(() => {
        const marks = [];
        let api;
        Object.defineProperty(window, 'benchMarks', { value: marks });
        Object.defineProperty(window, 'gloobix', {
            configurable: true,
            get: () => api,
            set: (v) => {
                api = v;
                let running = v.running;
                Object.defineProperty(v, 'running', {
                    get: () => running,
                    set: (x) => {
                        running = x;
                        marks.push(performance.now());
                    },
                });
            },
        });
    });
    await page.goto(on.url(`?args=${encodeURIComponent(speedArgs)}`));
    const run = await waitForRun(page, 1, 600000);
    const [start, end] = await page.evaluate(() => window.benchMarks.slice(-2));
    return { run, pageMs: end - start };
}

function sayRatios(what, ratios) {
    if (ratios.length > 1) {
        console.log(`${what}page / native over ${ratios.length} runs: ${Math.min(...ratios).toFixed(2)} / ` +
            `${median(ratios).toFixed(2)} / ${Math.max(...ratios).toFixed(2)} (min / median / max)`);
    }
}

if (wanted('speed')) {
    const ratios = [];
    for (let i = 0; i < repeats; ++i) {
        const nativeMs = nativeRun();
        const page = await newPage(b);
        const { run, pageMs } = await timedRun(page);
        ratios.push(pageMs / nativeMs);
        console.log(`headless match of ${(run.virtualMs / 1000).toFixed(1)} s of machine time: native ${nativeMs.toFixed(0)} ms, ` +
            `page ${pageMs.toFixed(0)} ms (${(run.virtualMs / nativeMs).toFixed(0)}x and ${(run.virtualMs / pageMs).toFixed(0)}x real time; ` +
            `the page takes ${(pageMs / nativeMs).toFixed(2)} times as long)`);
        await page.close();
    }
    sayRatios('', ratios);
}

// Each pair in a browser of its own, so that each first visit finds nothing
// kept; the first visit stays on its page a while after its match, as a
// person would, for the browser to keep what it keeps of a visit.
if (wanted('return')) {
    const ratios = [];
    for (let i = 0; i < repeats; ++i) {
        const own = await openBrowser();
        const context = own.browser.defaultBrowserContext();
        const first = await context.newPage();
        await first.goto(own.url(`?args=${encodeURIComponent(speedArgs)}`));
        await waitForRun(first, 1, 600000);
        await first.evaluate(() => navigator.serviceWorker.ready);
        await new Promise((r) => setTimeout(r, 3000));
        await first.close();
        const nativeMs = nativeRun();
        const page = await context.newPage();
        const { run, pageMs } = await timedRun(page, own);
        const kept = await page.evaluate(() => navigator.serviceWorker.controller !== null);
        ratios.push(pageMs / nativeMs);
        console.log(`returning visit (${kept ? 'from the offline copy' : 'no offline copy'}), headless match of ` +
            `${(run.virtualMs / 1000).toFixed(1)} s: native ${nativeMs.toFixed(0)} ms, page ${pageMs.toFixed(0)} ms ` +
            `(the page takes ${(pageMs / nativeMs).toFixed(2)} times as long)`);
        await own.close();
    }
    sayRatios('returning visits: ', ratios);
}

// ---- catch-up: a page joins a long match
// The match (a recording of a 4-player computer match) is played by a native
// host and a native peer, unpaced; a native watcher, stopped as soon as it
// has joined, keeps the host's relay and its room's log after the match. The
// page then watches: it replays the log to the match's end.
if (wanted('catch-up')) {
    const dir = tempDir();
    const ref = path.join(dir, 'ref.rec');
    const switches = ['/P4', '/D16', '--seed=7'];
    const game = path.join(root, 'build/gloobix');
    const cwd = path.join(root, 'build');
    execFileSync(game, ['--headless', '--cpu=all', ...switches, `--record=${ref}`], { cwd, stdio: 'ignore' });
    const host = await startNativeHost([...switches, `--input=${ref}`, '--seats=1,2,3']);
    const join = `--join=${host.join}`;
    const watcher = spawn(game, ['--headless', join, '--seats=watch'], { cwd, stdio: 'ignore' });
    await new Promise((r) => setTimeout(r, 1000));
    watcher.kill('SIGSTOP');
    const t0 = process.hrtime.bigint();
    execFileSync(game, ['--headless', join, '--seats=4', `--input=${ref}`], { cwd, stdio: 'ignore', timeout: 60000 });
    const nativeMs = Number(process.hrtime.bigint() - t0) / 1e6;
    const page = await newPage(b);
    await page.goto(b.url(`?join=${host.join}&args=--seats=watch`));
    await page.waitForFunction(() => window.gloobix.running);
    const start = await page.evaluate(() => performance.now());
    const run = await waitForRun(page, 1, 600000);
    const end = await page.evaluate(() => performance.now());
    const pageMs = end - start;
    console.log(`catch-up, joining a ${(run.virtualMs / 1000).toFixed(0)} s match as it ended (status ${run.status}): ` +
        `the page (paced, watching) replayed it in ${pageMs.toFixed(0)} ms, ${(run.virtualMs / pageMs).toFixed(0)}x real time; ` +
        `the native host and peer played it in ${nativeMs.toFixed(0)} ms`);
    await page.close();
    watcher.kill('SIGKILL');
    await host.ended;
}

await b.close();
