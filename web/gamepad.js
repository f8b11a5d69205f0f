// Game pads through the browser's Gamepad API, read once a slice. Only pads
// in the browser's standard layout are read, as the window takes only the
// pads it knows the buttons of; which button does what is the machine's
// side (host/web/keymap.cpp), so the page and the window bind them alike.
// The left stick counts as the d-pad past the window's press point and until
// it comes back inside its release point (host/sdl/keymap.h).
const STICK_PRESS = 16000 / 32767;
const STICK_RELEASE = 8000 / 32767;
const BUTTONS = 17;
// Stick directions are controls past the buttons: up, down, left, right.
const STICK = { up: 17, down: 18, left: 19, right: 20 };

// keyOf(pad, control): the host key, or -1; send(key, down) passes it on.
export function setupPads({ keyOf, send }) {
    const held = new Map(); // pad index -> Set of controls held
    let seen = false;

    window.addEventListener('gamepadconnected', () => {
        seen = true;
    });

    function set(pad, control, down) {
        const mine = held.get(pad);
        if (down === mine.has(control)) return;
        const key = keyOf(pad, control);
        if (key < 0) return;
        if (down) mine.add(control);
        else mine.delete(control);
        send(key, down);
    }

    function stickAxis(pad, v, low, high) {
        if (v <= -STICK_PRESS) set(pad, low, true);
        if (v > -STICK_RELEASE) set(pad, low, false);
        if (v >= STICK_PRESS) set(pad, high, true);
        if (v < STICK_RELEASE) set(pad, high, false);
    }

    return {
        poll() {
            if (!seen || !navigator.getGamepads) return;
            const pads = navigator.getGamepads();
            const present = new Set();
            for (const p of pads) {
                if (!p || !p.connected || p.mapping !== 'standard') continue;
                present.add(p.index);
                if (!held.has(p.index)) held.set(p.index, new Set());
                for (let b = 0; b < Math.min(BUTTONS, p.buttons.length); ++b) set(p.index, b, p.buttons[b].pressed);
                if (p.axes.length >= 2) {
                    stickAxis(p.index, p.axes[0], STICK.left, STICK.right);
                    stickAxis(p.index, p.axes[1], STICK.up, STICK.down);
                }
            }
            // What a pad that went away held is let go.
            for (const [pad, controls] of held) {
                if (present.has(pad)) continue;
                for (const c of [...controls]) set(pad, c, false);
                held.delete(pad);
            }
        },
        // Everything was let go at once.
        forget() {
            for (const controls of held.values()) controls.clear();
        },
    };
}
