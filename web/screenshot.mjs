#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The README's picture of the page (docs/web-page.png): the site served on 127.0.0.1, opened in headless
// Chromium, a few steps and a turn played on its keyboard, the page taken while the turn is held.
//   node web/screenshot.mjs --site SITE --npm FOLDER --out FILE     (after make test-web)
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(resolve(args.npm), "package.json"))("playwright-core");
const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();

const server = spawn(process.execPath, [join(here, "serve.mjs"), args.site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((done) => server.stdout.on("data", (d) => {
    const m = /serving (\S+)/.exec(d.toString());
    if (m) done(m[1]);
}));
const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
           "--disable-quic"],
});
try {
    const page = await browser.newPage({ viewport: { width: 1100, height: 820 } });
    await page.goto(base);
    await page.waitForFunction(() => orbPage.frames() >= 1);
    await page.keyboard.down("ArrowUp");
    await page.waitForTimeout(400);
    await page.keyboard.up("ArrowUp");
    await page.keyboard.down("ArrowLeft");  // held past a second, so that the page shows the frame rate
    await page.waitForTimeout(1300);
    await page.screenshot({ path: args.out });
} finally {
    await browser.close();
    server.kill();
}
