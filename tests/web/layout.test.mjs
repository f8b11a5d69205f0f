// How big the picture is shown in the room it has (web/layout.js): whole
// factors of device pixels where they fill the room well, else blocks of
// whole pixels smoothed down; never bigger than the room.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fitPicture } from '../../web/layout.js';

test('the picture fits its room, crisp', () => {
    const cases = [
        // room (CSS px), dpr, size, aspect -> CSS size, canvas scale, smoothed
        { room: [1300, 820], dpr: 1, size: 'auto', want: [1280, 800, 1, false] }, // 2.03: whole 2
        { room: [1366, 650], dpr: 1, size: 'auto', want: [1040, 650, 2, true] }, // 1.63: whole 1 would waste too much
        { room: [1366, 650], dpr: 1, size: 'whole', want: [640, 400, 1, false] },
        { room: [1300, 820], dpr: 1, size: 'fit', want: [1300, 812.5, 3, true] },
        { room: [1280, 800], dpr: 1, size: 'fit', want: [1280, 800, 1, false] }, // exactly 2
        { room: [390, 600], dpr: 3, size: 'auto', want: [390, 243.75, 2, true] }, // a phone standing: 1.83 device px
        { room: [560, 350], dpr: 2, size: 'auto', want: [560, 350, 2, true] }, // lying: 1.75
        { room: [640, 800], dpr: 2, size: 'auto', want: [640, 400, 1, false] }, // 2 device px exactly
        { room: [300, 200], dpr: 1, size: 'whole', want: [300, 187.5, 1, true] }, // not even 1: smoothed down
        { room: [1300, 1000], dpr: 1, size: 'whole', aspect: '4:3', want: [1280, 960, 1, false] },
        { room: [1000, 1000], dpr: 1, size: 'fit', aspect: '4:3', want: [1000, 750, 2, true] },
        { room: [0, 0], dpr: 1, size: 'auto', want: [0, 0, 1, false] },
    ];
    for (const c of cases) {
        const [width, height] = c.room;
        const got = fitPicture({ width, height, dpr: c.dpr, size: c.size, aspect: c.aspect });
        const name = JSON.stringify(c);
        assert.deepEqual([got.cssWidth, got.cssHeight, got.canvasScale, got.smooth], c.want, name);
        assert.ok(got.cssWidth <= width && got.cssHeight <= height, `${name}: inside the room`);
    }
});
