// SPDX-License-Identifier: MIT
// The page around the demo: loads the world, starts the program (orb.js, orb.wasm) with the canvas,
// scales the canvas by whole multiples at 4:3, shows the frame rate, the console and errors, and turns
// the on-screen buttons into the demo's keys.
//
// Settings in the address: ?timedemo=SCRIPT (the keys of SCRIPT, unpaced, and the timedemo's line in
// the page), ?fps=N (display refreshes a second, default 30), ?explore (explorer mode: walking by time,
// Comma/Period step sideways, F flies), ?gated (every key read waits for orbPage.grant(n): the test in a
// browser).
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

    // marks: ms after navigation at which the world arrived, the program was ready, main began and the
    // first frame was shown (the test prints them).
    const state = { module: null, frames: 0, exited: null, width: 640, height: 480, lines: [], marks: {} };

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

    function clearFailure() {
        overlay.classList.remove("error");
        state.failed = null;
    }

    function print(line) {
        state.lines.push(line);
        consoleText.textContent += line + "\n";
        consoleText.scrollTop = consoleText.scrollHeight;
        if (line.startsWith("timedemo:")) $("result").textContent = line;
    }

    // The largest whole multiple of the frame, shown at 4:3, that fits the stage, as the window does; a
    // stage smaller than the frame (a phone) gets the largest 4:3 rectangle that fits.
    function fit() {
        const shownW = state.width, shownH = (state.width * 3) / 4;
        const box = stage.getBoundingClientRect();
        const roomW = document.fullscreenElement ? window.innerWidth : box.width;
        const roomH = document.fullscreenElement ? window.innerHeight : Math.max(window.innerHeight - box.top - 8, 120);
        const scale = Math.floor(Math.min(roomW / shownW, roomH / shownH));
        const width = scale >= 1 ? shownW * scale : Math.min(roomW, (roomH * 4) / 3);
        canvas.style.width = Math.floor(width) + "px";
        canvas.style.height = Math.floor((width * 3) / 4) + "px";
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

    // Starts a fresh program (the one before is closed first) with the world `bytes`, or with `files`
    // ({path, bytes}) in its file system and `args` that say what to build of them; `notes` open its console.
    // A fresh program instance: orb.wasm fetched and compiled (the browser does both as it arrives).
    // A program made before still prints its way out after it is closed (the exit banner): only the
    // newest is heard.
    function makeProgram() {
        const generation = (state.generation = (state.generation || 0) + 1);
        const heard = (line) => { if (generation === state.generation) print(line); };
        const module = createOrb({
            canvas,
            print: heard,
            printErr: heard,
            onAbort: (what) => { if (generation === state.generation) fail(`The program stopped: ${what}`); },
        });
        return { generation, module };
    }

    async function start(bytes, args, files = [], program = null, notes = []) {
        state.last = { bytes, args, files };
        if (state.module && state.module.orbInput) state.module.orbInput.close();
        state.module = null;
        state.frames = 0;
        state.exited = null;
        consoleText.textContent = "";
        state.lines = [];
        for (const note of notes) print(note);
        $("result").textContent = "";
        $("result").classList.remove("error");
        clearFailure();
        progress.hidden = true;
        show(files.length ? "Building your world…" : "Starting…");
        const made = program || makeProgram();
        const generation = made.generation;
        const module = await made.module;
        state.marks.programReady = performance.now();
        module.onOrbExit = (status) => {
            if (generation !== state.generation) return;
            state.exited = status;
            const result = $("result");
            if (status !== 0) {
                const last = state.lines.filter((l) => l.trim()).pop() || "";
                result.textContent = (files.length && state.frames === 0 ? "Your world could not be built: "
                                                                         : "The demo stopped with an error: ") + last;
                result.classList.add("error");
                fail(result.textContent);
            } else if (!result.textContent) {
                result.textContent = "The demo has ended (Start again runs it once more).";
            }
        };
        if (bytes) module.FS.writeFile(module.FS.cwd().replace(/\/$/, "") + "/SWORLD1.DAT", bytes);
        for (const file of files) {
            let folder = "";
            for (const part of file.path.split("/").slice(1, -1)) {
                folder += "/" + part;
                if (!module.FS.analyzePath(folder).exists) module.FS.mkdir(folder);
            }
            module.FS.writeFile(file.path, file.bytes);
        }
        module.onOrbFrame = (frames, rate) => {
            if (generation !== state.generation) return;
            state.frames = frames;
            if (frames === 1) {
                overlay.hidden = true;
                state.firstFrameMs = state.marks.firstFrame = performance.now();
            }
            if (canvas.width !== state.width || canvas.height !== state.height) {
                state.width = canvas.width;
                state.height = canvas.height;
                $("size").textContent = `${state.width} × ${state.height}`;
                fit();
            }
            $("rate").textContent = rate >= 0 ? `${rate} fps` : rate === -1 ? "idle" : "…";
            state.lastFrameMs = performance.now();
        };
        state.module = module;
        state.marks.mainStarted = performance.now();
        module.callMain(args);
        canvas.focus();
    }

    function argsFromAddress() {
        const args = [];
        if (params.has("timedemo")) args.push("--timedemo", params.get("timedemo"));
        if (params.has("fps")) args.push("--fps", params.get("fps"));
        if (params.has("gated")) args.push("--gated");
        if (params.has("explore")) args.push("--explore");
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
        // The program is fetched and compiled while the world arrives.
        const program = makeProgram();
        program.module.catch(() => {});  // a failure is said when start awaits it
        let world;
        try {
            show("Loading the world…");
            world = await fetchWorld(params.get("world") || "SWORLD1.DAT.gz");
        } catch (e) {
            fail(`The world could not be loaded: ${e.message}`);
            return;
        }
        state.world = world;
        state.marks.worldArrived = performance.now();
        try {
            await start(world, argsFromAddress(), [], program);
        } catch (e) {
            fail(`The program could not start: ${e.message || e}`);
        }
    }

    // The files of a tar archive ({name, bytes}); only regular files are taken.
    function untar(bytes) {
        const files = [];
        const text = (at, length) => {
            let end = at;
            while (end < at + length && bytes[end] !== 0) ++end;
            return new TextDecoder().decode(bytes.subarray(at, end));
        };
        for (let at = 0; at + 512 <= bytes.length && bytes[at] !== 0; ) {
            const size = parseInt(text(at + 124, 12).trim() || "0", 8);
            const type = String.fromCharCode(bytes[at + 156]);
            if (!Number.isFinite(size) || size < 0 || at + 512 + size > bytes.length) break;
            if (type === "0" || type === "\0") files.push({ name: text(at, 100), bytes: bytes.slice(at + 512, at + 512 + size) });
            at += 512 + Math.ceil(size / 512) * 512;
        }
        return files;
    }

    // The project's textures, where a scene's texture names not found beside it are looked for (as orb
    // looks in its installed textures): fetched once, when content is first built.
    const libraryFolder = "/textures";
    function fetchTextures() {
        if (!state.textures) {
            state.textures = fetch("textures.tar.gz")
                .then((response) => {
                    if (!response.ok) throw new Error(`textures.tar.gz: ${response.status} ${response.statusText}`);
                    return response.arrayBuffer();
                })
                .then((buffer) => unpack(new Uint8Array(buffer)))
                .then((bytes) => untar(bytes).map((f) => ({ path: `${libraryFolder}/${f.name}`, bytes: f.bytes })));
            state.textures.catch(() => { state.textures = null; });  // tried again with the next content
        }
        return state.textures;
    }

    // The user's own content: a world file is run as it is; a scene (with the files it names), a .vox
    // model or a height image is built in the page first, as orb builds the content it opens (its kind
    // told by its first bytes), and the camera starts where it sees the built world. The files go into
    // one folder (/content), under the relative path the browser gives with them where it gives one: a
    // scene finds the files it names beside it, and the others among the project's textures.
    async function openFiles(list) {
        const files = [];
        for (const file of list) {
            const path = "/content/" + (file.webkitRelativePath || file.name);
            files.push({ path, name: file.name.toLowerCase(), bytes: new Uint8Array(await file.arrayBuffer()) });
        }
        const pick = (test) => files.find((f) => test(f.name));
        const world = pick((n) => n.endsWith(".dat") || n.endsWith(".dat.gz"));
        // Of several files, the one the others belong to; a single file of any name is read by its kind.
        const input = pick((n) => n.endsWith(".toml")) || pick((n) => n.endsWith(".vox")) ||
                      pick((n) => n.endsWith(".png") || n.endsWith(".bmp")) || (files.length === 1 ? files[0] : null);
        try {
            if (world) {
                await start(await unpack(world.bytes), argsFromAddress());
            } else if (input) {
                show("Building your world…");
                let library = [];
                const args = ["--build", input.path];
                const notes = [];
                try {
                    library = await fetchTextures();
                    args.push("--library", libraryFolder);
                } catch (e) {
                    notes.push(`orb: the textures could not be loaded (${e.message}): a scene finds only the files beside it`);
                }
                await start(null, [...args, ...argsFromAddress()], [...files, ...library], null, notes);
            } else {
                fail(`None of ${files.map((f) => f.name).join(", ")} is a world (.dat), a scene (.toml), ` +
                     "a model (.vox) or a height image (.png, .bmp).");
            }
        } catch (e) {
            fail(`The program could not start: ${e.message || e}`);
        }
    }

    const content = $("content");
    window.addEventListener("dragover", (e) => {
        e.preventDefault();
        content.classList.add("over");
    });
    window.addEventListener("dragleave", () => content.classList.remove("over"));
    window.addEventListener("drop", (e) => {
        e.preventDefault();
        content.classList.remove("over");
        if (e.dataTransfer && e.dataTransfer.files.length) openFiles([...e.dataTransfer.files]);
    });
    $("files").addEventListener("change", (e) => {
        if (e.target.files.length) openFiles([...e.target.files]);
        e.target.value = "";
    });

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
        if (state.last) start(state.last.bytes, state.last.args, state.last.files);
    });
    const explore = $("explore");
    explore.checked = params.has("explore");
    explore.addEventListener("change", () => {
        const next = new URLSearchParams(location.search);
        if (explore.checked) next.set("explore", "");
        else next.delete("explore");
        location.search = next.toString();
    });
    // The demo draws only while a key is held: a second without a frame is idle, as in the window's title.
    setInterval(() => {
        if (state.lastFrameMs && performance.now() - state.lastFrameMs > 1000) $("rate").textContent = "idle";
    }, 500);
    window.addEventListener("resize", fit);
    document.addEventListener("fullscreenchange", fit);

    main();

    return {
        state,
        keys,
        start,
        openFiles,
        // For the test in a browser: frames shown, what the program waits for ("read": a gated key
        // read, "key": a key; null: it runs), and the grant of n more reads.
        frames: () => state.frames,
        waiting: () => (state.module && state.module.orbInput ? state.module.orbInput.waiting : null),
        grant: (n) => state.module.orbInput.grant(n),
    };
})();
