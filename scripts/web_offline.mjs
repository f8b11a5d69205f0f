// Writes the built page's service worker: web/sw.js with the build's files
// and a name made from their contents, so that a new build, and only a new
// build, replaces the offline copy.
//   node scripts/web_offline.mjs DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const WORKER = 'sw.js';
// The emscripten build's own folder inside the page's is not the page's.
const NOT_SERVED = new Set([WORKER, 'cmake']);

function filesUnder(dir, rel = '') {
    const out = [];
    for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
        const name = rel ? `${rel}/${e.name}` : e.name;
        if (NOT_SERVED.has(name)) continue;
        if (e.isDirectory()) out.push(...filesUnder(dir, name));
        else if (e.isFile()) out.push(name);
    }
    return out.sort();
}

export function writeServiceWorker(dir, template = path.join(here, '../web', WORKER)) {
    const files = filesUnder(dir);
    const hash = crypto.createHash('sha256');
    for (const f of files) hash.update(`${f}\0`).update(fs.readFileSync(path.join(dir, f))).update('\0');
    const version = hash.digest('hex').slice(0, 16);
    const text = fs
        .readFileSync(template, 'utf8')
        .replace("const VERSION = 'unbuilt';", `const VERSION = '${version}';`)
        .replace('const FILES = [];', `const FILES = ${JSON.stringify(['./', ...files])};`);
    if (!text.includes(version)) throw new Error(`${template}: no place for the build's name`);
    fs.writeFileSync(path.join(dir, WORKER), text);
    return version;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const dir = process.argv[2];
    if (!dir) {
        console.error('usage: node scripts/web_offline.mjs DIR');
        process.exit(2);
    }
    console.log(`Offline copy ${writeServiceWorker(dir)} of ${dir}`);
}
