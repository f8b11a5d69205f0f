// A small static server for the built page: files under one folder, on the
// loopback interface unless asked (--lan: every address, so that a phone on
// the same network can open it). With --relay=PROGRAM it starts that relay
// (gloobix-relay) on loopback beside it and passes the page's WebSockets on
// to it, so a page opens and joins rooms where it was served from, --lan
// or not. `node scripts/web_server.mjs DIR [PORT] [--lan]
// [--relay=PROGRAM]` prints the address; tests import serve() and get the
// port back.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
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

// The command line: DIR [PORT] [--lan] [--relay=PROGRAM], the options anywhere.
export function serverArgs(argv) {
    const relayArg = argv.find((a) => a.startsWith('--relay='));
    const rest = argv.filter((a) => a !== '--lan' && a !== relayArg);
    const [root = 'build-web', portText = '8000'] = rest;
    const port = Number(portText);
    if (!/^\d+$/.test(portText) || port < 1 || port > 65535) throw new Error(`${portText}: not a port (1-65535)`);
    const args = { root, port, host: argv.includes('--lan') ? ALL_ADDRESSES : LOOPBACK };
    if (relayArg) args.relay = relayArg.slice('--relay='.length);
    return args;
}

// Starts the relay program on a free port of loopback; resolves to
// { port, close } once it says where it listens, rejects with its words if
// it does not within a bound.
export function startRelay(program, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
        const child = spawn(program, [`--listen=${LOOPBACK}:0`], { stdio: ['ignore', 'pipe', 'pipe'] });
        let said = '';
        const fail = (why) => {
            clearTimeout(timer);
            child.kill();
            reject(new Error(`${program}: ${why}`));
        };
        const timer = setTimeout(() => fail(`did not say where it listens${said ? `: ${said.trim()}` : ''}`), timeoutMs);
        child.on('error', (e) => fail(e.message));
        child.on('exit', (code) => fail(`ended with status ${code}${said ? `: ${said.trim()}` : ''}`));
        child.stderr.on('data', (d) => (said += d));
        child.stdout.on('data', (d) => {
            said += d;
            const m = /listening on .*:(\d+)/.exec(said);
            if (!m) return;
            clearTimeout(timer);
            child.removeAllListeners('exit');
            child.stdout.removeAllListeners('data');
            child.stdout.resume();
            resolve({ port: Number(m[1]), close: () => child.kill() });
        });
    });
}

// A WebSocket's upgrade passed on, bytes as they are, to the relay on
// loopback; either side's end ends the other.
function passToRelay(relayPort, req, socket, head) {
    const up = net.connect(relayPort, LOOPBACK);
    const end = () => {
        up.destroy();
        socket.destroy();
    };
    up.on('error', end);
    socket.on('error', end);
    up.on('close', end);
    socket.on('close', end);
    up.once('connect', () => {
        let lines = `${req.method} ${req.url} HTTP/${req.httpVersion}\r\n`;
        for (let i = 0; i < req.rawHeaders.length; i += 2) lines += `${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}\r\n`;
        up.write(lines + '\r\n');
        if (head.length) up.write(head);
        socket.pipe(up).pipe(socket);
    });
}

// `relayPort`: where WebSocket upgrades go; without it they are refused.
export function serve(root, port = 0, host = LOOPBACK, { relayPort = 0 } = {}) {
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
            // Asked again each visit, so that a new build is seen at once;
            // a file that has not changed is answered without its bytes and
            // stays the browser's, with whatever it keeps beside it (the
            // module's compiled code).
            const tag = `"${crypto.createHash('sha256').update(data).digest('base64url').slice(0, 22)}"`;
            const head = { 'Cache-Control': 'no-cache', ETag: tag };
            if (req.headers['if-none-match']?.split(/\s*,\s*/).includes(tag)) {
                res.writeHead(304, head).end();
                return;
            }
            res.writeHead(200, { ...head, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
            res.end(data);
        });
    });
    server.on('upgrade', (req, socket, head) => {
        if (!relayPort) {
            socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
            return;
        }
        passToRelay(relayPort, req, socket, head);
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

export async function serveOnFreePort(root, port, say = console.error, host = LOOPBACK, options = {}) {
    for (let p = port; p < port + PORTS_TRIED && p <= 65535; ++p) {
        try {
            return await serve(root, p, host, options);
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
    let relay = null;
    if (args.relay) {
        try {
            relay = await startRelay(args.relay);
        } catch (e) {
            console.error(`web_server: no relay for shared matches: ${e.message}`);
            process.exit(1);
        }
        for (const signal of ['SIGINT', 'SIGTERM']) {
            process.on(signal, () => {
                relay.close();
                process.exit(0);
            });
        }
        process.on('exit', () => relay.close());
    }
    const served = await serveOnFreePort(args.root, args.port, console.error, args.host, { relayPort: relay?.port ?? 0 });
    if (!served) {
        console.error(`web_server: ports ${args.port}-${args.port + PORTS_TRIED - 1} are all busy; name another port`);
        process.exit(1);
    }
    if (args.host === ALL_ADDRESSES) {
        console.warn('Warning: serving on every address of this machine: anyone on its networks can open the page.');
        const mine = Object.values(os.networkInterfaces()).flat().filter((i) => i && i.family === 'IPv4' && !i.internal);
        for (const i of mine) console.log(`Gloobix is served at http://${i.address}:${served.port}/`);
    }
    if (relay) console.log(`Its relay for shared matches listens on ${LOOPBACK}:${relay.port}; pages reach it through the server.`);
    console.log(`Gloobix is served at http://localhost:${served.port}/ (Ctrl+C stops)`);
}
