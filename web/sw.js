// The page's offline copy: every file of the built page (its module, font
// and rounds among them) kept in one cache named after the build, so that a
// second visit loads and plays without the server. A new build is a new
// worker (scripts/web_offline.mjs writes the build's name and files in
// here), which fills a cache of its own and drops the ones before it.
const VERSION = 'unbuilt';
const FILES = [];
const CACHE = `gloobix-${VERSION}`;

// Of the module's two builds, the one this browser loads (web/main.js).
const SUSPENDS = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';
const UNUSED = SUSPENDS ? /^gloobix-core\./ : /^gloobix-core-jspi\./;

self.addEventListener('install', (e) => {
    e.waitUntil(
        caches
            .open(CACHE)
            .then((c) => c.addAll(FILES.filter((f) => !UNUSED.test(f)).map((f) => new Request(f, { cache: 'reload' }))))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (e) => {
    e.waitUntil(
        caches
            .keys()
            .then((keys) => Promise.all(keys.filter((k) => k.startsWith('gloobix-') && k !== CACHE).map((k) => caches.delete(k))))
            .then(() => self.clients.claim()),
    );
});

// From the cache first; a link's command line (?args=...) is the same page.
self.addEventListener('fetch', (e) => {
    const req = e.request;
    if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
    e.respondWith(
        caches.open(CACHE).then(async (c) => (await c.match(req, { ignoreSearch: true })) || fetch(req)),
    );
});
