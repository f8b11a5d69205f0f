// The page's small server: a port that is taken is said in one line and
// the next free one is served instead; loopback only.
import assert from 'node:assert/strict';
import test from 'node:test';
import { serve, serveOnFreePort } from '../../scripts/web_server.mjs';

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
