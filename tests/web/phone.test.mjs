// The page on a phone and beside the desktop's keyboard: turns played with
// the touch buttons against the native program, the picture and its panel
// in view standing and lying, what the page remembers, its offline copy, a
// game pad, the pause.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { writeServiceWorker } from '../../scripts/web_offline.mjs';
import { assertSamePicture, newPage, openBrowser, root, runNative, tempDir, waitForRun } from './support.mjs';

let b;
before(async () => {
    b = await openBrowser();
});
after(async () => {
    await b?.close();
});

const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const DESKTOP = { width: 1366, height: 768, deviceScaleFactor: 1 };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const plain = (s) => s.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\x1b./g, '');

async function phonePage(viewport, query) {
    const page = await newPage(b);
    await page.setViewport(viewport);
    await page.goto(b.url(query));
    await page.bringToFront(); // a tab behind others gets no slices
    return page;
}

// Fingers on the touch screen, each down, moved and lifted by itself.
async function finger(page, [x, y]) {
    return page.touchscreen.touchStart(x, y);
}

async function tap(page, point, ms = 60) {
    const f = await finger(page, point);
    await sleep(ms);
    await f.end();
    await sleep(60);
}

// The middle of an element on the page.
async function spot(page, selector) {
    const r = await page.$eval(selector, (e) => {
        const b = e.getBoundingClientRect();
        return [b.left + b.width / 2, b.top + b.height / 2];
    });
    return r;
}

const pressed = (page, selector) => page.$eval(selector, (e) => e.classList.contains('down'));

async function recordedKeys(page, dir) {
    const keys = path.join(dir, 'keys.txt');
    fs.writeFileSync(keys, Buffer.from(await page.evaluate(() => window.gloobix.file('keys.txt'))));
    const lines = fs.readFileSync(keys, 'utf8').split('\n').filter((l) => /^\d/.test(l));
    return { file: keys, events: lines.map((l) => l.split(' ').slice(1).join(' ')) };
}

describe('a turn played with the touch buttons alone', () => {
    const until = 9000;
    let page;
    let run;
    let dir;
    let held;
    before(async () => {
        dir = tempDir();
        page = await phonePage(PORTRAIT, `?args=${encodeURIComponent(`--seed=5 --until=${until} --record=keys.txt`)}`);
        await page.waitForFunction(() => window.gloobix.virtualMs() > 2500, { timeout: 20000 });
        const pad = await page.$eval('#pad .ring', (e) => {
            const r = e.getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.top + r.height / 2, half: r.width / 2 };
        });
        const onPad = (dx, dy) => [pad.x + dx * pad.half * 0.7, pad.y + dy * pad.half * 0.7];
        await tap(page, onPad(0, 1)); // the next drop
        // Down on the pad's right, slid to its left and back: the aim turns.
        const thumb = await finger(page, onPad(1, 0));
        await sleep(150);
        await thumb.move(...onPad(-1, 0.1));
        await sleep(150);
        await thumb.move(...onPad(1, -0.1));
        await sleep(250);
        // A second finger fires while the first still holds keypad 6.
        const other = await finger(page, await spot(page, '#fire'));
        await sleep(60);
        held = { right: await pressed(page, '[data-code=TouchRight]'), fire: await pressed(page, '#fire') };
        await other.end();
        await sleep(60);
        await thumb.end();
        await sleep(700);
        await tap(page, await spot(page, '#fire')); // stop the gauge: the drop flies
        run = await waitForRun(page, 1, 30000);
    });
    after(async () => page?.close());

    test('each button held a key as long as a finger was on it, several at once', async () => {
        assert.equal(run.status, 0);
        assert.deepEqual(held, { right: true, fire: true }, 'pressed states while held');
        assert.equal(await pressed(page, '#fire'), false, 'let go');
        const { events } = await recordedKeys(page, dir);
        assert.deepEqual(events, [
            'down kp2', 'up kp2',
            'down kp6', 'up kp6', 'down kp4', 'up kp4', 'down kp6',
            'down kp5', 'up kp5', 'up kp6',
            'down kp5', 'up kp5',
        ]);
    });

    test('the picture after the turn equals the native run of the same keys', async () => {
        const { file } = await recordedKeys(page, dir);
        const shot = path.join(dir, 'native.png');
        const n = runNative(['--headless', `--input=${file}`, `--until=${until}`, `--shot=${until}:${shot}`]);
        assert.equal(n.status, 0, n.stderr);
        await assertSamePicture(page, shot);
        assert.deepEqual(page.problems, []);
    });
});

test('the quit prompt opened, refused and confirmed with the touch buttons, lying down', async () => {
    const dir = tempDir();
    const page = await phonePage(LANDSCAPE, `?args=${encodeURIComponent('--seed=5 --record=keys.txt')}`);
    await page.waitForFunction(() => window.gloobix.virtualMs() > 2500, { timeout: 20000 });
    const yesShown = () => page.$eval('#yes', (e) => getComputedStyle(e).visibility === 'visible');
    const quit = await spot(page, '#quit');
    assert.equal(await yesShown(), false, 'no Yes without the prompt');
    await tap(page, quit, 250); // held long: still one tap
    await page.waitForFunction(() => document.querySelector('#yes').classList.contains('shown'), { timeout: 5000 });
    assert.equal(await page.$eval('#quit', (e) => e.textContent), 'No');
    await tap(page, quit); // No: the match goes on
    await page.waitForFunction(() => !document.querySelector('#yes').classList.contains('shown'), { timeout: 5000 });
    assert.equal(await page.$eval('#quit', (e) => e.textContent), 'Quit');
    await tap(page, quit);
    await page.waitForFunction(() => document.querySelector('#yes').classList.contains('shown'), { timeout: 5000 });
    assert.equal(await yesShown(), true);
    await tap(page, await spot(page, '#yes'));
    const run = await waitForRun(page, 1, 20000);
    assert.equal(run.status, 1, 'a confirmed quit');
    const { file, events } = await recordedKeys(page, dir);
    // The match may end before Yes is let go.
    assert.deepEqual(events.slice(0, 7), ['down kp0', 'up kp0', 'down kp0', 'up kp0', 'down kp0', 'up kp0', 'down return']);
    assert.deepEqual(events.slice(7), events.length > 7 ? ['up return'] : []);
    const n = runNative(['--headless', `--input=${file}`]);
    assert.equal(n.status, 1, n.stderr);
    assert.equal(run.console, plain(n.stdout));
    assert.equal(await yesShown(), false, 'Yes goes with the run');
    assert.deepEqual(page.problems, []);
    await page.close();
});

describe('the picture and its panel in view', () => {
    const inside = (r, w, h) => r.left >= 0 && r.top >= 0 && r.right <= w + 0.5 && r.bottom <= h + 0.5 && r.width > 0;
    const apart = (a, c) => a.right <= c.left + 0.5 || c.right <= a.left + 0.5 || a.bottom <= c.top + 0.5 || c.bottom <= a.top + 0.5;
    const boxes = (page) =>
        page.evaluate(() => {
            const box = (sel) => {
                const e = document.querySelector(sel);
                const r = e.getBoundingClientRect();
                return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height, shown: r.width > 0 };
            };
            const c = document.querySelector('#screen');
            return { screen: box('#screen'), pad: box('#pad .ring'), fire: box('#fire'), quit: box('#quit'), keys: box('#keys'),
                backing: c.width, smooth: c.classList.contains('smooth') };
        });

    for (const [name, viewport, touchUi] of [
        ['portrait phone', PORTRAIT, true],
        ['landscape phone', LANDSCAPE, true],
        ['desktop', DESKTOP, false],
    ]) {
        test(`${name}: the whole picture, the buttons or the keys, nothing over another`, async () => {
            const page = await phonePage(viewport, `?args=${encodeURIComponent('--headless --seed=11 /P4 /D3 --until=3000')}`);
            await waitForRun(page, 1);
            const { width: w, height: h } = viewport;
            const at = await boxes(page);
            assert.ok(inside(at.screen, w, h), `picture ${JSON.stringify(at.screen)} inside ${w} x ${h}`);
            // The picture is 640 x 400 pixels: its panel is its right side, in view with it.
            assert.ok(Math.abs(at.screen.width / at.screen.height - 1.6) < 0.01, 'the whole picture, not a crop');
            // Crisp: a whole factor of device pixels, or blocks of whole pixels smoothed down.
            const devicePixels = (at.screen.width * (viewport.deviceScaleFactor || 1)) / 640;
            if (at.smooth) assert.equal(at.backing, 640 * Math.ceil(devicePixels - 1e-9));
            else assert.ok(Math.abs(devicePixels - Math.round(devicePixels)) < 1e-6, `${devicePixels} device pixels a pixel`);
            if (touchUi) {
                for (const k of ['pad', 'fire', 'quit']) {
                    assert.ok(inside(at[k], w, h), `${k} in view`);
                    assert.ok(apart(at[k], at.screen), `${k} beside the picture`);
                }
                assert.ok(at.screen.width >= w * 0.6 || at.screen.height >= (h - 60) * 0.8, 'the picture uses its room');
            } else {
                assert.equal(at.pad.shown, false, 'no touch buttons on a desktop');
                assert.ok(inside(at.keys, w, h) && apart(at.keys, at.screen), 'the keys beside the game');
            }
            assert.equal(await page.$eval('header', (e) => e.scrollWidth <= e.clientWidth), true, 'every menu in view');
            // What is shown is the machine's picture, pixel for pixel.
            const shown = await page.evaluate(() => window.gloobix.shownPage());
            const canvas = await page.evaluate(() => window.gloobix.canvasPixels());
            let wrong = 0;
            for (let i = 0; i < shown.pixels.length; ++i) {
                for (let k = 0; k < 3; ++k) wrong += canvas[4 * i + k] !== shown.palette[shown.pixels[i] * 3 + k];
            }
            assert.equal(wrong, 0);
            assert.deepEqual(page.problems, []);
            await page.close();
        });
    }

    test('full screen keeps the touch buttons and the menus', async () => {
        const page = await phonePage(PORTRAIT, `?args=${encodeURIComponent('--seed=5')}`);
        await page.waitForFunction(() => window.gloobix.running);
        await page.click('#fullscreen');
        await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
        const at = await boxes(page);
        for (const k of ['screen', 'pad', 'fire', 'quit']) assert.ok(inside(at[k], PORTRAIT.width, PORTRAIT.height), k);
        assert.ok(await page.$eval('#size', (e) => e.getBoundingClientRect().height > 0), 'the size menu');
        await page.close();
    });

    test('the form is usable 390 pixels wide', async () => {
        const page = await phonePage(PORTRAIT, '');
        await page.waitForSelector('#setup:not([hidden])');
        const over = await page.$eval('#setup', (form) => {
            const limit = form.getBoundingClientRect();
            return [...form.querySelectorAll('input, select, button')]
                .filter((e) => {
                    const r = e.getBoundingClientRect();
                    return r.left < limit.left || r.right > limit.right;
                })
                .map((e) => e.name || e.textContent);
        });
        assert.deepEqual(over, [], 'fields cut off by the form');
        assert.equal(await page.$eval('#setup', (f) => f.scrollWidth <= f.clientWidth), true);
        // A match started from it by touch.
        await page.tap('input[name=seed]');
        await page.type('input[name=seed]', '9');
        await page.type('input[name=more]', '--headless --until=1000');
        await page.tap('#setup button[type=submit]');
        const run = await waitForRun(page, 1);
        assert.equal(run.status, 0);
        assert.ok(run.args.includes('--seed=9'));
        await page.close();
    });
});

test('a reload keeps the size, pixels, sound, touch buttons and the last form; reset forgets them', async () => {
    const page = await newPage(b);
    await page.setViewport(DESKTOP);
    await page.goto(b.url());
    await page.waitForSelector('#setup:not([hidden])');
    await page.select('#size', 'whole');
    await page.select('#aspect', '4:3');
    await page.$eval('#volume', (e) => {
        e.value = '60';
        e.dispatchEvent(new Event('input'));
    });
    await page.click('#mute');
    await page.click('#touch-shown');
    await page.select('select[name=players]', '3');
    await page.$eval('input[name=drops]', (e) => (e.value = '5'));
    await page.select('select[name=round]', 'rounds/maze.dat');
    await page.click('input[name=cpu3]');
    await page.select('select[name=level3]', 'easy');
    await page.type('input[name=seed]', '42');
    await page.type('input[name=more]', '--headless --until=500');
    await page.click('#setup button[type=submit]');
    await waitForRun(page, 1);

    const settings = () =>
        page.evaluate(() => {
            const f = document.querySelector('#setup').elements;
            return {
                size: document.querySelector('#size').value,
                aspect: document.querySelector('#aspect').value,
                muted: document.querySelector('#mute').checked,
                volume: document.querySelector('#volume').value,
                touch: document.body.classList.contains('touch-ui'),
                form: [f.players.value, f.drops.value, f.round.value, f.cpu3.checked, f.cpu3.disabled, f.level3.value, f.seed.value, f.more.value],
            };
        });
    const kept = {
        size: 'whole',
        aspect: '4:3',
        muted: true,
        volume: '60',
        touch: true,
        form: ['3', '5', 'rounds/maze.dat', true, false, 'easy', '42', '--headless --until=500'],
    };
    await page.reload();
    await page.waitForSelector('#setup:not([hidden])');
    assert.deepEqual(await settings(), kept);
    // Kept things the page no longer offers, or that were never its own, are passed over.
    await page.evaluate(() => {
        const s = JSON.parse(localStorage.getItem('gloobix.settings'));
        localStorage.setItem('gloobix.settings', JSON.stringify({ ...s, size: 'huge', form: { ...s.form, players: '9', drops: 'lots' } }));
    });
    await page.reload();
    await page.waitForSelector('#setup:not([hidden])');
    const odd = await settings();
    assert.equal(odd.size, 'auto');
    assert.deepEqual(odd.form.slice(0, 3), ['2', '3', 'rounds/maze.dat']);

    await page.click('#reset');
    const defaults = { size: 'auto', aspect: 'square', muted: false, volume: '100', touch: false, form: ['2', '3', '', false, true, 'normal', '', ''] };
    assert.deepEqual(await settings(), defaults);
    await page.reload();
    await page.waitForSelector('#setup:not([hidden])');
    assert.deepEqual(await settings(), defaults);
    assert.deepEqual(page.problems, []);
    await page.close();
});

describe('offline', () => {
    // A copy of the built page of its own, to build anew.
    let dir;
    let ob;
    before(async () => {
        dir = tempDir();
        const built = path.join(root, 'build-web');
        for (const f of fs.readdirSync(built)) {
            if (f !== 'cmake') fs.cpSync(path.join(built, f), path.join(dir, f), { recursive: true });
        }
        ob = await openBrowser({ dir });
    });
    after(async () => {
        await ob?.close();
        fs.rmSync(dir, { recursive: true, force: true });
    });

    const cacheNames = (page) => page.evaluate(() => caches.keys());
    const kept = (page) =>
        page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });

    test('after a first visit the page loads and plays from its copy, the server gone', async () => {
        // One context for both visits: the second finds what the first kept.
        const context = ob.browser.defaultBrowserContext();
        const first = await newPage(ob, { context });
        await first.goto(ob.url());
        await first.waitForSelector('#setup:not([hidden])');
        await first.evaluate(() => navigator.serviceWorker.ready);
        const version = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]+)'/)[1];
        assert.deepEqual(await cacheNames(first), [`gloobix-${version}`]);
        await first.close();

        // A new build: a new copy replaces the old one.
        fs.appendFileSync(path.join(dir, 'index.html'), '<!-- the next build -->\n');
        const next = writeServiceWorker(dir);
        assert.notEqual(next, version);
        const page = await newPage(ob, { context });
        await page.goto(ob.url());
        await kept(page);
        await page.waitForFunction((v) => caches.keys().then((k) => k.length === 1 && k[0] === `gloobix-${v}`), { timeout: 20000 }, next);

        ob.stopServer();
        await page.goto(ob.url(`?args=${encodeURIComponent('--headless --seed=3 /P2 /D2 --cpu=all /Rmaze')}`));
        assert.match(await page.content(), /the next build/);
        const run = await waitForRun(page, 1);
        const n = runNative(['--headless', '--seed=3', '/P2', '/D2', '--cpu=all', '/Rmaze']);
        assert.equal(run.status, 0);
        assert.equal(n.status, 0, n.stderr);
        assert.equal(run.console, plain(n.stdout), 'the match on a kept round, as natively');
        assert.deepEqual(page.problems, []);
        await page.close();
    });
});

test('a game pad plays through the window\'s buttons and stick', async () => {
    const dir = tempDir();
    const page = await newPage(b);
    // A pad of the browser's standard layout, moved by the test.
    await page.evaluateOnNewDocument(() => {
        const pad = {
            index: 0, connected: true, mapping: 'standard', id: 'test pad',
            buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
            axes: [0, 0, 0, 0],
        };
        window.testPad = pad;
        navigator.getGamepads = () => [pad, null, null, null];
    });
    await page.goto(b.url(`?args=${encodeURIComponent('--seed=5 --until=6000 --record=keys.txt')}`));
    await page.bringToFront();
    await page.waitForFunction(() => window.gloobix.virtualMs() > 2500, { timeout: 20000 });
    // As a browser tells of a pad once a button is pressed on it.
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const set = (fn) => page.evaluate(fn);
    const keysNow = async () => (await recordedKeys(page, dir)).events;
    await set(() => (window.testPad.buttons[15].pressed = true)); // d-pad right
    await sleep(120);
    await set(() => (window.testPad.buttons[15].pressed = false));
    await sleep(120);
    await set(() => (window.testPad.axes[0] = -0.9)); // the stick left, past the press point
    await sleep(120);
    await set(() => (window.testPad.axes[0] = -0.3)); // back, not yet inside the release point
    await sleep(200);
    assert.deepEqual((await keysNow()).slice(-1), ['down kp4'], 'still held');
    await set(() => (window.testPad.axes[0] = -0.1));
    await sleep(120);
    await set(() => (window.testPad.buttons[0].pressed = true)); // A fires
    await sleep(120);
    await set(() => (window.testPad.buttons[0].pressed = false));
    await set(() => (window.testPad.buttons[3].pressed = true)); // Y does nothing
    await sleep(120);
    const run = await waitForRun(page, 1, 20000);
    assert.equal(run.status, 0);
    assert.deepEqual(await keysNow(), ['down kp6', 'up kp6', 'down kp4', 'up kp4', 'down kp5', 'up kp5']);
    await page.close();
});

test('the pause button holds the machine until it is let go', async () => {
    const page = await newPage(b);
    await page.goto(b.url(`?args=${encodeURIComponent('--seed=5')}`));
    await page.bringToFront();
    await page.waitForFunction(() => window.gloobix.virtualMs() > 500);
    const ms = () => page.evaluate(() => window.gloobix.virtualMs());
    await page.click('#pause');
    assert.equal(await page.$eval('#paused', (e) => e.hidden), false);
    const held = await ms();
    await sleep(1000);
    assert.ok((await ms()) - held < 20, 'the machine waits while paused');
    await page.keyboard.press('Numpad6'); // goes on; the key is not the game's
    await sleep(500);
    const ran = (await ms()) - held;
    assert.ok(ran > 200 && ran < 900, `ran ${ran} ms after going on: its own pace, no rush`);
    assert.equal(await page.$eval('#paused', (e) => e.hidden), true);
    await page.close();
});

test('the page\'s volume, kept, is the sound card\'s: the machine\'s sound stays whole', async () => {
    const loudest = (xs) => xs.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    const heard = [];
    for (const sound of [{ volume: 100, muted: false }, { volume: 50, muted: false }, { volume: 100, muted: true }]) {
        const page = await newPage(b);
        await page.goto(b.url());
        await page.evaluate((s) => localStorage.setItem('gloobix.settings', JSON.stringify({ sound: s })), sound);
        await page.goto(b.url(`?args=${encodeURIComponent('--seed=5 --until=2500')}&capture=1`));
        await page.bringToFront();
        await page.waitForFunction(() => window.gloobix.running);
        await page.mouse.click(5, 5); // lets the page make sound
        await waitForRun(page, 1, 20000);
        const pulled = await page.evaluate(() => window.gloobix.pulled());
        const played = (await page.evaluate(() => window.gloobix.playedSamples())).samples;
        assert.ok(loudest(pulled) > 1000, 'the machine made its sounds');
        heard.push(loudest(played) / loudest(pulled));
        await page.close();
    }
    assert.ok(Math.abs(heard[0] - 1) < 0.01 && Math.abs(heard[1] - 0.5) < 0.01 && heard[2] === 0, `heard ${heard}`);

    // The window's keys for it: F8 off or on, F9 quieter, F10 louder (and on again).
    const page = await newPage(b);
    await page.goto(b.url());
    await page.waitForSelector('#setup:not([hidden])');
    const state = () => page.evaluate(() => JSON.parse(localStorage.getItem('gloobix.settings')).sound);
    await page.keyboard.press('F8');
    assert.deepEqual(await state(), { volume: 100, muted: true });
    await page.keyboard.press('F9');
    await page.keyboard.press('F9');
    assert.deepEqual(await state(), { volume: 80, muted: false });
    await page.keyboard.press('F8');
    await page.keyboard.press('F10');
    assert.deepEqual(await state(), { volume: 90, muted: false });
    await page.close();
});
