// What the page remembers between visits (size, pixels, touch buttons,
// sound, the last match's form) in the browser's local storage. A storage
// that is missing, full or holds something else is treated as empty.
const KEY = 'gloobix.settings';

export function loadSettings() {
    try {
        const s = JSON.parse(localStorage.getItem(KEY));
        return s && typeof s === 'object' && !Array.isArray(s) ? s : {};
    } catch {
        return {};
    }
}

export function saveSettings(change) {
    try {
        localStorage.setItem(KEY, JSON.stringify({ ...loadSettings(), ...change }));
    } catch {
        // Not remembered; the page works as before.
    }
}

export function forgetSettings() {
    try {
        localStorage.removeItem(KEY);
    } catch {
        // Nothing kept.
    }
}

// A form's fields by name, as kept: values, and ticks of check boxes. Picked
// files are not kept (the page could not read them again).
export function formState(form) {
    const state = {};
    for (const el of form.elements) {
        if (!el.name || el.type === 'file' || el.type === 'submit') continue;
        state[el.name] = el.type === 'checkbox' ? el.checked : el.value;
    }
    return state;
}

// Puts a kept state back where it still fits: a choice the form no longer
// offers leaves the field as it is.
export function restoreForm(form, state) {
    if (!state || typeof state !== 'object') return;
    for (const el of form.elements) {
        if (!el.name || !(el.name in state) || el.type === 'file') continue;
        const v = state[el.name];
        if (el.type === 'checkbox') {
            el.checked = v === true;
        } else if (el instanceof HTMLSelectElement) {
            if ([...el.options].some((o) => o.value === v)) el.value = v;
        } else if (typeof v === 'string') {
            el.value = v;
            if (!el.checkValidity()) el.value = el.defaultValue;
        }
    }
}
