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
        // Tests: every sample played, and where in the beeper's stream it came
        // from (-1 for the queue's own silence).
        this.capture = o.capture ? { samples: [], sources: [] } : null;
        this.ring = new Float32Array(1 << 16);
        this.ringSources = new Int32Array(1 << 16);
        this.head = 0; // next sample to play
        this.size = 0;
        this.port.onmessage = (e) => this.message(e.data);
    }

    message(d) {
        if (d.type === 'samples') {
            this.queue(d.samples, d.at);
        } else if (d.type === 'capture') {
            const join = (blocks, T) => {
                const all = new T(blocks.reduce((n, b) => n + b.length, 0));
                let at = 0;
                for (const b of blocks) all.set(b, (at += b.length) - b.length);
                return all;
            };
            const samples = join(this.capture ? this.capture.samples : [], Float32Array);
            const sources = join(this.capture ? this.capture.sources : [], Int32Array);
            this.port.postMessage({ type: 'capture', samples, sources }, [samples.buffer, sources.buffer]);
        }
    }

    queue(block, at) {
        let skip = 0;
        if (this.size < this.target / 2) {
            // Ran (nearly) dry, at the start or after a stall: lead in with silence.
            this.push(new Float32Array(this.target - this.size), -1);
        } else if (this.size + block.length > this.most) {
            // The card is slower than the clock: leave out silence where there is some.
            const excess = this.size + block.length - this.target;
            while (skip < excess && skip < block.length && block[skip] === 0) ++skip;
        }
        this.push(skip ? block.subarray(skip) : block, at + skip);
    }

    // source: where the first sample stands in the beeper's stream, -1 for padding.
    push(samples, source) {
        const cap = this.ring.length;
        for (let i = 0; i < samples.length && this.size < cap; ++i) {
            const at = (this.head + this.size) % cap;
            this.ring[at] = samples[i];
            this.ringSources[at] = source < 0 ? -1 : source + i;
            ++this.size;
        }
    }

    process(inputs, outputs) {
        const out = outputs[0][0];
        const cap = this.ring.length;
        const n = Math.min(out.length, this.size);
        for (let i = 0; i < n; ++i) out[i] = this.ring[(this.head + i) % cap];
        out.fill(0, n);
        if (this.capture) {
            const sources = new Int32Array(out.length).fill(-1);
            for (let i = 0; i < n; ++i) sources[i] = this.ringSources[(this.head + i) % cap];
            this.capture.samples.push(Float32Array.from(out));
            this.capture.sources.push(sources);
        }
        this.head = (this.head + n) % cap;
        this.size -= n;
        return true;
    }
}

registerProcessor('beeper-queue', BeeperQueue);
