// The page's small server: a port that is taken is said in one line and
// the next free one is served instead; loopback unless --lan asks for
// every address; a file the browser has is not sent again until it changes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { ALL_ADDRESSES, LOOPBACK, serve, serveOnFreePort, serverArgs } from '../../scripts/web_server.mjs';

test('a busy port is said in one line and the next one is taken', async () => {
    const holder = await serve('.', 0);
    const said = [];
    const next = await serveOnFreePort('.', holder.port, (line) => said.push(line));
    try {
        assert.ok(next, 'a free port was found');
        assert.notEqual(next.port, holder.port);
        assert.equal(said.length, 1);
        assert.equal(said[0], `web_server: port ${holder.port} is busy; trying ${holder.port + 1}`);
    } finally {
        next?.close();
        holder.close();
    }
});

test('the command line: loopback by default, every address with --lan', () => {
    const cases = [
        { argv: [], want: { root: 'build-web', port: 8000, host: LOOPBACK } },
        { argv: ['out', '9000'], want: { root: 'out', port: 9000, host: LOOPBACK } },
        { argv: ['out', '--lan'], want: { root: 'out', port: 8000, host: ALL_ADDRESSES } },
        { argv: ['out', '--lan', '8080'], want: { root: 'out', port: 8080, host: ALL_ADDRESSES } },
        { argv: ['out', '--relay=build/gloobix-relay', '--lan'], want: { root: 'out', port: 8000, host: ALL_ADDRESSES, relay: 'build/gloobix-relay' } },
    ];
    for (const c of cases) assert.deepEqual(serverArgs(c.argv), c.want, c.argv.join(' '));
    for (const bad of [['out', 'lan'], ['out', '70000'], ['out', '-1'], ['out', '0']]) {
        assert.throws(() => serverArgs(bad), /not a port \(1-65535\)/, bad.join(' '));
    }
});

test('a server started without asking listens on loopback only', async () => {
    for (const s of [await serve('build-web'), await serveOnFreePort('build-web', 18000, () => {})]) {
        try {
            assert.equal(s.address, LOOPBACK);
        } finally {
            s.close();
        }
    }
});

test('a file the browser already has is answered without its bytes until it changes', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gloobix-serve-'));
    fs.writeFileSync(path.join(dir, 'm.wasm'), 'one build');
    const s = await serve(dir, 0);
    const get = (headers = {}) => fetch(`http://${LOOPBACK}:${s.port}/m.wasm`, { headers });
    try {
        const first = await get();
        const tag = first.headers.get('etag');
        assert.equal(first.status, 200);
        assert.equal(await first.text(), 'one build');
        assert.equal(first.headers.get('cache-control'), 'no-cache');
        assert.equal(first.headers.get('content-type'), 'application/wasm');
        assert.ok(tag);

        const again = await get({ 'If-None-Match': tag });
        assert.equal(again.status, 304);
        assert.equal(await again.text(), '');
        assert.equal((await get({ 'If-None-Match': `"other", ${tag}` })).status, 304, 'among other tags');

        fs.writeFileSync(path.join(dir, 'm.wasm'), 'the next build');
        const changed = await get({ 'If-None-Match': tag });
        assert.equal(changed.status, 200);
        assert.equal(await changed.text(), 'the next build');
        assert.notEqual(changed.headers.get('etag'), tag);
        assert.equal((await get({ 'If-None-Match': 'garbage' })).status, 200);
    } finally {
        s.close();
        fs.rmSync(dir, { recursive: true, force: true });
    }
});
