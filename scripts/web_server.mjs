// A small static server for the built page: files under one folder, on the
// loopback interface unless asked (--lan: every address, so that a phone on
// the same network can open it). `node scripts/web_server.mjs DIR [PORT]
// [--lan]` prints the address; tests import serve() and get the port back.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

export const LOOPBACK = '127.0.0.1';
export const ALL_ADDRESSES = '0.0.0.0';

// The command line: DIR [PORT] [--lan], --lan anywhere.
export function serverArgs(argv) {
    const rest = argv.filter((a) => a !== '--lan');
    const [root = 'build-web', portText = '8000'] = rest;
    const port = Number(portText);
    if (!/^\d+$/.test(portText) || port < 1 || port > 65535) throw new Error(`${portText}: not a port (1-65535)`);
    return { root, port, host: argv.includes('--lan') ? ALL_ADDRESSES : LOOPBACK };
}

export function serve(root, port = 0, host = LOOPBACK) {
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
        server.listen(port, host, () =>
            resolve({
                port: server.address().port,
                address: server.address().address,
                // Open connections too, so that a page's next request finds no server.
                close: () => {
                    server.close();
                    server.closeAllConnections();
                },
            }),
        );
    });
}

// A port another server holds is said in one line, and the next free one
// of the few after it is taken.
const PORTS_TRIED = 20;

export async function serveOnFreePort(root, port, say = console.error, host = LOOPBACK) {
    for (let p = port; p < port + PORTS_TRIED && p <= 65535; ++p) {
        try {
            return await serve(root, p, host);
        } catch (e) {
            if (e.code !== 'EADDRINUSE' && e.code !== 'EACCES') throw e;
            say(`web_server: port ${p} is busy${p + 1 < port + PORTS_TRIED ? `; trying ${p + 1}` : ''}`);
        }
    }
    return null;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    let args;
    try {
        args = serverArgs(process.argv.slice(2));
    } catch (e) {
        console.error(`web_server: ${e.message}`);
        process.exit(2);
    }
    const served = await serveOnFreePort(args.root, args.port, console.error, args.host);
    if (!served) {
        console.error(`web_server: ports ${args.port}-${args.port + PORTS_TRIED - 1} are all busy; name another port`);
        process.exit(1);
    }
    if (args.host === ALL_ADDRESSES) {
        console.warn('Warning: serving on every address of this machine: anyone on its networks can open the page.');
        const mine = Object.values(os.networkInterfaces()).flat().filter((i) => i && i.family === 'IPv4' && !i.internal);
        for (const i of mine) console.log(`Gloobix is served at http://${i.address}:${served.port}/`);
    }
    console.log(`Gloobix is served at http://localhost:${served.port}/ (Ctrl+C stops)`);
}
