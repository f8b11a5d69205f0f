// The page's small server: loopback unless asked, every address only with --lan.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ALL_ADDRESSES, LOOPBACK, serve, serverArgs } from '../../scripts/web_server.mjs';

test('the command line: loopback by default, every address with --lan', () => {
    const cases = [
        { argv: [], want: { root: 'build-web', port: 8000, host: LOOPBACK } },
        { argv: ['out', '9000'], want: { root: 'out', port: 9000, host: LOOPBACK } },
        { argv: ['out', '--lan'], want: { root: 'out', port: 8000, host: ALL_ADDRESSES } },
        { argv: ['out', '--lan', '8080'], want: { root: 'out', port: 8080, host: ALL_ADDRESSES } },
    ];
    for (const c of cases) assert.deepEqual(serverArgs(c.argv), c.want, c.argv.join(' '));
    for (const bad of [['out', 'lan'], ['out', '70000'], ['out', '-1']]) {
        assert.throws(() => serverArgs(bad), /not a port/, bad.join(' '));
    }
});

test('a server started without asking listens on loopback only', async () => {
    const s = await serve('build-web');
    try {
        assert.equal(s.address, LOOPBACK);
    } finally {
        s.close();
    }
});
