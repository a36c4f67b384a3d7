#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page in a real browser (make test-web): serves the site on 127.0.0.1, opens it in headless
// Chromium (Debian's, driven by playwright-core) and checks that
// - a key script played on the page's keyboard draws, frame for frame, what the native demo records
//   for the same script (orb --headless --keys SCRIPT --record DIR): every pixel equal at each
//   checkpoint, in both display modes; so do the touch buttons and explorer mode (?explore);
// - fullscreen shows the frame at the largest whole multiple that fits;
// - a browser without WebAssembly, a world that cannot be loaded and a key script that cannot be read
//   are said in the page;
// - ?timedemo= prints the timedemo's line into the page, with the native demo's frame count;
// - a .vox model, a PNG height image and a scene alone (its textures from the page's library) picked
//   in the page are built there and drawn as orb draws them when it opens them, and a dropped broken
//   scene's error is shown with its file and line.
// It prints the time from opening the page to its first frame.
//   node web/page_test.mjs --site SITE --orb NATIVE_ORB --world SWORLD1.DAT --scratch FOLDER --npm FOLDER
// (--npm: the folder whose package.json and node_modules hold playwright-core, from package-lock.json)
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync, rmSync, existsSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(args.npm, "package.json"))("playwright-core");
for (const name of ["site", "orb", "scratch", "npm", "world"]) args[name] = resolve(args[name]);
const scratch = args.scratch;
rmSync(scratch, { recursive: true, force: true });
mkdirSync(scratch, { recursive: true });

// Chromium from the PATH, or CHROMIUM naming it.
function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
        try {
            return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
        } catch {}
    }
    throw new Error("no chromium on the PATH (scripts/install-deps.sh web installs it; CHROMIUM names another)");
}

let failures = 0;
function check(ok, what) {
    console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
    if (!ok) failures += 1;
}

// The key script, one step a key held for so many reads, and the steps after which the frames are
// compared. It walks, turns, rises, goes down to the 320 x 200 views and back, and opens and leaves
// the exit prompt.
const script = [
    ["Up", 3], ["Left", 4], ["Up", 12, "walked"], ["PgUp", 3], ["Right", 2, "rose and turned"],
    ["S", 1], ["S", 1, "320x200"], ["Up", 6], ["Left", 3, "walked in 320x200"], ["S", 1, "240x120"],
    ["B", 1], ["B", 1], ["B", 1, "back to 560x360"], ["Esc", 1, "exit prompt"], ["N", 1], ["Down", 5, "back from the prompt"],
];
const scriptText = script.map(([key, reads]) => `${key}:${reads}`).join(",");

const server = spawn(process.execPath, [join(here, "serve.mjs"), args.site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => {
        const m = /serving (\S+)/.exec(d.toString());
        if (m) resolve(m[1]);
    });
    server.on("exit", () => reject(new Error("the server did not start")));
});

const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
           "--disable-quic"],
});

try {
    // The native frames of the script.
    const recorded = join(scratch, "native");
    execFileSync(args.orb, ["--headless", "--keys", scriptText, "--world", args.world, "--dir", scratch,
                            "--record", recorded], { stdio: ["ignore", "ignore", "inherit"] });
    const nativeFrame = (n, folder = recorded) => {
        const file = join(folder, `frame-${String(n).padStart(5, "0")}.png`);
        if (!existsSync(file)) return null;
        const size = execFileSync("identify", ["-format", "%w %h", file]).toString().split(" ").map(Number);
        return { width: size[0], height: size[1], rgb: execFileSync("convert", [file, "-depth", "8", "rgb:-"]) };
    };

    // The page's frames of the same script, played on its keyboard with every read granted.
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    page.on("pageerror", (e) => check(false, `no error in the page: ${e.message}`));
    const opened = Date.now();
    await page.goto(base + "?gated");
    await page.waitForFunction(() => orbPage.frames() >= 1 && orbPage.waiting() === "read", null, { polling: 10 });
    const marks = await page.evaluate(() => orbPage.state.marks);
    console.log(`first frame ${marks.firstFrame.toFixed(0)} ms after navigation (${Date.now() - opened} ms seen by ` +
                `the test; world arrived at ${marks.worldArrived.toFixed(0)}, program ready at ` +
                `${marks.programReady.toFixed(0)}, main began at ${marks.mainStarted.toFixed(0)})`);

    const pageFrame = () => page.evaluate(() => {
        const canvas = document.getElementById("screen");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let rgb = "";
        for (let i = 0; i < data.length; i += 4) rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
        return { width: canvas.width, height: canvas.height, rgb: btoa(rgb), frames: orbPage.frames() };
    });
    const compare = async (what, folder = recorded) => {
        const shown = await pageFrame();
        const native = nativeFrame(shown.frames - 1, folder);
        if (native === null) return check(false, `${what}: the native run has a frame ${shown.frames - 1}`);
        const rgb = Buffer.from(shown.rgb, "base64");
        let differ = 0;
        for (let i = 0; i < Math.min(rgb.length, native.rgb.length); ++i) if (rgb[i] !== native.rgb[i]) ++differ;
        check(shown.width === native.width && shown.height === native.height && differ === 0 &&
              rgb.length === native.rgb.length,
              `${what}: frame ${shown.frames - 1}, ${shown.width}x${shown.height}, equal to the native frame ` +
              `(${native.width}x${native.height}, ${differ} bytes differ)`);
    };
    const keyName = { Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight", PgUp: "PageUp",
                      PgDn: "PageDown", Esc: "Escape", S: "s", B: "b", Y: "y", N: "n", F1: "F1" };
    // A step "KEY:N" of a key script holds the key for N reads and lets one more pass with it released.
    const reads = (n) => page.evaluate((n) => orbPage.grant(n), n)
        .then(() => page.waitForFunction(() => orbPage.waiting() !== null, null, { polling: 10 }));
    await compare("the first frame (help)");
    for (const [key, n, checkpoint] of script) {
        await page.keyboard.down(keyName[key]);
        await reads(n);
        await page.keyboard.up(keyName[key]);
        await reads(1);
        if (checkpoint) await compare(checkpoint);
    }

    // The touch buttons press the same keys: the script's first step, played on them in a fresh page,
    // draws the native frame of that step.
    await page.goto(base + "?gated");
    await page.waitForFunction(() => orbPage.frames() >= 1 && orbPage.waiting() === "read", null, { polling: 10 });
    const [firstKey, firstReads] = script[0];
    const button = page.locator(`#touch button[data-key="${firstKey}"]`);
    await button.dispatchEvent("pointerdown");
    await reads(firstReads);
    await button.dispatchEvent("pointerup");
    await reads(1);
    await compare(`the touch button ${firstKey}`);

    // Explorer mode (?explore) walks by time per display frame as orb --explore does.
    const explorerScript = [["Up", 6], ["Left", 4], ["Up", 6]];
    const explorerFrames = join(scratch, "explorer");
    execFileSync(args.orb, ["--headless", "--explore", "--keys", explorerScript.map(([k, n]) => `${k}:${n}`).join(","),
                            "--world", args.world, "--dir", scratch, "--record", explorerFrames], { stdio: "ignore" });
    await page.goto(base + "?gated&explore");
    await page.waitForFunction(() => orbPage.frames() >= 1 && orbPage.waiting() === "read", null, { polling: 10 });
    for (const [key, n] of explorerScript) {
        await page.keyboard.down(keyName[key]);
        await reads(n);
        await page.keyboard.up(keyName[key]);
        await reads(1);
    }
    await compare("explorer mode", explorerFrames);
    await page.close();

    // Content picked in the page is built there as orb builds the content it opens, and drawn from the
    // same camera: a .vox model, an 8-bit colour PNG as a height image (decoded by the browser in the
    // page, by libpng natively) and a scene alone, whose textures come from the page's library as
    // natively from the project's textures. orb keeps its builds in a cache under the scratch folder.
    const own = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    await own.goto(base + "?gated");
    await own.waitForFunction(() => orbPage.frames() >= 1 && orbPage.waiting() === "read", null, { polling: 10 });
    const examples = join(here, "..", "examples");
    const content = [
        ["a .vox model", join(examples, "model", "tower.vox")],
        ["a PNG height image", join(examples, "terrain", "colour.png")],
        ["a scene without its textures", join(examples, "boxes", "boxes.toml")],
    ];
    const nativeEnv = { ...process.env, XDG_CACHE_HOME: join(scratch, "cache") };
    for (const [what, file] of content) {
        const frames = join(scratch, "own-frames");
        rmSync(frames, { recursive: true, force: true });
        execFileSync(args.orb, ["--headless", "--keys", "Esc,Y", "--dir", scratch, "--record", frames, file],
                     { stdio: "ignore", env: nativeEnv });
        await own.setInputFiles("#files", file);
        const built = `orb: built /content/${basename(file)} `;
        // Drawn, or refused (the page's message goes into the check).
        await own.waitForFunction((built) => (orbPage.state.lines.some((l) => l.startsWith(built)) &&
                                              orbPage.frames() >= 1 && orbPage.waiting() === "read") ||
                                             orbPage.state.exited !== null,
                                  built, { polling: 10 });
        const refused = await own.evaluate(() => orbPage.state.failed);
        const shown = await own.evaluate(() => {
            const canvas = document.getElementById("screen");
            const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let rgb = "";
            for (let i = 0; i < data.length; i += 4) rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
            return btoa(rgb);
        });
        const native = execFileSync("convert", [join(frames, "frame-00000.png"), "-depth", "8", "rgb:-"]);
        check(!refused && Buffer.from(shown, "base64").equals(native),
              `${what} picked in the page is built there and drawn as orb draws it from the same camera` +
              (refused ? ` (refused: "${refused}")` : ""));
    }

    // Scenes with a mistake, dropped on the page: the error is shown as orb says it, with the file and
    // the line, or the file named that is neither beside the scene nor among the textures.
    const broken = [
        ["broken.toml", '[world]\nground = "grass"\nstart = [1, 2\n',
         /could not be built: orb: \/content\/broken\.toml:3:\d+: /],
        ["lost.toml", '[world]\nground = "x"\n[materials.x]\ntexture = "nowhere.bmp"\n',
         /could not be built: orb: \/content\/lost\.toml: \/content\/nowhere\.bmp: cannot open the file: /],
    ];
    for (const [name, text, said] of broken) {
        await own.evaluate(([name, text]) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([text], name));
            window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, [name, text]);
        await own.waitForFunction((name) => orbPage.state.exited !== null && orbPage.state.failed &&
                                            orbPage.state.failed.includes(name), name);
        const brokenText = await own.textContent("#overlay-text");
        check(said.test(brokenText), `a broken scene's error is shown in the page: "${brokenText}"`);
    }
    await own.close();

    // The fullscreen button: the picture at the largest whole multiple that fits the screen.
    const wide = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    await wide.goto(base);
    await wide.waitForFunction(() => orbPage.frames() >= 1);
    await wide.click("#fullscreen");
    await wide.waitForFunction(() => document.fullscreenElement !== null &&
                                     document.getElementById("screen").style.width !== "640px", null, { timeout: 5000 })
        .catch(() => {});
    const fitted = await wide.evaluate(() => {
        const c = document.getElementById("screen");
        return `${document.fullscreenElement.id} ${c.style.width} x ${c.style.height}`;
    });
    check(fitted === "stage 1280px x 960px", `fullscreen on a 1400 x 1000 screen shows the frame twice its size: ${fitted}`);
    await wide.close();

    // A browser without WebAssembly (taken away before the page's scripts run): said in the page.
    const noWasm = await browser.newPage();
    await noWasm.addInitScript(() => { delete globalThis.WebAssembly; });
    await noWasm.goto(base);
    await noWasm.waitForFunction(() => orbPage.state.failed);
    const noWasmText = await noWasm.textContent("#overlay-text");
    check(/cannot run WebAssembly/.test(noWasmText), `a browser without WebAssembly is told so in the page: "${noWasmText}"`);
    await noWasm.close();

    // A world that is not there, and a bad timedemo script: said in the page.
    const missing = await browser.newPage();
    await missing.goto(base + "?world=nothing-here.gz");
    await missing.waitForFunction(() => orbPage.state.failed);
    const missingText = await missing.textContent("#overlay-text");
    check(/world could not be loaded.*404/.test(missingText), `a missing world is said in the page: "${missingText}"`);
    await missing.close();

    const badScript = await browser.newPage();
    await badScript.goto(base + "?timedemo=Up:x");
    await badScript.waitForFunction(() => orbPage.state.exited !== null);
    const badText = await badScript.textContent("#result");
    check((await badScript.evaluate(() => orbPage.state.exited)) === 2 && /error: orb: --timedemo: .*Up:x/.test(badText),
          `a bad key script is said in the page: "${badText}"`);
    await badScript.close();

    // The README's timedemo: the page draws as many frames as the native demo, and says so in its line.
    const timedemoScript = "Up:10,Left:40,Up:30,Right:20,PgUp:10,Up:30,Esc,Y";
    const nativeLine = execFileSync(args.orb, ["--timedemo", timedemoScript, "--threads", "1", "--world", args.world,
                                                "--dir", scratch]).toString().trim().split("\n").pop();
    const timedemo = await browser.newPage();
    await timedemo.goto(base + "?timedemo=" + encodeURIComponent(timedemoScript));
    await timedemo.waitForFunction(() => orbPage.state.exited !== null, null, { timeout: 60000 });
    const line = await timedemo.textContent("#result");
    const frames = (text) => (/^timedemo: (\d+) frames, [0-9.]+ seconds, [0-9.]+ fps$/.exec(text) || [])[1];
    check(frames(line) !== undefined && frames(line) === frames(nativeLine),
          `the timedemo's line in the page: "${line}" (native, one thread: "${nativeLine}")`);
    await timedemo.close();
} finally {
    await browser.close();
    server.kill();
    if (failures === 0) rmSync(scratch, { recursive: true, force: true });
}
console.log(failures === 0 ? "all passed" : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
