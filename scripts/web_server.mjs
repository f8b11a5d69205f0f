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

// The command line: DIR [PORT] [--lan], in any order after DIR.
export function serverArgs(argv) {
    const rest = argv.filter((a) => a !== '--lan');
    const [root = 'build-web', port = '8000'] = rest;
    if (!/^\d+$/.test(port) || Number(port) > 65535) throw new Error(`not a port: ${port}`);
    return { root, port: Number(port), host: argv.includes('--lan') ? ALL_ADDRESSES : LOOPBACK };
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

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    let args;
    try {
        args = serverArgs(process.argv.slice(2));
    } catch (e) {
        console.error(`web_server: ${e.message}; usage: node scripts/web_server.mjs DIR [PORT] [--lan]`);
        process.exit(2);
    }
    const { port: p } = await serve(args.root, args.port, args.host);
    if (args.host === ALL_ADDRESSES) {
        console.warn('Warning: serving on every address of this machine: anyone on its networks can open the page.');
        const mine = Object.values(os.networkInterfaces()).flat().filter((i) => i && i.family === 'IPv4' && !i.internal);
        for (const i of mine) console.log(`Gloobix is served at http://${i.address}:${p}/`);
    }
    console.log(`Gloobix is served at http://localhost:${p}/ (Ctrl+C stops)`);
}
