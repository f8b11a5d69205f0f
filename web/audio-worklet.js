// The beeper's samples as the sound card gets them: a queue kept near its
// target, padded with silence when it runs dry and trimmed of silence when it
// grows, as the native window's sound queue is, so that the sound stays as
// close behind the picture as the slices allow.
class BeeperQueue extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const o = options.processorOptions || {};
        this.target = o.target;
        this.most = o.most;
        this.capture = o.capture ? [] : null;
        this.ring = new Float32Array(1 << 16);
        this.head = 0; // next sample to play
        this.size = 0;
        this.port.onmessage = (e) => this.message(e.data);
    }

    message(d) {
        if (d.type === 'samples') {
            this.queue(d.samples);
        } else if (d.type === 'capture') {
            const all = this.capture ? Float32Array.from(this.capture.flatMap((b) => Array.from(b))) : new Float32Array(0);
            this.port.postMessage({ type: 'capture', samples: all }, [all.buffer]);
        }
    }

    queue(block) {
        let skip = 0;
        if (this.size < this.target / 2) {
            // Ran (nearly) dry, at the start or after a stall: lead in with silence.
            this.push(new Float32Array(this.target - this.size));
        } else if (this.size + block.length > this.most) {
            // The card is slower than the clock: leave out silence where there is some.
            const excess = this.size + block.length - this.target;
            while (skip < excess && skip < block.length && block[skip] === 0) ++skip;
        }
        this.push(skip ? block.subarray(skip) : block);
    }

    push(samples) {
        const cap = this.ring.length;
        for (let i = 0; i < samples.length && this.size < cap; ++i) {
            this.ring[(this.head + this.size) % cap] = samples[i];
            ++this.size;
        }
    }

    process(inputs, outputs) {
        const out = outputs[0][0];
        const cap = this.ring.length;
        const n = Math.min(out.length, this.size);
        for (let i = 0; i < n; ++i) out[i] = this.ring[(this.head + i) % cap];
        out.fill(0, n);
        this.head = (this.head + n) % cap;
        this.size -= n;
        if (this.capture) this.capture.push(Float32Array.from(out));
        return true;
    }
}

registerProcessor('beeper-queue', BeeperQueue);
