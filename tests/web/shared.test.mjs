// The page as a peer of a shared match: it joins a native host's room and
// ends with the native host's picture and recording; two tabs play one
// match through "Play with friends" on the relay the page's server passes
// WebSockets to; a room that cannot be played is said in one line.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { assertSamePicture, newPage, openBrowser, readIndexedPng, runNative, startNativeHost, tempDir, waitForRun } from './support.mjs';

let b;
before(async () => {
    b = await openBrowser({ relay: true });
});
after(async () => {
    await b?.close();
});

const pageFile = async (page, name) => Buffer.from(await page.evaluate((n) => window.gloobix.file(n), name));

// Paced pages, as a person has them: each holds while the other leads.
const match = ['/P2', '/D1'];

test('a page joins a native host and ends with its picture and its recording', { timeout: 120000 }, async () => {
    const dir = tempDir();
    const host = await startNativeHost([
        ...match,
        '--cpu=1',
        '--seed=5',
        `--record=${path.join(dir, 'host.rec')}`,
        `--shot-at-exit=${path.join(dir, 'host.png')}`,
    ]);
    const page = await newPage(b);
    await page.goto(b.url(`?join=${host.join}&args=${encodeURIComponent('--cpu=2 --record=page.rec --shot-at-exit=page.png')}`));
    const run = await waitForRun(page, 1, 100000);
    const { status, said } = await host.ended;
    assert.equal(status, 0, said);
    assert.equal(run.status, 0, run.errors.join('\n'));
    assert.deepEqual(await pageFile(page, 'page.rec'), fs.readFileSync(path.join(dir, 'host.rec')));
    const picture = (png) => {
        const { width, height, pixels, palette } = readIndexedPng(png);
        return { width, height, palette, pixels: Buffer.from(pixels) };
    };
    assert.deepEqual(picture(await pageFile(page, 'page.png')), picture(fs.readFileSync(path.join(dir, 'host.png'))));
    // What stood beside the canvas: the seats as the room has them and a round trip.
    const room = await page.evaluate(() => window.gloobix.room);
    assert.equal(room.you, '2');
    assert.deepEqual(room.seats, [
        { seat: 1, owner: 'computer' },
        { seat: 2, owner: '2' },
    ]);
    assert.match(room.rtt ?? '', /^\d+$/, 'a round trip was measured');
    assert.deepEqual(page.problems, []);
    await page.close();
});

// A tab that opens a room through "Play with friends": /P2 /D1, seat 1 the
// computer's, with `more` switches; resolves once the link to send is shown.
async function openRoom(more) {
    const page = await newPage(b);
    await page.goto(b.url());
    await page.evaluate(() => window.gloobix.ready);
    await page.evaluate((switches) => {
        const f = document.getElementById('setup').elements;
        f.players.value = '2';
        f.players.dispatchEvent(new Event('change'));
        f.drops.value = '1';
        f.cpu1.checked = true;
        f.seed.value = '7';
        f.more.value = switches;
    }, more);
    await page.click('#friends');
    await page.waitForFunction(() => /\?join=/.test(document.getElementById('join-link').href), { timeout: 20000 });
    assert.equal(await page.evaluate(() => document.getElementById('waiting').hidden), false, 'the link is shown');
    return page;
}

test('two tabs play one match through "Play with friends"', { timeout: 120000 }, async () => {
    const dir = tempDir();
    // Paced computer players wait at the winner box for a person's key.
    const first = await openRoom('--record=a.rec --until=12000');
    const link = await first.evaluate(() => document.getElementById('join-link').href);
    const second = await newPage(b);
    await second.goto(`${link}&args=${encodeURIComponent('--cpu=2 --record=b.rec --until=12000')}`);
    // While they play, each names both peers with their round trips, as the
    // window's title does (the peers tell theirs with their second ping).
    const trips = { first: 'connected: you \\d+ ms, peer 2 \\d+ ms', second: 'connected: the host \\d+ ms, you \\d+ ms' };
    const shown = (page, words) =>
        page.waitForFunction((w) => new RegExp(w).test(document.getElementById('room').textContent), { timeout: 20000 }, words);
    await Promise.all([shown(first, trips.first), shown(second, trips.second)]);
    const [one, two] = await Promise.all([waitForRun(first, 1, 100000), waitForRun(second, 1, 100000)]);
    assert.equal(one.status, 0, one.errors.join('\n'));
    assert.equal(two.status, 0, two.errors.join('\n'));
    const rec = await pageFile(first, 'a.rec');
    assert.deepEqual(await pageFile(second, 'b.rec'), rec);
    // The match the two tabs played is the one process's run of its keys.
    fs.writeFileSync(path.join(dir, 'a.rec'), rec);
    const n = runNative(['--headless', ...match, '--until=12000', `--input=${path.join(dir, 'a.rec')}`, `--shot-at-exit=${path.join(dir, 'a.png')}`]);
    assert.equal(n.status, 0, n.stderr);
    await assertSamePicture(first, path.join(dir, 'a.png'));
    await assertSamePicture(second, path.join(dir, 'a.png'));
    assert.deepEqual([...first.problems, ...second.problems], []);
    await first.close();
    await second.close();
});

test('"Start now" begins a host\'s match with the computer in the seat nobody took', { timeout: 60000 }, async () => {
    const page = await openRoom('--until=3000');
    await page.click('#start-now');
    const run = await waitForRun(page, 1, 30000);
    assert.equal(run.status, 0, run.errors.join('\n'));
    assert.equal(run.virtualMs, 3000);
    assert.deepEqual((await page.evaluate(() => window.gloobix.room)).seats, [
        { seat: 1, owner: 'computer' },
        { seat: 2, owner: 'computer' },
    ]);
    assert.deepEqual(page.problems, []);
    await page.close();
});

// Each case: how the page is sent to the room, and the line it ends with.
const failures = [
    { name: 'no relay at the address', query: () => '?join=127.0.0.1:1/ABCD', line: /^gloobix: --join=127\.0\.0\.1:1\/ABCD: no relay answers at 127\.0\.0\.1:1$/ },
    {
        name: 'a room the relay does not hold',
        query: () => `?join=${new URL(b.url()).host}/ZZZZZZ`,
        line: /^gloobix: --join=localhost:\d+\/ZZZZZZ: .*ZZZZZZ/,
    },
    {
        name: 'a seed not the room\'s, named at the first hash',
        host: ['/P2', '/D2', '--cpu=1', '--seed=5'],
        query: (join) => `?join=${join}&args=${encodeURIComponent('--seed=6 --cpu=2')}`,
        line: /^gloobix: the room closed the connection: .*second 1/,
    },
    {
        name: 'the host gone mid-match',
        host: ['/P2', '/D3', '--seed=5', '--seats=1'],
        query: (join) => `?join=${join}&args=--cpu=2`,
        // The host holds while seat 1 waits for keys that never come: it is killed then.
        during: async (page, host) => {
            await page.waitForFunction(() => window.gloobix.room?.begun !== undefined && window.gloobix.virtualMs() > 1000, { timeout: 30000 });
            host.child.kill('SIGKILL');
        },
        line: /^gloobix: the (connection to the room is gone|room closed the connection): /,
    },
];

for (const c of failures) {
    test(`${c.name}: one line on the page, the end panel over the canvas`, { timeout: 60000 }, async () => {
        const host = c.host ? await startNativeHost(c.host) : null;
        const page = await newPage(b);
        try {
            await page.goto(b.url(c.query(host?.join)));
            if (c.during) await c.during(page, host);
            const run = await waitForRun(page, 1, 50000);
            assert.notEqual(run.status, 0);
            const shown = await page.evaluate(() => ({
                message: document.getElementById('message').textContent,
                error: document.getElementById('message').classList.contains('error'),
                end: !document.getElementById('end').hidden,
            }));
            assert.match(shown.message, c.line);
            assert.equal(shown.error, true);
            assert.equal(shown.end, true);
            assert.deepEqual(page.problems, []);
        } finally {
            host?.child.kill('SIGKILL');
            await page.close();
        }
    });
}
