// SPDX-License-Identifier: MIT
// The page around the demo: loads the world, starts the program (orb.js, orb.wasm) with the canvas,
// scales the canvas by whole multiples at 4:3, shows the frame rate, the console and errors, and turns
// the on-screen buttons into the demo's keys.
//
// Settings in the address: ?timedemo=SCRIPT (the keys of SCRIPT, unpaced, and the timedemo's line in
// the page), ?fps=N (display refreshes a second, default 30), ?gated (every key read waits for
// orbPage.grant(n): the test in a browser).
"use strict";

window.orbPage = (() => {
    const $ = (id) => document.getElementById(id);
    const canvas = $("screen");
    const stage = $("stage");
    const overlay = $("overlay");
    const overlayText = $("overlay-text");
    const progress = $("progress");
    const consoleText = $("console");
    const params = new URLSearchParams(location.search);

    // The demo's keys by the names of its key scripts: set-1 make code and the 0xE0 prefix.
    const keys = {
        Up: [0x48, true], Down: [0x50, true], Left: [0x4b, true], Right: [0x4d, true],
        PgUp: [0x49, true], PgDn: [0x51, true], S: [0x1f, false], B: [0x30, false],
        F1: [0x3b, false], Esc: [0x01, false], Y: [0x15, false], N: [0x31, false],
    };

    const state = { module: null, frames: 0, exited: null, width: 640, height: 480, lines: [] };

    function show(text) {
        overlayText.textContent = text;
        overlay.hidden = false;
    }

    function fail(text) {
        show(text);
        overlay.classList.add("error");
        progress.hidden = true;
        state.failed = text;
    }

    function print(line) {
        state.lines.push(line);
        consoleText.textContent += line + "\n";
        consoleText.scrollTop = consoleText.scrollHeight;
        if (line.startsWith("timedemo:")) $("result").textContent = line;
    }

    // The largest whole multiple of the frame, shown at 4:3, that fits the stage; at least 1.
    function fit() {
        const shownW = state.width, shownH = (state.width * 3) / 4;
        const box = stage.getBoundingClientRect();
        const roomW = document.fullscreenElement ? window.innerWidth : box.width;
        const roomH = document.fullscreenElement ? window.innerHeight : Math.max(window.innerHeight - box.top - 8, shownH);
        const scale = Math.max(1, Math.floor(Math.min(roomW / shownW, roomH / shownH)));
        canvas.style.width = shownW * scale + "px";
        canvas.style.height = shownH * scale + "px";
    }

    // Fetches url with progress into one Uint8Array; gzipped data (a .gz file served as it stands) is
    // unpacked by the browser. A host that unpacks it on the way itself hands over the world as it is.
    async function fetchWorld(url) {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
        const total = Number(response.headers.get("Content-Length")) || 0;
        const reader = response.body.getReader();
        const chunks = [];
        let seen = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            chunks.push(value);
            seen += value.byteLength;
            if (total > 0) progress.value = Math.min(1, seen / total);
        }
        const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
        return unpack(bytes);
    }

    async function unpack(bytes) {
        if (bytes.length < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }

    // Starts a fresh program with the world `bytes` (the one before is closed first).
    async function start(bytes, args) {
        if (state.module && state.module.orbInput) state.module.orbInput.close();
        state.module = null;
        state.frames = 0;
        state.exited = null;
        consoleText.textContent = "";
        state.lines = [];
        $("result").textContent = "";
        $("result").classList.remove("error");
        show("Starting…");
        const module = await createOrb({
            canvas,
            print,
            printErr: print,
            onAbort: (what) => fail(`The program stopped: ${what}`),
        });
        module.onOrbExit = (status) => {
            state.exited = status;
            const result = $("result");
            if (status !== 0) {
                result.textContent = "The demo stopped with an error: " + (state.lines.filter((l) => l.trim()).pop() || "");
                result.classList.add("error");
            } else if (!result.textContent) {
                result.textContent = "The demo has ended (Start again runs it once more).";
            }
        };
        module.FS.writeFile(module.FS.cwd().replace(/\/$/, "") + "/SWORLD1.DAT", bytes);
        module.onOrbFrame = (frames, rate) => {
            state.frames = frames;
            if (frames === 1) {
                overlay.hidden = true;
                state.firstFrameMs = performance.now();
            }
            if (canvas.width !== state.width || canvas.height !== state.height) {
                state.width = canvas.width;
                state.height = canvas.height;
                $("size").textContent = `${state.width} × ${state.height}`;
                fit();
            }
            $("rate").textContent = rate >= 0 ? `${rate} fps` : rate === -1 ? "idle" : "…";
        };
        state.module = module;
        module.callMain(args);
        canvas.focus();
    }

    function argsFromAddress() {
        const args = [];
        if (params.has("timedemo")) args.push("--timedemo", params.get("timedemo"));
        if (params.has("fps")) args.push("--fps", params.get("fps"));
        if (params.has("gated")) args.push("--gated");
        return args;
    }

    async function main() {
        $("size").textContent = "640 × 480";
        fit();
        if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
            fail("This browser cannot run WebAssembly, which Orb's page needs.");
            return;
        }
        if (typeof createOrb !== "function") {
            fail("The program orb.js could not be loaded.");
            return;
        }
        if (typeof DecompressionStream !== "function") {
            fail("This browser cannot unpack the world (no DecompressionStream).");
            return;
        }
        let world;
        try {
            show("Loading the world…");
            world = await fetchWorld(params.get("world") || "SWORLD1.DAT.gz");
        } catch (e) {
            fail(`The world could not be loaded: ${e.message}`);
            return;
        }
        state.world = world;
        try {
            await start(world, argsFromAddress());
        } catch (e) {
            fail(`The program could not start: ${e.message || e}`);
        }
    }

    for (const button of document.querySelectorAll("#touch button")) {
        const [code, extended] = keys[button.dataset.key];
        const press = (down) => (e) => {
            e.preventDefault();
            if (state.module && state.module.orbInput) state.module.orbInput.press(code, extended, down);
        };
        button.addEventListener("pointerdown", press(true));
        button.addEventListener("pointerup", press(false));
        button.addEventListener("pointercancel", press(false));
        button.addEventListener("pointerleave", (e) => { if (e.buttons) press(false)(e); });
        button.addEventListener("contextmenu", (e) => e.preventDefault());
    }
    $("fullscreen").addEventListener("click", () => {
        if (document.fullscreenElement) document.exitFullscreen();
        else stage.requestFullscreen().catch(() => {});
        canvas.focus();
    });
    $("restart").addEventListener("click", () => {
        if (state.world) start(state.world, argsFromAddress());
    });
    window.addEventListener("resize", fit);
    document.addEventListener("fullscreenchange", fit);

    main();

    return {
        state,
        keys,
        start,
        // For the test in a browser: frames shown, what the program waits for ("read": a gated key
        // read, "key": a key; null: it runs), and the grant of n more reads.
        frames: () => state.frames,
        waiting: () => (state.module && state.module.orbInput ? state.module.orbInput.waiting : null),
        grant: (n) => state.module.orbInput.grant(n),
    };
})();
