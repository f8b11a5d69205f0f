// The page around the game: the canvas, the sound, the keyboard, the form
// before a match and the end after it. The game, its machine and the whole
// run are the native program's, compiled to WebAssembly (host/web); this
// module only shows, plays and passes keys on.
import { setupPads } from './gamepad.js';
import { fitPicture } from './layout.js';
import { formState, forgetSettings, loadSettings, restoreForm, saveSettings } from './settings.js';
import { setupTouch } from './touch.js';

const WIDTH = 640;
const HEIGHT = 400;
const SAMPLE_RATE = 48000;
// The sound queue's target and most, as the native window keeps its own,
// with room for a slice (one animation frame) of samples arriving at once.
const QUEUE_TARGET_MS = 20;
const QUEUE_MOST_MS = 45;
// A paced slice a machine frame (56.42 a second), as the window presents one.
const SLICE_MS = 1000 / 56.42;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
// A desynchronized canvas goes to the screen without waiting for the rest of
// the page: in headless Chromium it halves what the idle aiming screen
// costs (its highlight pulses, a few pixels every other frame).
const ctx = canvas.getContext('2d', { alpha: false, desynchronized: true });
const image = ctx.createImageData(WIDTH, HEIGHT);
// Sharp scaling draws each machine pixel as a block on a larger canvas, from
// the picture at its own size kept here.
const picture = document.createElement('canvas');
picture.width = WIDTH;
picture.height = HEIGHT;
const pictureCtx = picture.getContext('2d', { alpha: false });
const params = new URLSearchParams(location.search);

// What tests and figures read (tests/web/): the runs so far and the moments.
const api = {
    runs: [],
    running: false,
    firstFrameMs: null,
    pulledSamples: params.has('capture') ? [] : null,
    screenshots: [],
};
window.gloobix = api;

let mod = null;
const errorLines = [];

// ---- the picture ----------------------------------------------------------

const view = { size: 'auto', aspect: 'square', scale: 1, touch: false };

function show(x, y, w, h) {
    const n = view.scale;
    if (n === 1) {
        ctx.putImageData(image, 0, 0, x, y, w, h);
        return;
    }
    pictureCtx.putImageData(image, 0, 0, x, y, w, h);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(picture, x, y, w, h, x * n, y * n, w * n, h * n);
}

function draw(force) {
    const ptr = mod._gx_frame(force ? 1 : 0);
    if (!ptr) return;
    const [x, y, w, h] = mod.HEAP32.subarray(mod._gx_frame_rect() >> 2, (mod._gx_frame_rect() >> 2) + 4);
    if (w === 0) return;
    for (let row = y; row < y + h; ++row) {
        const from = ptr + 4 * (row * WIDTH + x);
        image.data.set(mod.HEAPU8.subarray(from, from + 4 * w), 4 * (row * WIDTH + x));
    }
    show(x, y, w, h);
    // From the start of the page's navigation to the first picture of a run.
    if (api.firstFrameMs === null && api.running) api.firstFrameMs = performance.now();
    // The prompt comes and goes with a change of the picture.
    if (view.touch) showPrompt();
}

function showPrompt() {
    touch?.setPrompt(api.running && mod._gx_quit_prompt() === 1);
}

function layout() {
    // Its fractions too: a rounded width may be a little more than there is.
    const room = $('view').getBoundingClientRect();
    const fit = fitPicture({
        width: room.width,
        height: room.height,
        dpr: window.devicePixelRatio || 1,
        size: view.size,
        aspect: view.aspect,
    });
    canvas.style.width = `${fit.cssWidth}px`;
    canvas.style.height = `${fit.cssHeight}px`;
    canvas.classList.toggle('smooth', fit.smooth);
    if (fit.canvasScale !== view.scale) {
        view.scale = fit.canvasScale;
        canvas.width = WIDTH * view.scale;
        canvas.height = HEIGHT * view.scale;
        show(0, 0, WIDTH, HEIGHT);
    }
}

// The whole page, so that the touch buttons and the menus stay.
function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen?.().catch(() => {});
}

// ---- the sound --------------------------------------------------------------

// The page's volume is the sound card's, as the window's: F8 turns the
// sound off or on, F9 and F10 make it quieter and louder by a tenth.
const sound = { ctx: null, node: null, starting: null, volume: 100, muted: false };
const VOLUME_STEP = 10;

function setSound(volume, muted) {
    sound.volume = Math.min(100, Math.max(0, Math.round(volume / VOLUME_STEP) * VOLUME_STEP || 0));
    sound.muted = muted;
    $('volume').value = String(sound.volume);
    $('mute').checked = muted;
    saveSettings({ sound: { volume: sound.volume, muted } });
}

// Browsers let a page make sound only after the user has done something.
function startSound() {
    if (sound.starting) return sound.starting;
    sound.starting = (async () => {
        const ac = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
        await ac.audioWorklet.addModule('audio-worklet.js');
        const node = new AudioWorkletNode(ac, 'beeper-queue', {
            numberOfInputs: 0,
            outputChannelCount: [1],
            processorOptions: {
                target: Math.round((SAMPLE_RATE * QUEUE_TARGET_MS) / 1000),
                most: Math.round((SAMPLE_RATE * QUEUE_MOST_MS) / 1000),
                capture: params.has('capture'),
            },
        });
        node.connect(ac.destination);
        if (ac.state !== 'running') await ac.resume();
        sound.ctx = ac;
        sound.node = node;
        $('sound').textContent = `Sound on (${ac.sampleRate} Hz).`;
    })().catch((e) => {
        $('sound').textContent = `No sound: ${e.message}`;
    });
    return sound.starting;
}

let samplesTaken = 0; // where the next block stands in the beeper's stream

function takeSamples(int16) {
    if (api.pulledSamples) api.pulledSamples.push(Int16Array.from(int16));
    const at = samplesTaken;
    samplesTaken += int16.length;
    if (!sound.node) return;
    const f = new Float32Array(int16.length);
    const gain = sound.muted ? 0 : sound.volume / 100 / 32768;
    for (let i = 0; i < int16.length; ++i) f[i] = int16[i] * gain;
    sound.node.port.postMessage({ type: 'samples', samples: f, at }, [f.buffer]);
}

// The samples the sound card played, each with its place in the beeper's
// stream (-1 for the queue's own silence) (tests).
api.playedSamples = () =>
    new Promise((resolve) => {
        if (!sound.node) return resolve(null);
        sound.node.port.onmessage = (e) =>
            resolve({ samples: Array.from(e.data.samples, (v) => Math.round(v * 32768)), sources: Array.from(e.data.sources) });
        sound.node.port.postMessage({ type: 'capture' });
    });
api.pulled = () => (api.pulledSamples ? api.pulledSamples.flatMap((b) => Array.from(b)) : null);

// ---- the keyboard -------------------------------------------------------------

const keyQueue = [];
const pageKeys = new Map();

// Called while the machine's run is put aside, so not through ccall, which
// would take the call for part of the run and answer the run's promise.
function pageKey(code) {
    if (!pageKeys.has(code)) {
        const bytes = new TextEncoder().encode(code + '\0');
        const ptr = mod._malloc(bytes.length);
        mod.HEAPU8.set(bytes, ptr);
        pageKeys.set(code, mod._gx_page_key(ptr));
        mod._free(ptr);
    }
    return pageKeys.get(code);
}

// A key the machine gets: 2 * (host key + 1), plus 1 when it goes down.
function sendKey(k, down) {
    if (!api.running || paused) return;
    keyQueue.push(2 * (k + 1) + (down ? 1 : 0));
}

function onKey(e, down) {
    if (down) startSound();
    if (down && paused && !/^F\d+$/.test(e.code)) {
        e.preventDefault();
        setPaused(false);
        return;
    }
    if (down && (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')))) {
        e.preventDefault();
        if (!e.repeat) toggleFullscreen();
        return;
    }
    if (e.code === 'F12') {
        e.preventDefault();
        if (down && !e.repeat) screenshot();
        return;
    }
    if (e.code === 'F8' || e.code === 'F9' || e.code === 'F10') {
        e.preventDefault();
        if (!down || (e.code === 'F8' && e.repeat)) return;
        if (e.code === 'F8') setSound(sound.volume, !sound.muted);
        else setSound(sound.volume + (e.code === 'F10' ? VOLUME_STEP : -VOLUME_STEP), false);
        return;
    }
    if (!api.running || e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
    if (e.metaKey) return;
    const k = pageKey(e.code);
    if (k < 0) return;
    e.preventDefault();
    if (down && e.repeat) return; // the machine makes its own repeats
    sendKey(k, down);
}

// The machine reads the queue at the start of each slice. A key let go in
// the same read as it went down would be down for no time at all, and the
// game would never see it (a browser may hold its timers back while a finger
// is on the screen): its release, and what follows, waits for the next read.
const readNow = new Set();

function nextKey() {
    const ev = keyQueue[0];
    if (ev === undefined || (ev > 0 && ev % 2 === 0 && readNow.has(ev + 1))) {
        readNow.clear();
        return 0;
    }
    keyQueue.shift();
    if (ev > 0 && ev % 2 === 1) readNow.add(ev);
    return ev;
}

function releaseAll() {
    keyQueue.push(-1);
    touch?.releaseAll();
    pads?.forget();
}

// ---- pause ----------------------------------------------------------------------

// A paused machine gets no slices, as in a hidden tab; on its return the
// clocks are tied anew. What was held is let go.
let paused = false;

function setPaused(on) {
    on = on && api.running;
    if (on === paused) return;
    if (on) releaseAll();
    paused = on;
    $('paused').hidden = !on;
    $('pause').setAttribute('aria-pressed', String(on));
    $('pause').textContent = on ? 'Go on' : 'Pause';
    if (!on) resumeSlices();
    else canvas.focus();
}

// ---- screenshots and files ----------------------------------------------------

let shotNumber = 0;

function download(name, bytes, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    a.textContent = name;
    return a;
}

function screenshot() {
    if (!mod) return;
    const n = mod._gx_screenshot();
    const ptr = mod._gx_screenshot_bytes();
    const bytes = mod.HEAPU8.slice(ptr, ptr + n);
    api.screenshots.push(bytes);
    const name = `gloobix-${String(++shotNumber).padStart(3, '0')}.png`;
    download(name, bytes, 'image/png').click();
    say(`Saved ${name}.`);
}

// Files a run wrote (--record, --wav, --shot, --cpu-stats ...) live in the
// module's memory; the end offers them for download.
const systemEntries = new Set(['.', '..', 'tmp', 'home', 'dev', 'proc']);

function writtenFiles() {
    return mod.FS.readdir('/').filter((n) => !systemEntries.has(n) && mod.FS.isFile(mod.FS.stat('/' + n).mode));
}

api.file = (name) => {
    try {
        return Array.from(mod.FS.readFile('/' + name));
    } catch {
        return null;
    }
};
api.shownPage = () => {
    const ptr = mod._gx_shown_page();
    const bytes = mod.HEAPU8.slice(ptr, ptr + WIDTH * HEIGHT + 48);
    return { pixels: Array.from(bytes.subarray(0, WIDTH * HEIGHT)), palette: Array.from(bytes.subarray(WIDTH * HEIGHT)) };
};
// The canvas as shown, a sample from each machine pixel's block.
api.canvasPixels = () => {
    const n = view.scale;
    const all = ctx.getImageData(0, 0, WIDTH * n, HEIGHT * n).data;
    if (n === 1) return Array.from(all);
    const out = new Array(WIDTH * HEIGHT * 4);
    for (let y = 0; y < HEIGHT; ++y) {
        for (let x = 0; x < WIDTH; ++x) {
            const from = 4 * (y * n * WIDTH * n + x * n);
            for (let k = 0; k < 4; ++k) out[4 * (y * WIDTH + x) + k] = all[from + k];
        }
    }
    return out;
};
api.virtualMs = () => (mod ? mod._gx_virtual_ms() : 0);

// ---- messages -----------------------------------------------------------------

function say(text, error = false) {
    const m = $('message');
    m.textContent = text;
    m.classList.toggle('error', error);
}

// The console as the terminal would show it, less the terminal's controls.
function plainText(s) {
    return s.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\x1b./g, '');
}

// ---- runs ---------------------------------------------------------------------

let lastArgs = null;

// The machine's turn ends: the picture is drawn and the browser gets its
// turn until the next slice, one a machine frame (paced) or as soon as its
// pending events are done (fast). Paced slices come from a timer rather
// than from animation frames: headless Chromium asks for frames at 150 Hz,
// and an animation frame loop alone costs it 4 % of a core. A hidden tab
// gets no slices at all; the machine waits, and on its return the clocks are
// tied anew (host/web/web_frontend.cpp).
const channel = new MessageChannel();
const waiting = [];
const pacing = { resume: null, timer: null, last: 0, fastHeld: false };
const held = () => document.hidden || paused;
channel.port1.onmessage = () => {
    if (paused) pacing.fastHeld = true;
    else waiting.shift()?.();
};

function resumeSlices() {
    if (pacing.resume) schedulePaced();
    if (pacing.fastHeld) {
        pacing.fastHeld = false;
        channel.port2.postMessage(0);
    }
}

function nextSlice() {
    pacing.timer = null;
    if (held() || !pacing.resume) return;
    const resume = pacing.resume;
    pacing.resume = null;
    pacing.last = performance.now();
    resume();
}

function schedulePaced() {
    if (held() || pacing.timer !== null) return;
    pacing.timer = setTimeout(nextSlice, Math.max(0, pacing.last + SLICE_MS - performance.now()));
}

document.addEventListener('visibilitychange', () => pacing.resume && schedulePaced());

function sliceEnd(fast) {
    draw(false);
    showRoom();
    pads?.poll();
    return new Promise((resolve) => {
        if (fast) {
            waiting.push(resolve);
            channel.port2.postMessage(0);
        } else {
            pacing.resume = resolve;
            schedulePaced();
        }
    });
}

// ---- shared matches -----------------------------------------------------------

// A link's wait (a follower's hold, the room's answer): the page draws what
// the machine shows and has its turn until a line comes or the time is up.
const net = { wake: null };

function netWait(ms) {
    draw(false);
    showRoom();
    return new Promise((resolve) => {
        const done = () => {
            clearTimeout(timer);
            net.wake = null;
            resolve();
        };
        const timer = setTimeout(done, ms);
        net.wake = done;
    });
}

const netWake = () => net.wake?.();

// Where the page opens rooms: the relay its own server passes WebSockets to
// (scripts/web.sh), or the one a link names (?relay=HOST:PORT).
const relayAddress = () => params.get('relay') || location.host;

// What the run's link has heard of its room (host/net/heard_room.h).
function roomFacts() {
    const f = { seats: [] };
    for (const line of mod.UTF8ToString(mod._gx_room()).split('\n')) {
        const sp = line.indexOf(' ');
        const [what, rest] = sp < 0 ? [line, ''] : [line.slice(0, sp), line.slice(sp + 1)];
        if (what === 'seat') {
            const [seat, owner] = rest.split(' ');
            f.seats.push({ seat: Number(seat), owner });
        } else if (what) {
            f[what] = rest;
        }
    }
    return f;
}

const joinLink = (f) => `${location.origin}${location.pathname}?join=${f.at}/${f.room}`;
let lastRoomText = '';

// The room beside the picture: its code, who holds each seat, who is
// connected and their round trips; before the match, a panel with the link to send.
function showRoom() {
    if (!mod || !api.running) return;
    const f = roomFacts();
    api.room = f;
    const bar = $('room');
    if (!f.room) {
        // Outside a shared match nothing changes, so the page is left as it is.
        if (lastRoomText !== '') hideRoom();
        return;
    }
    const owner = (o) => (o === f.you ? 'you' : o === 'computer' ? 'computer' : o === 'open' ? 'free' : o === '1' ? 'the host' : `peer ${o}`);
    const seats = f.seats.map((s) => `seat ${s.seat}: ${owner(s.owner)}`).join(', ');
    // Every peer's round trip once the room told them, this peer's own until then.
    const trips = f.peers ? `connected: ${f.peers}` : f.rtt !== undefined ? `round trip ${f.rtt} ms` : '';
    const text = [`Room ${f.room}`, seats, trips, f.note || '']
        .filter(Boolean)
        .join(' \u00b7 ');
    if (text !== lastRoomText) {
        bar.textContent = lastRoomText = text;
        bar.hidden = false;
    }
    const waiting = f.begun === undefined;
    if ($('waiting').hidden === waiting) $('waiting').hidden = !waiting;
    if (waiting) {
        const link = joinLink(f);
        if ($('join-link').href !== link) $('join-link').href = $('join-link').textContent = link;
        const hosting = f.you === '1';
        const words = hosting ? 'Waiting for players. Send them this link:' : 'Waiting for the match to begin. Others join with:';
        if ($('waiting-for').textContent !== words) $('waiting-for').textContent = words;
        if ($('start-now').hidden === hosting) $('start-now').hidden = !hosting;
    }
}

function hideRoom() {
    $('room').hidden = true;
    $('waiting').hidden = true;
    lastRoomText = '';
}

// Each run gets a module of its own, as each native run is a process of its
// own: the game keeps its settings and its round in its globals.
let picked = null; // the round file the form's player picked: { name, bytes }
let fromForm = false;

async function run(args, round = null, form = false) {
    lastArgs = args;
    picked = round;
    fromForm = form;
    if (!mod.fresh) mod = await freshModule();
    mod.fresh = false;
    // The picked round goes only into this run's module, under a name of
    // its own, so the page's own files stay as they are; what the game makes
    // of it is said by the run, as on the terminal.
    if (round) putFile(mod, round.name, round.bytes);
    say('');
    // The window's own option for the pixels' shape serves the canvas too.
    if (args.includes('--aspect=4:3') || args.includes('--aspect=square')) {
        $('aspect').value = view.aspect = args.includes('--aspect=4:3') ? '4:3' : 'square';
        layout();
    }
    errorLines.length = 0;
    keyQueue.length = 0; // keys of the last run's end are not this run's
    readNow.clear();
    $('setup').hidden = true;
    $('end').hidden = true;
    canvas.focus();
    api.running = true;
    // In the module's memory rather than on its stack, however long the line;
    // the run refuses what no command line could hold.
    const line = new TextEncoder().encode(args.join('\n'));
    const ptr = mod._malloc(line.length || 1);
    mod.HEAPU8.set(line, ptr);
    const status = await mod.runLine(ptr, line.length);
    mod._free(ptr);
    api.running = false;
    hideRoom();
    setPaused(false);
    releaseAll();
    touch?.setPrompt(false);
    draw(true);
    const record = {
        args,
        status,
        console: plainText(mod.UTF8ToString(mod._gx_console())),
        errors: errorLines.slice(),
        virtualMs: mod._gx_virtual_ms(),
    };
    api.runs.push(record);
    showEnd(record);
    return record;
}
api.run = run;

function showEnd(r) {
    const refused = r.status === 2 && r.errors.length > 0 && r.virtualMs === 0;
    // A match the form asked for and the program refused: the form stays, with why.
    if (refused && fromForm) {
        say(r.errors[r.errors.length - 1], true);
        showForm();
        return;
    }
    $('end-title').textContent = refused ? 'The game did not start' : `The program has ended (status ${r.status})`;
    $('farewell').textContent = refused ? r.errors.join('\n') : r.console || ' ';
    if (r.errors.length) say(r.errors[r.errors.length - 1], true);
    const links = $('downloads');
    links.textContent = '';
    for (const name of writtenFiles()) links.append(download(name, mod.FS.readFile('/' + name), 'application/octet-stream'));
    $('end').hidden = false;
    $('again').focus();
}

const splitArgs = (text) => text.split(/\s+/).filter((a) => a !== '');

// ---- the form -----------------------------------------------------------------

// The match's choices from the program itself, the table the window's
// set-up screen and the switches use: "players 2 4 2", "drops 1 16 3",
// "seat person", "seat easy", ..., "computer normal".
function matchChoices(text) {
    const c = { levels: [] };
    for (const line of text.split('\n')) {
        const [what, ...v] = line.split(' ');
        if (what === 'players' || what === 'drops') c[what] = v.map(Number);
        if (what === 'seat' && v[0] !== 'person') c.levels.push(v[0]);
        if (what === 'computer') c.computer = v[0];
    }
    return c;
}

function setupForm(rounds, choices) {
    const form = $('setup');
    const select = form.elements.round;
    for (const r of rounds) select.append(new Option(r, `rounds/${r}.dat`));
    const [fewest, most, first] = choices.players;
    form.elements.players.replaceChildren();
    for (let n = fewest; n <= most; ++n) form.elements.players.append(new Option(n, n, n === first, n === first));
    [form.elements.drops.min, form.elements.drops.max, form.elements.drops.value] = choices.drops.map(String);
    const seats = $('seats');
    for (let p = 1; p <= most; ++p) {
        const label = document.createElement('label');
        label.innerHTML = `<input type="checkbox" name="cpu${p}"> ${p} <select name="level${p}"></select>`;
        for (const l of choices.levels) label.lastChild.append(new Option(l, l, l === choices.computer, l === choices.computer));
        seats.append(label);
    }
    // The host's own switches, as its --help names them, offered for the free field.
    const switches = document.createElement('datalist');
    switches.id = 'switches';
    for (const line of mod.ccall('gx_host_options', 'string', [], []).split('\n')) {
        if (line) switches.append(new Option(line));
    }
    form.append(switches);
    form.elements.more.setAttribute('list', 'switches');
    const players = () => Number(form.elements.players.value);
    const enable = () => {
        for (let p = 1; p <= most; ++p) {
            form.elements[`cpu${p}`].disabled = p > players();
            form.elements[`level${p}`].disabled = p > players();
        }
    };
    form.elements.players.addEventListener('change', enable);
    restoreForm(form, loadSettings().form);
    enable();
    form.enable = enable;
    const play = async (friends) => {
        startSound();
        saveSettings({ form: formState(form) });
        const f = form.elements;
        const args = [`/P${players()}`, `/D${f.drops.value}`];
        say('');
        const file = f.roundfile.files[0];
        let round = null;
        if (file) {
            let name = file.name.replace(/[^A-Za-z0-9_.-]/g, '_').slice(0, 60) || 'picked.dat';
            // Never one of the page's own names (its font, a built round).
            if (pageFiles.has(name)) name = `picked-${name}`;
            round = { name, bytes: new Uint8Array(await file.arrayBuffer()) };
            args.push(`/R${name}`);
        } else if (f.round.value) {
            args.push(`/R${f.round.value}`);
        }
        const cpu = [];
        for (let p = 1; p <= players(); ++p) {
            if (f[`cpu${p}`].checked) cpu.push(f[`level${p}`].value ? `${p}:${f[`level${p}`].value}` : `${p}`);
        }
        if (cpu.length) args.push(`--cpu=${cpu.join(',')}`);
        if (f.seed.value.trim() !== '') args.push(`--seed=${f.seed.value.trim()}`);
        args.push(...splitArgs(f.more.value));
        // Seat 1 is played here, the others (less the computer's) are offered.
        if (friends) args.push(`--host=${relayAddress()}`);
        run(args, round, true);
    };
    form.addEventListener('submit', (e) => {
        e.preventDefault();
        play(false);
    });
    $('friends').addEventListener('click', (e) => {
        e.preventDefault();
        play(true);
    });
}

function showForm() {
    $('end').hidden = true;
    $('setup').hidden = false;
}

// ---- what the page remembers ------------------------------------------------------

let touch = null;
let pads = null;

// Touch buttons on a device whose pointer is a finger, unless told otherwise.
const touchDevice = () => matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

function showTouch(on) {
    view.touch = on;
    document.body.classList.toggle('touch-ui', on);
    $('touch-shown').checked = on;
    if (on && mod) showPrompt();
}

function applySettings(s) {
    const choose = (id, v) => {
        const el = $(id);
        el.value = [...el.options].some((o) => o.value === v) ? v : el.options[0].value;
        return el.value;
    };
    view.size = choose('size', s.size);
    view.aspect = choose('aspect', s.aspect);
    showTouch(typeof s.touch === 'boolean' ? s.touch : touchDevice());
    const snd = s.sound && typeof s.sound === 'object' ? s.sound : {};
    setSound(Number.isFinite(snd.volume) ? snd.volume : 100, snd.muted === true);
    layout();
}

// A second visit loads from the browser's copy (web/sw.js), also without
// the server. Only a secure page (https, or this machine) may keep one.
function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`No offline copy: ${e.message}`));
}

// ---- start --------------------------------------------------------------------

async function fetchBytes(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(`${url}: ${r.status}`);
    return new Uint8Array(await r.arrayBuffer());
}

// The font and the built rounds, for every module the page makes.
const pageFiles = new Map();
let compiled = null;

function putFile(m, name, bytes) {
    const ptr = m._malloc(bytes.length || 1);
    m.HEAPU8.set(bytes, ptr);
    m.ccall('gx_put_file', null, ['string', 'number', 'number'], [name, ptr, bytes.length]);
    m._free(ptr);
}

// The module's two builds (host/web/CMakeLists.txt): where the browser can
// suspend a call into the module until a promise settles, the one built for
// that; elsewhere the one that unwinds its own stack (asyncify). The offline
// copy keeps the one its browser loads (sw.js).
const SUSPENDS = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';
const CORE = SUSPENDS ? 'gloobix-core-jspi' : 'gloobix-core';
const glue = import(`./${CORE}.js`);

// Streaming needs the server to say application/wasm; any other gets the bytes compiled whole.
async function compileModule() {
    try {
        return await WebAssembly.compileStreaming(fetch(`${CORE}.wasm`));
    } catch {
        return WebAssembly.compile(await fetchBytes(`${CORE}.wasm`));
    }
}

// The calls into the page that may hand the browser its turn are suspending
// ones, and the run a call that answers a promise.
function suspendingImports(imports) {
    if (!SUSPENDS) return imports;
    const env = { ...imports.env };
    for (const name of ['gx_page_slice_end', 'gx_page_wait']) env[name] = new WebAssembly.Suspending(env[name]);
    return { ...imports, env };
}

async function freshModule() {
    // Compiled once; each run only instantiates it.
    compiled ??= compileModule();
    const [wasm, { default: createGloobix }] = await Promise.all([compiled, glue]);
    let exports = null;
    const m = await createGloobix({
        instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(wasm, suspendingImports(imports)).then((instance) => {
                exports = instance.exports;
                receive(instance, wasm);
            });
            return {};
        },
        print: (line) => console.log(line),
        printErr: (line) => {
            errorLines.push(line);
            console.warn(line);
        },
    });
    m.runLine = SUSPENDS
        ? WebAssembly.promising(exports.gx_run)
        : (ptr, n) => m.ccall('gx_run', 'number', ['number', 'number'], [ptr, n], { async: true });
    m.sliceEnd = sliceEnd;
    m.samples = takeSamples;
    m.nextKey = nextKey;
    m.netWait = netWait;
    m.netWake = netWake;
    for (const [name, bytes] of pageFiles) putFile(m, name, bytes);
    m.fresh = true;
    return m;
}

async function boot() {
    compiled = compileModule();
    const [font, rounds] = await Promise.all([fetchBytes('gloob.fnt'), fetch('rounds/index.json').then((r) => r.json())]);
    pageFiles.set('gloob.fnt', font);
    // By name, as an installed game finds them (/Rmaze), and by the build's path.
    await Promise.all(
        rounds.map(async (r) => {
            const bytes = await fetchBytes(`rounds/${r}.dat`);
            pageFiles.set(`rounds/${r}.dat`, bytes);
            pageFiles.set(`${r}.dat`, bytes);
        }),
    );
    mod = await freshModule();
    draw(true);

    setupForm(rounds, matchChoices(mod.ccall('gx_choices', 'string', [], [])));
    applySettings(loadSettings());
    for (const [id, key] of [['size', 'size'], ['aspect', 'aspect']]) {
        $(id).addEventListener('change', (e) => {
            view[key] = e.target.value;
            saveSettings({ [key]: view[key] });
            layout();
            canvas.focus();
        });
    }
    $('volume').addEventListener('input', (e) => setSound(Number(e.target.value), false));
    $('mute').addEventListener('change', (e) => setSound(sound.volume, e.target.checked));
    $('touch-shown').addEventListener('change', (e) => {
        showTouch(e.target.checked);
        saveSettings({ touch: e.target.checked });
    });
    $('reset').addEventListener('click', (e) => {
        e.preventDefault();
        forgetSettings();
        const form = $('setup');
        form.reset();
        form.enable();
        applySettings({});
        say('The page\'s settings are back to their defaults.');
    });
    $('pause').addEventListener('click', () => setPaused(!paused));
    $('paused').addEventListener('click', () => setPaused(false));
    touch = setupTouch({
        pad: $('pad'),
        buttons: [$('fire'), $('quit'), $('yes')],
        yes: $('yes'),
        quit: $('quit'),
        send: (code, down) => sendKey(pageKey(code), down),
    });
    pads = setupPads({ keyOf: (pad, control) => mod._gx_pad_key(pad, control), send: sendKey });
    new ResizeObserver(layout).observe($('view'));
    $('fullscreen').addEventListener('click', toggleFullscreen);
    $('shot').addEventListener('click', screenshot);
    $('again').addEventListener('click', () => run(lastArgs, picked));
    $('start-now').addEventListener('click', () => mod._gx_room_start());
    $('copy-link').addEventListener('click', () => navigator.clipboard?.writeText($('join-link').href).catch(() => {}));
    $('change').addEventListener('click', showForm);
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('pointerdown', () => startSound());
    window.addEventListener('blur', releaseAll);
    document.addEventListener('visibilitychange', () => document.hidden && releaseAll());
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    layout();
    keepOffline();

    // A link may carry the command line: index.html?args=--seed=7 /P3 /D5 --cpu=2,
    // or a room to join (with more switches in args, if any).
    if (params.has('join')) {
        run([`--join=${params.get('join')}`, ...splitArgs(params.get('args') || '')]);
    } else if (params.has('args')) {
        run(splitArgs(params.get('args')));
    } else {
        showForm();
    }
}

api.ready = boot().catch((e) => {
    say(`The game could not be loaded: ${e.message}`, true);
    throw e;
});
