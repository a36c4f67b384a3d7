#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A static file server for the page's site folder on 127.0.0.1, as any static host serves it: plain
// files, their types by extension, no special headers.
//   node web/serve.mjs SITE_FOLDER [PORT]     (PORT 0 or none: a free port)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import { createServer } from "node:http";
import { createReadStream, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";

const root = resolve(process.argv[2] || ".");
const port = Number(process.argv[3] || 0);
const types = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
    ".css": "text/css", ".wasm": "application/wasm", ".gz": "application/gzip", ".png": "image/png",
    ".json": "application/json",
};

const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
        response.writeHead(403).end();
        return;
    }
    try {
        if (statSync(file).isDirectory()) file = join(file, "index.html");
        const size = statSync(file).size;
        response.writeHead(200, {
            "Content-Type": types[extname(file)] || "application/octet-stream",
            "Content-Length": size,
        });
        if (request.method === "HEAD") response.end();
        else createReadStream(file).pipe(response);
    } catch {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
});
server.listen(port, "127.0.0.1", () => {
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
