// How big the picture is shown in the room it has, in device pixels, so that
// it stays crisp: a whole number of device pixels for each machine pixel
// where that fills the room well enough, else sharp scaling (each machine
// pixel drawn as a block of whole pixels on a larger canvas, which the
// browser then smooths down to the size asked for, so no pixel comes out
// wider than its neighbour and one-pixel drops never fall between samples).
export const WIDTH = 640;
export const HEIGHT = 400;

// A whole factor is kept in `auto` when it fills at least this share of the
// room's side; below it the picture would leave too much unused.
export const WHOLE_SHARE = 0.8;

// room: the CSS pixels free for the picture; dpr: device pixels per CSS
// pixel; size: 'auto', 'whole' or 'fit'; aspect: 'square' or '4:3'.
// Returns the CSS size to show, the canvas's own scale (machine pixels drawn
// as blocks of that many) and whether the browser smooths the last step.
export function fitPicture({ width, height, dpr = 1, size = 'auto', aspect = 'square' }) {
    const shownHeight = aspect === '4:3' ? 480 : HEIGHT;
    const room = Math.max(0, Math.min((width * dpr) / WIDTH, (height * dpr) / shownHeight));
    const whole = Math.floor(room);
    const useWhole = whole >= 1 && (size === 'whole' || (size === 'auto' && whole >= room * WHOLE_SHARE));
    const factor = useWhole ? whole : room;
    // A factor within a hundredth of a whole one is drawn as that whole one.
    const sharp = !useWhole && Math.abs(factor - Math.round(factor)) > 0.01;
    const shown = sharp || useWhole ? factor : Math.round(factor);
    return {
        cssWidth: (WIDTH * shown) / dpr,
        cssHeight: (shownHeight * shown) / dpr,
        canvasScale: sharp ? Math.max(1, Math.ceil(factor)) : 1,
        smooth: sharp,
    };
}
