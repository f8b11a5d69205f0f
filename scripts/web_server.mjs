// A small static server for the built page: files under one folder, on the
// loopback interface only. `node scripts/web_server.mjs DIR [PORT]` prints
// the address; tests import serve() and get the port back.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.png': 'image/png',
};

export function serve(root, port = 0) {
    const base = path.resolve(root);
    const server = http.createServer((req, res) => {
        let rel;
        try {
            rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (rel.endsWith('/')) rel += 'index.html';
        const file = path.join(base, path.normalize(rel));
        if (!file.startsWith(base + path.sep)) {
            res.writeHead(403).end();
            return;
        }
        fs.readFile(file, (err, data) => {
            if (err) {
                res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
                return;
            }
            res.writeHead(200, {
                'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            res.end(data);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve({ port: server.address().port, close: () => server.close() }));
    });
}

// A port another server holds is said in one line, and the next free one
// of the few after it is taken.
const PORTS_TRIED = 20;

export async function serveOnFreePort(root, port, say = console.error) {
    for (let p = port; p < port + PORTS_TRIED && p <= 65535; ++p) {
        try {
            return await serve(root, p);
        } catch (e) {
            if (e.code !== 'EADDRINUSE' && e.code !== 'EACCES') throw e;
            say(`web_server: port ${p} is busy${p + 1 < port + PORTS_TRIED ? `; trying ${p + 1}` : ''}`);
        }
    }
    return null;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [root = 'build-web', portText = '8000'] = process.argv.slice(2);
    const port = Number(portText);
    if (!Number.isInteger(port) || port < 1 || port > 65535) {
        console.error(`web_server: ${portText}: not a port (1-65535)`);
        process.exit(2);
    }
    const served = await serveOnFreePort(root, port);
    if (!served) {
        console.error(`web_server: ports ${port}-${port + PORTS_TRIED - 1} are all busy; name another port`);
        process.exit(1);
    }
    console.log(`Gloobix is served at http://localhost:${served.port}/ (Ctrl+C stops)`);
}
