// Serves a built interface folder on a loopback address (single-page fallback to index.html).
// Given the back-end's API address, the page is told it as it loads (window.__BRUNORA_API_URL__).
import { createReadStream, existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

// The script that tells the page its back-end, written so that no text in it can end the element.
export function apiAddressScript(apiUrl) {
  const literal = JSON.stringify(apiUrl).replace(/</g, "\\u003c");
  return `<script>window.__BRUNORA_API_URL__ = ${literal};</script>`;
}

export function serveFolder(folder, port = 0, host = "127.0.0.1", apiUrl = "") {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(root, "index.html");
    if (apiUrl && file === join(root, "index.html")) {
      const page = readFileSync(file, "utf8").replace("<head>", () => `<head>${apiAddressScript(apiUrl)}`);
      res.writeHead(200, { "Content-Type": TYPES[".html"] }).end(page);
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(port, host, () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder = "dist", port = "8080"] = process.argv.slice(2);
  const server = await serveFolder(folder, Number(port), "127.0.0.1", process.env.BRUNORA_API_URL ?? "");
  console.log(`Interface served at http://127.0.0.1:${server.address().port}/`);
}
