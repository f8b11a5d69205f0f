// The web page in a real browser against the native program: the same
// pictures, the same sound, the same turn from the same keys, and the page's
// own answers to a bad command line and a bad round file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
    argsQuery,
    assertSamePicture,
    nativeDir,
    newPage,
    openBrowser,
    readIndexedPng,
    readWav,
    runNative,
    runPage,
    tempDir,
    tones,
    waitForRun,
} from './support.mjs';

const plain = (s) => s.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\x1b./g, '');

let b;
before(async () => {
    b = await openBrowser();
});
after(async () => {
    await b?.close();
});

describe('pictures', () => {
    // A computer match at moments of its opening, its first flights and later turns.
    const match = '--headless --seed=11 /P3 /D4 --cpu=all';
    for (const ms of [1200, 5000, 16000]) {
        test(`the canvas at ${ms} ms equals the native screenshot`, async () => {
            const dir = tempDir();
            const shot = path.join(dir, 'native.png');
            const n = runNative([...match.split(' '), `--until=${ms}`, `--shot=${ms}:${shot}`]);
            assert.equal(n.status, 0, n.stderr);
            const { page, run } = await runPage(b, `${match} --until=${ms}`);
            assert.equal(run.status, 0);
            assert.equal(run.virtualMs, ms);
            await assertSamePicture(page, shot);
            assert.deepEqual(page.problems, []);
            await page.close();
        });
    }

    test('a computer match runs to the winner box, as natively, and again the same', async () => {
        const dir = tempDir();
        const args = '--headless --seed=3 /P2 /D2 --cpu=all --shot-at-exit=exit.png';
        const n = runNative([...args.split(' ').slice(0, -1), `--shot-at-exit=${path.join(dir, 'exit.png')}`]);
        assert.equal(n.status, 0, n.stderr);
        const { page, run } = await runPage(b, args);
        assert.equal(run.status, 0);
        const farewell = n.stdout.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\x1b./g, '');
        assert.equal(run.console, farewell);
        assert.match(run.console, /Gloobix/);
        const exitShot = async () => readIndexedPng(await page.evaluate(() => window.gloobix.file('exit.png')));
        const native = readIndexedPng(fs.readFileSync(path.join(dir, 'exit.png')));
        assert.deepEqual((await exitShot()).pixels, native.pixels, 'the winner box as natively');

        await page.click('#again');
        const second = await waitForRun(page, 2);
        assert.equal(second.console, run.console);
        assert.deepEqual((await exitShot()).pixels, native.pixels, 'the same match again');
        assert.deepEqual(page.problems, []);
        await page.close();
    });

    // The module's two builds: the one a browser with WebAssembly's promise
    // integration loads, and the one the rest load (here the same browser
    // with the integration hidden from the page); each plays a headless
    // match to its end and a paced one through its slices, as natively.
    for (const { hidden, module } of [
        { hidden: false, module: 'gloobix-core-jspi.wasm' },
        { hidden: true, module: 'gloobix-core.wasm' },
    ]) {
        test(`with the promise integration ${hidden ? 'hidden' : 'there'}, the page runs ${module}, as natively`, async () => {
            for (const args of ['--headless --seed=3 /P2 /D2 --cpu=all', '--seed=5 /P3 /D2 --cpu=all --until=1500']) {
                const page = await newPage(b);
                if (hidden) await page.evaluateOnNewDocument(() => delete WebAssembly.Suspending);
                const modules = [];
                page.on('request', (r) => /\.wasm$/.test(r.url()) && modules.push(path.basename(r.url())));
                await page.goto(b.url(argsQuery(args)));
                const run = await waitForRun(page, 1);
                const n = runNative(args.includes('--headless') ? args.split(' ') : ['--headless', ...args.split(' ')]);
                assert.equal(n.status, 0, n.stderr);
                assert.equal(run.status, 0);
                assert.equal(run.console, plain(n.stdout), args);
                if (args.includes('--until')) assert.equal(run.virtualMs, 1500);
                assert.deepEqual(modules, [module]);
                assert.deepEqual(page.problems, []);
                await page.close();
            }
        });
    }

    test('the screenshot button saves the shown page as an indexed PNG', async () => {
        const { page } = await runPage(b, '--headless --seed=11 /P4 /D3 --until=3000');
        await page.click('#shot');
        const png = readIndexedPng(await page.evaluate(() => Array.from(window.gloobix.screenshots[0])));
        const shown = await page.evaluate(() => window.gloobix.shownPage());
        assert.equal(png.width, 640);
        assert.equal(png.height, 400);
        assert.deepEqual(Array.from(png.pixels), shown.pixels);
        assert.deepEqual(png.palette, shown.palette);
        await page.close();
    });
});

describe('a turn played from the keyboard, paced', () => {
    // Long enough that the turn's keys and sounds fall well within the run
    // when a loaded machine is slow to press them.
    const until = 12000;
    let page;
    let run;
    let dir;
    before(async () => {
        dir = tempDir();
        page = await newPage(b);
        await page.goto(b.url(`?args=${encodeURIComponent(`--seed=5 --until=${until} --record=keys.txt`)}&capture=1`));
        await page.bringToFront(); // a tab behind others gets no animation frames
        await page.waitForFunction(() => window.gloobix.running);
        await page.mouse.click(5, 5); // lets the page make sound
        // The aiming screen stands from about 1.5 s of machine time.
        await page.waitForFunction(() => window.gloobix.virtualMs() > 2500, { timeout: 20000 });
        for (let i = 0; i < 6; ++i) await page.keyboard.press('ArrowRight', { delay: 40 });
        await page.keyboard.press('Numpad4', { delay: 40 });
        await page.keyboard.press('Space', { delay: 40 }); // fire: the gauge starts
        await new Promise((r) => setTimeout(r, 700));
        await page.keyboard.press('Numpad5', { delay: 40 }); // stop the gauge: the drop flies
        run = await waitForRun(page, 1, 30000);
        fs.writeFileSync(path.join(dir, 'keys.txt'), Buffer.from(await page.evaluate(() => window.gloobix.file('keys.txt'))));
    });
    after(async () => page?.close());

    test('the keys reached the machine as the native window maps them', () => {
        assert.equal(run.status, 0);
        assert.equal(run.virtualMs, until);
        const keys = fs.readFileSync(path.join(dir, 'keys.txt'), 'utf8');
        const downs = keys.split('\n').filter((l) => / down /.test(l)).map((l) => l.split(' ')[2]);
        assert.deepEqual(downs, ['kp6', 'kp6', 'kp6', 'kp6', 'kp6', 'kp6', 'kp4', 'kp5', 'kp5']);
    });

    test('the picture after the turn equals the native run of the recorded keys', async () => {
        const shot = path.join(dir, 'native.png');
        const still = path.join(dir, 'still.png');
        const keys = path.join(dir, 'keys.txt');
        const n = runNative(['--headless', `--input=${keys}`, `--until=${until}`, `--shot=${until}:${shot}`]);
        assert.equal(n.status, 0, n.stderr);
        await assertSamePicture(page, shot);
        // And the turn changed the field: without the keys it stands as it was.
        runNative(['--headless', '--seed=5', `--until=${until}`, `--shot=${until}:${still}`]);
        assert.notDeepEqual(readIndexedPng(fs.readFileSync(still)).pixels, readIndexedPng(fs.readFileSync(shot)).pixels);
        assert.deepEqual(page.problems, []);
    });

    test('the sound played has the tones and lengths of the native --wav', async () => {
        const wav = path.join(dir, 'native.wav');
        const keys = path.join(dir, 'keys.txt');
        assert.equal(runNative(['--headless', `--input=${keys}`, `--until=${until}`, `--wav=${wav}`]).status, 0);
        const native = readWav(wav);
        // The samples taken from the machine are the native ones exactly ...
        const pulled = await page.evaluate(() => window.gloobix.pulled());
        assert.equal(pulled.length, native.length);
        assert.ok(pulled.every((v, i) => v === native[i]), 'pulled samples equal the native WAV');
        // ... and the sound card played them in order, leaving out only silence
        // and adding only silence of its own (a page starved by a busy machine
        // pads the queue: a pause in the sound, never a lost or changed sample).
        const played = await page.evaluate(() => window.gloobix.playedSamples());
        const beeper = [];
        let next = played.sources.find((from) => from >= 0); // the card starts after the click
        for (let i = 0; i < played.sources.length; ++i) {
            const from = played.sources[i];
            if (from < 0) {
                assert.equal(played.samples[i], 0, `the queue's own sample ${i} is silence`);
                continue;
            }
            assert.ok(from >= next, `played sample ${i} comes after the one before it`);
            for (; next < from; ++next) assert.equal(pulled[next], 0, `only silence left out (sample ${next})`);
            assert.equal(played.samples[i], pulled[from], `played sample ${i} is the beeper's ${from}`);
            beeper.push(played.samples[i]);
            next = from + 1;
        }
        // What the card played of the turn's sounds has their tones and lengths.
        const heardTones = tones(beeper);
        const fired = tones(native).filter((t) => t.at > 2500);
        assert.ok(fired.length > 0, 'the turn makes sounds');
        const heard = heardTones.slice(heardTones.length - fired.length);
        assert.equal(heard.length, fired.length);
        for (let i = 0; i < fired.length; ++i) {
            assert.ok(Math.abs(heard[i].ms - fired[i].ms) <= 1, `length of sound ${i}: ${heard[i].ms} vs ${fired[i].ms}`);
            assert.ok(Math.abs(heard[i].hz - fired[i].hz) <= fired[i].hz * 0.01, `pitch of sound ${i}`);
        }
    });
});

test('Esc opens the quit prompt and Y quits, as natively from the recorded keys', async () => {
    const dir = tempDir();
    const page = await newPage(b);
    await page.goto(b.url(`?args=${encodeURIComponent('--seed=5 --record=keys.txt')}`));
    await page.bringToFront();
    await page.waitForFunction(() => window.gloobix.virtualMs() > 2500, { timeout: 20000 });
    await page.keyboard.press('Escape', { delay: 200 }); // held long: still one tap
    await new Promise((r) => setTimeout(r, 400));
    await page.keyboard.press('KeyY', { delay: 40 });
    const run = await waitForRun(page, 1, 20000);
    assert.equal(run.status, 1, 'a confirmed quit');
    const keys = path.join(dir, 'keys.txt');
    fs.writeFileSync(keys, Buffer.from(await page.evaluate(() => window.gloobix.file('keys.txt'))));
    const lines = fs.readFileSync(keys, 'utf8').split('\n').filter((l) => /^\d/.test(l));
    assert.deepEqual(lines.map((l) => l.split(' ').slice(1).join(' ')), ['down kp0', 'up kp0', 'down return', 'up return']);
    const n = runNative(['--headless', `--input=${keys}`]);
    assert.equal(n.status, 1, n.stderr);
    assert.equal(run.console, n.stdout.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\x1b./g, ''));
    assert.equal(await page.$eval('#end', (e) => e.hidden), false);
    assert.deepEqual(page.problems, []);
    await page.close();
});

test('a hidden tab holds the machine, which goes on where it stopped when shown', async () => {
    const page = await newPage(b);
    await page.goto(b.url(`?args=${encodeURIComponent('--seed=5')}`));
    await page.bringToFront();
    await page.waitForFunction(() => window.gloobix.virtualMs() > 500);
    const ms = () => page.evaluate(() => window.gloobix.virtualMs());
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    const hidden = await ms();
    await new Promise((r) => setTimeout(r, 1500));
    assert.ok((await ms()) - hidden < 20, 'the machine waits while the tab is hidden');
    await page.bringToFront();
    const shown = Date.now();
    await page.waitForFunction(() => !document.hidden);
    await new Promise((r) => setTimeout(r, 500));
    const ran = (await ms()) - hidden;
    assert.ok(ran > 200 && ran < Date.now() - shown + 300, `ran ${ran} ms: its own pace again, no rush to catch up`);
    await other.close();
    await page.close();
});

describe('bad input on the page', () => {
    test('a bad switch shows the native one-line message', async () => {
        const n = runNative(['--headless', '--seed=70000']);
        assert.equal(n.status, 2);
        const { page, run } = await runPage(b, '--headless --seed=70000');
        assert.equal(run.status, 2);
        assert.deepEqual(run.errors, [n.stderr.trimEnd()]);
        assert.equal(await page.$eval('#message', (e) => e.textContent), n.stderr.trimEnd());
        assert.equal(await page.$eval('#end', (e) => e.hidden), false);
        await page.close();
    });

    // What a link's command line cannot carry, or names wrong, gets one line
    // and the status the terminal would give.
    const linkCases = [
        { name: 'a NUL byte', query: '--headless%20--until%3D100%00--seed%3D1', status: 2,
          line: 'gloobix: the command line holds a NUL byte (%00), which no command line can' },
        { name: 'a round not there', query: '--headless%20--until%3D100%20%2FRnosuch', status: 0,
          line: 'gloobix: round nosuch.dat not found; the built-in field is played' },
        { name: 'a folder as an output', query: '--headless%20--until%3D100%20--shot%3D1%3A%2Ftmp', status: 2,
          native: ['--headless', '--until=100', '--shot=1:/tmp'] },
        { name: 'help beside a bad option', query: '--help%20--bogus', status: 0, line: null },
    ];
    for (const c of linkCases) {
        test(`a link with ${c.name}`, async () => {
            let line = c.line;
            if (c.native) {
                const n = runNative(c.native);
                assert.equal(n.status, c.status, n.stderr);
                line = n.stderr.trimEnd();
            }
            const page = await newPage(b);
            await page.goto(b.url(`?args=${c.query}`));
            const run = await waitForRun(page, 1);
            assert.equal(run.status, c.status);
            assert.deepEqual(run.errors, line === null ? [] : [line]);
            if (line !== null) assert.equal(await page.$eval('#message', (e) => e.textContent), line);
            assert.deepEqual(page.problems, []);
            await page.close();
        });
    }

    test('a command line too long for any system is refused and the form stays', async () => {
        const page = await newPage(b);
        await page.goto(b.url());
        await page.waitForSelector('#setup:not([hidden])');
        await page.$eval('input[name=more]', (e) => {
            e.value = `--headless ${'x'.repeat(2 * 1024 * 1024)}`;
        });
        await page.click('#setup button[type=submit]');
        const run = await waitForRun(page, 1);
        assert.equal(run.status, 2);
        assert.equal(run.errors.length, 1);
        assert.match(run.errors[0], /^gloobix: the command line is \d+ bytes long; at most 131072 are taken$/);
        assert.equal(await page.$eval('#setup', (e) => e.hidden), false, 'the form stays');
        assert.equal(await page.$eval('#message', (e) => e.textContent), run.errors[0]);
        assert.deepEqual(page.problems, []);
        await page.close();
    });

    // A round picked in the form is the first match's round, and only the
    // round: under the name of the page's font or of a built round it
    // replaces neither, in this run or the next.
    test('a picked round is played at once and never replaces the page\'s own files', async () => {
        const dir = tempDir();
        const maze = fs.readFileSync(path.join(nativeDir, 'rounds', 'maze.dat'));
        const mazeShot = path.join(dir, 'maze.png');
        const builtIn = path.join(dir, 'builtin.png');
        const match = ['--headless', '--seed=9', '/P3', '--until=2500'];
        assert.equal(runNative([...match, '/Rmaze', `--shot=2500:${mazeShot}`]).status, 0);
        assert.equal(runNative([...match, `--shot=2500:${builtIn}`]).status, 0);

        const page = await newPage(b);
        await page.goto(b.url());
        await page.waitForSelector('#setup:not([hidden])');
        await page.select('select[name=players]', '3');
        await page.type('input[name=seed]', '9');
        await page.type('input[name=more]', '--headless --until=2500');
        let runs = 0;
        for (const name of ['mine.dat', 'gloob.fnt', 'maze.dat']) {
            const file = path.join(dir, name);
            fs.writeFileSync(file, maze);
            const input = await page.$('input[name=roundfile]');
            await input.uploadFile(file);
            await page.click('#setup button[type=submit]');
            const run = await waitForRun(page, ++runs);
            assert.equal(run.status, 0, name);
            assert.deepEqual(run.errors, [], `${name}: ${run.errors}`);
            assert.equal(await page.$eval('#message', (e) => e.textContent), '', name);
            await assertSamePicture(page, mazeShot);
            await page.click('#again');
            const again = await waitForRun(page, ++runs);
            assert.deepEqual(again.errors, [], name);
            await assertSamePicture(page, mazeShot);
            await page.click('#change');
            await page.waitForSelector('#setup:not([hidden])');
        }
        // The page's own files as they were: its font and the built maze.
        const fontRun = await page.evaluate((m) => window.gloobix.run(m), match);
        assert.equal(fontRun.status, 0);
        await assertSamePicture(page, builtIn);
        await page.evaluate((m) => window.gloobix.run([...m, '/Rmaze.dat']), match);
        await assertSamePicture(page, mazeShot);
        assert.deepEqual(page.problems, []);
        await page.close();
    });

    test('refusals end with the native status and line, whichever check comes first', async () => {
        for (const args of ['--headless --help --cpu=9', '--headless --shot=500:nodir/a.png --until=1000']) {
            const n = runNative(args.split(' '));
            const { page, run } = await runPage(b, args);
            assert.equal(run.status, n.status, args);
            assert.deepEqual(run.errors, n.stderr ? [n.stderr.trimEnd()] : [], args);
            await page.close();
        }
    });

    test('the form offers the switches the native --help names', async () => {
        const help = runNative(['--help']).stdout;
        const page = await newPage(b);
        await page.goto(b.url());
        await page.waitForSelector('#setup:not([hidden])');
        const offered = await page.$$eval('#switches option', (os) => os.map((o) => o.value.split('=')[0]));
        const named = [...new Set(help.match(/--[a-z][a-z0-9-]*/g))];
        assert.deepEqual([...offered].sort(), [...named].sort());
        await page.close();
    });

    test('a bad round file picked in the form plays the built-in round and says so', async () => {
        const dir = tempDir();
        const bad = path.join(dir, 'broken.dat');
        fs.writeFileSync(bad, 'GLOOBROUNDDATA\x1a but cut short');
        const builtIn = path.join(dir, 'builtin.png');
        assert.equal(runNative(['--headless', '--seed=9', '/P3', '--until=2500', `--shot=2500:${builtIn}`]).status, 0);

        const page = await newPage(b);
        await page.goto(b.url());
        await page.waitForSelector('#setup:not([hidden])');
        // A match on another round first: the next must not keep anything of it.
        await page.evaluate(() => window.gloobix.run(['--headless', '/Rmaze', '/P4', '--until=1000']));
        await page.click('#change');
        await page.waitForSelector('#setup:not([hidden])');
        await page.select('select[name=players]', '3');
        const input = await page.$('input[name=roundfile]');
        await input.uploadFile(bad);
        await page.type('input[name=seed]', '9');
        await page.type('input[name=more]', '--headless --until=2500');
        await page.click('#setup button[type=submit]');
        const run = await waitForRun(page, 2);
        assert.equal(run.status, 0);
        assert.ok(run.args.includes('/Rbroken.dat'));
        const note = await page.$eval('#message', (e) => (e.offsetParent ? e.textContent : ''));
        assert.equal(note, 'gloobix: round broken.dat is shorter than a round file (355 bytes); the built-in field is played');
        await assertSamePicture(page, builtIn);
        assert.deepEqual(page.problems, []);
        await page.close();
    });
});
