// Shared helpers of the page's tests: the served page in the system's
// Chromium, the native program run headless beside it, and readers for the
// PNG and WAV files both write.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { LOOPBACK, serve, startRelay } from '../../scripts/web_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
const pageDir = process.env.GLOOBIX_WEB_DIR || path.join(root, 'build-web');
export const nativeDir = process.env.GLOOBIX_BUILD_DIR || path.join(root, 'build');

export function tempDir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'gloobix-web-'));
}

// One browser and one server for a test file; `dir` serves another copy of
// the page; `relay` starts the native relay beside the server, as
// scripts/web.sh does, for the page's shared matches.
export async function openBrowser({ dir = pageDir, relay = false } = {}) {
    const profile = tempDir();
    const args = [
        '--headless',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
        '--disable-sync',
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to run as root; nowhere else is it left out.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args,
    });
    const relayServer = relay ? await startRelay(path.join(nativeDir, 'gloobix-relay')) : null;
    const server = await serve(dir, 0, LOOPBACK, { relayPort: relayServer?.port ?? 0 });
    return {
        browser,
        relayPort: relayServer?.port,
        stopRelay: () => relayServer?.close(),
        url: (query = '') => `http://localhost:${server.port}/index.html${query}`,
        // The server goes away; the browser stays, with what it kept.
        stopServer: () => server.close(),
        async close() {
            await browser.close();
            server.close();
            relayServer?.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

// A page whose errors fail the test that reads them. Each has a browser
// context of its own unless given one, so that what a page keeps (its
// settings, its offline copy) is not the next test's.
export async function newPage(b, { context = null } = {}) {
    const own = context ? null : await b.browser.createBrowserContext();
    const page = await (context ?? own).newPage();
    if (own) page.once('close', () => own.close().catch(() => {}));
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(e.message));
    return page;
}

export const argsQuery = (args, extra = '') => `?args=${encodeURIComponent(args)}${extra}`;

// Loads the page with a command line and waits for the run's end.
export async function runPage(b, args, { extra = '', timeout = 60000 } = {}) {
    const page = await newPage(b);
    await page.goto(b.url(argsQuery(args, extra)));
    const run = await waitForRun(page, 1, timeout);
    return { page, run };
}

export async function waitForRun(page, n, timeout = 60000) {
    await page.waitForFunction((k) => window.gloobix && window.gloobix.runs.length >= k, { timeout }, n);
    return page.evaluate((k) => window.gloobix.runs[k - 1], n);
}

// The native program, headless, from its build folder (where gloob.fnt and
// rounds/ are); files named in `args` should be absolute.
export function runNative(args) {
    try {
        const stdout = execFileSync(path.join(nativeDir, 'gloobix'), args, { cwd: nativeDir, stdio: 'pipe' });
        return { status: 0, stdout: stdout.toString('utf8'), stderr: '' };
    } catch (e) {
        if (typeof e.status !== 'number') throw e;
        return { status: e.status, stdout: e.stdout.toString('utf8'), stderr: e.stderr.toString('utf8') };
    }
}

// The native program opening a shared match (--host): resolves once it has
// said its room, to { join, child, ended }, `ended` its exit status and
// what it said; a host that says no room within the bound fails.
export function startNativeHost(args, timeoutMs = 20000) {
    const child = spawn(path.join(nativeDir, 'gloobix'), ['--headless', '--host=127.0.0.1:0', ...args], {
        cwd: nativeDir,
        stdio: ['ignore', 'ignore', 'pipe'],
    });
    let said = '';
    const ended = new Promise((resolve) => child.on('exit', (status) => resolve({ status, said })));
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
            child.kill();
            reject(new Error(`the native host said no room: ${said}`));
        }, timeoutMs);
        child.stderr.on('data', (d) => {
            said += d;
            const m = /index\.html\?join=(\S+)/.exec(said);
            if (m) {
                clearTimeout(timer);
                resolve({ join: m[1], child, ended });
            }
        });
        child.on('exit', () => {
            clearTimeout(timer);
            reject(new Error(`the native host ended: ${said}`));
        });
    });
}

// The page's picture against a native screenshot: the colour numbers and the
// palette the page holds, and the canvas, each pixel lit through that palette.
export async function assertSamePicture(page, nativePng) {
    const native = readIndexedPng(fs.readFileSync(nativePng));
    const shown = await page.evaluate(() => window.gloobix.shownPage());
    assert.deepEqual(shown.palette, native.palette, 'palette');
    let differ = 0;
    for (let i = 0; i < native.pixels.length; ++i) differ += shown.pixels[i] !== native.pixels[i];
    assert.equal(differ, 0, 'pixels of the shown page that differ from the native screenshot');
    const canvas = await page.evaluate(() => window.gloobix.canvasPixels());
    let wrong = 0;
    for (let i = 0; i < native.pixels.length; ++i) {
        const c = native.pixels[i] * 3;
        for (let k = 0; k < 3; ++k) wrong += canvas[4 * i + k] !== native.palette[c + k];
    }
    assert.equal(wrong, 0, 'canvas colour values that differ from the native screenshot');
}

// An 8-bit indexed PNG: its colour numbers and its palette.
export function readIndexedPng(bytes) {
    const buf = Buffer.from(bytes);
    if (buf.subarray(0, 8).toString('binary') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
    let pos = 8;
    let width = 0;
    let height = 0;
    let palette = [];
    const idat = [];
    while (pos < buf.length) {
        const n = buf.readUInt32BE(pos);
        const type = buf.subarray(pos + 4, pos + 8).toString('binary');
        const body = buf.subarray(pos + 8, pos + 8 + n);
        if (zlib.crc32 && zlib.crc32(buf.subarray(pos + 4, pos + 8 + n)) !== buf.readUInt32BE(pos + 8 + n)) {
            throw new Error(`bad CRC in ${type}`);
        }
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 3) throw new Error('not an 8-bit indexed PNG');
        } else if (type === 'PLTE') {
            palette = Array.from(body);
        } else if (type === 'IDAT') {
            idat.push(body);
        }
        pos += 12 + n;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const pixels = new Uint8Array(width * height);
    const stride = width + 1;
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * stride];
        for (let x = 0; x < width; ++x) {
            const a = x > 0 ? pixels[y * width + x - 1] : 0;
            const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
            const c = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
            let v = raw[y * stride + 1 + x];
            if (filter === 1) v += a;
            else if (filter === 2) v += up;
            else if (filter === 3) v += (a + up) >> 1;
            else if (filter === 4) {
                const p = a + up - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - up);
                const pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
            }
            pixels[y * width + x] = v & 0xff;
        }
    }
    return { width, height, pixels, palette };
}

// A 16-bit mono WAV file's samples.
export function readWav(file) {
    const b = fs.readFileSync(file);
    let pos = 12;
    while (pos < b.length) {
        const id = b.subarray(pos, pos + 4).toString('binary');
        const n = b.readUInt32LE(pos + 4);
        if (id === 'data') {
            const s = new Int16Array(n / 2);
            for (let i = 0; i < s.length; ++i) s[i] = b.readInt16LE(pos + 8 + 2 * i);
            return s;
        }
        pos += 8 + n + (n & 1);
    }
    throw new Error(`${file}: no data chunk`);
}

// The sounds in a stream of samples at 48 kHz: where each begins and how
// long it lasts (ms), and its pitch from the rising zero crossings (Hz).
export function tones(samples, rate = 48000) {
    const loud = (v) => Math.abs(v) > 1000;
    const gap = Math.round(rate / 500); // 2 ms of quiet ends a sound
    const out = [];
    let i = 0;
    while (i < samples.length) {
        if (!loud(samples[i])) {
            ++i;
            continue;
        }
        const start = i;
        let last = i;
        while (i < samples.length && i - last <= gap) {
            if (loud(samples[i])) last = i;
            ++i;
        }
        let crossings = 0;
        let first = -1;
        let lastCrossing = -1;
        for (let k = start + 1; k <= last; ++k) {
            if (samples[k - 1] < 0 && samples[k] >= 0) {
                if (first < 0) first = k;
                lastCrossing = k;
                ++crossings;
            }
        }
        const hz = crossings > 1 ? ((crossings - 1) * rate) / (lastCrossing - first) : 0;
        out.push({ at: (start * 1000) / rate, ms: ((last - start) * 1000) / rate, hz });
    }
    return out;
}
