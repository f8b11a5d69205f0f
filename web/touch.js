// The touch buttons: each is a key held as long as a finger is on it, as the
// keyboard's are, and several fingers hold several keys (keypad 4 held while
// keypad 5 is tapped). The pad is one surface: the finger's direction from
// its middle picks up, down, left or right, and sliding round it changes the
// key held without lifting.
const PAD_CODES = { up: 'TouchUp', down: 'TouchDown', left: 'TouchLeft', right: 'TouchRight' };
// Inside this share of the pad's half width from its middle no key is held.
const PAD_DEAD = 0.2;

export function padDirection(dx, dy, half) {
    if (Math.hypot(dx, dy) < half * PAD_DEAD) return null;
    if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 'right' : 'left';
    return dy > 0 ? 'down' : 'up';
}

// send(code, down) passes a key on; the pad holds its ring and a mark for
// each direction (data-code), the buttons carry their codes, Yes and Quit
// among them.
export function setupTouch({ pad, buttons, yes, quit, send }) {
    const held = new Map(); // code -> fingers on it
    const fingers = new Map(); // pointer id -> code
    const shown = new Map([...pad.querySelectorAll('[data-code]'), ...buttons].map((el) => [el.dataset.code, el]));

    function press(code) {
        const n = held.get(code) || 0;
        held.set(code, n + 1);
        if (n === 0) {
            shown.get(code)?.classList.add('down');
            send(code, true);
        }
    }
    function release(code) {
        const n = held.get(code) || 0;
        if (n === 0) return;
        held.set(code, n - 1);
        if (n === 1) {
            shown.get(code)?.classList.remove('down');
            send(code, false);
        }
    }
    function hold(id, code) {
        const was = fingers.get(id) ?? null;
        if (was === code) return;
        // One direction at a time: the old key goes up before the new one goes down.
        if (was) release(was);
        if (code) {
            press(code);
            fingers.set(id, code);
        } else {
            fingers.delete(id);
        }
    }

    // From the ring's middle; the pad's whole cell around it takes fingers too.
    const ring = pad.querySelector('.ring') ?? pad;
    const padCode = (e) => {
        const r = ring.getBoundingClientRect();
        const dir = padDirection(e.clientX - (r.left + r.width / 2), e.clientY - (r.top + r.height / 2), r.width / 2);
        return dir ? PAD_CODES[dir] : null;
    };
    const lift = (e) => hold(e.pointerId, null);

    const begin = (el, codeOf) => {
        el.addEventListener('pointerdown', (e) => {
            e.preventDefault(); // no focus taken from the game, no mouse events made up
            el.setPointerCapture?.(e.pointerId);
            hold(e.pointerId, codeOf(e));
        });
        el.addEventListener('pointerup', lift);
        el.addEventListener('pointercancel', lift);
        el.addEventListener('lostpointercapture', lift);
        el.addEventListener('contextmenu', (e) => e.preventDefault());
    };
    begin(pad, padCode);
    pad.addEventListener('pointermove', (e) => fingers.has(e.pointerId) && hold(e.pointerId, padCode(e)));
    for (const b of buttons) begin(b, () => b.dataset.code);

    return {
        // Everything was let go at once (the page lost the focus, a pause).
        releaseAll() {
            fingers.clear();
            held.clear();
            for (const el of shown.values()) el.classList.remove('down');
        },
        // Yes stands only while the quit prompt does; Quit answers No then. A
        // finger still on Yes when the prompt goes holds it until lifted.
        setPrompt(up) {
            if (yes.classList.contains('shown') === up) return;
            yes.classList.toggle('shown', up);
            quit.textContent = up ? 'No' : 'Quit';
        },
    };
}
