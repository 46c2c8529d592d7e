#!/usr/bin/env node
// Sizes of the built interface, and the limits they must keep.
//
// - The first script: the module script the entry document starts, with every chunk it imports
//   statically (all of that runs before anything is drawn). Plain bytes, and Brotli at the
//   quality the host packs its documents with.
// - The whole interface: every file the packed documents serve (the entry document, the scripts,
//   the style sheets, fonts and images; source maps are not among them), in plain bytes.
//
// KB here are 1024 bytes.
//
// The first script is under both its limits, at about 396 KB (110 KB Brotli), with the formatted
// fields' editing in place and the memoised text field the sign-in shares. It holds what the
// sign-in screen needs to draw: React DOM (about 200 KB), the toolkit's views, styles and press
// handling (about 70 KB), i18next (about 49 KB), the sign-in screens, the session and the start-up
// tasks. The HTTP engine (apisauce with axios, about 50 KB) is a chunk that the client asks for as
// soon as it is made, so it is there before any request; the registration screen, seldom opened,
// and the drawing of the alert box are chunks of their own.
//
// The whole interface is under its limit, at about 1310 KB (with the drafts kept by target, lost
// answers told by the write layer and the outcomes read back on their own): besides the first script it carries
// the navigation libraries with the toolkit's animation and list views, which the signed-in screens
// share (about 230 KB), the five faces of the text font (about 65 KB), the QR decoder in the
// scanner's own chunk (about 41 KB), the session's keyed store (TanStack Query, about 30 KB, in the
// signed-in navigator's chunk: the sign-in does not need it), the screens themselves, and in the
// entry document the sign-in as drawn at build time (about 14 KB).
//
// While a size is over its limit the build holds it under a ceiling a little above its size today
// (`guards`), so that it does not grow; a ceiling is lowered whenever a size falls, and becomes the
// limit itself once the size is under it. All three sizes are under their limits.
//
//   node scripts/interface-size.mjs [dist] [--check]
// prints the sizes against the limits; with --check it exits with 1 when a size passes its ceiling.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, gzipSync, constants as zlib } from "node:zlib";

export const limits = { firstScriptKb: 400, firstScriptBrotliKb: 120, wholeInterfaceKb: 1330 };

/**
 * The ceilings the build holds: for a size over its limit, its size today rounded up; for one under
 * it, the limit itself.
 */
export const guards = { firstScriptKb: 400, firstScriptBrotliKb: 120, wholeInterfaceKb: 1330 };

const mark = (value, limit) => (value < limit ? "✓" : "✗");

const kb = (bytes) => bytes / 1024;

export const brotliSize = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [zlib.BROTLI_PARAM_QUALITY]: zlib.BROTLI_MAX_QUALITY,
      [zlib.BROTLI_PARAM_LGWIN]: zlib.BROTLI_MAX_WINDOW_BITS,
      [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;

function listFiles(folder) {
  return readdirSync(folder, { recursive: true })
    .map((name) => path.join(folder, String(name)))
    .filter((file) => statSync(file).isFile() && !file.endsWith(".map"));
}

/** The chunks a script imports statically (`import ... from "./x.js"`, `import "./x.js"`). */
function staticImports(code) {
  const found = [];
  for (const m of code.matchAll(
    /(?:^|[;}\s])(?:import|export)\s*(?:[\w$*{}\s,]*?\s*from\s*)?["']([^"']+\.js)["']/g,
  ))
    found.push(m[1]);
  return found;
}

/** The entry script and every chunk reached from it through static imports, by path in `dist`. */
export function firstScriptFiles(dist) {
  const html = readFileSync(path.join(dist, "index.html"), "utf8");
  const entry = html.match(
    /<script[^>]*\stype="module"[^>]*\ssrc="([^"]+)"|<script[^>]*\ssrc="([^"]+)"[^>]*\stype="module"/,
  );
  const source = entry?.[1] ?? entry?.[2];
  if (!source) throw new Error(`no module script in ${path.join(dist, "index.html")}`);
  const files = [path.join(dist, source.replace(/^\//, ""))];
  for (const file of files) {
    for (const spec of staticImports(readFileSync(file, "utf8"))) {
      const next = spec.startsWith("/")
        ? path.join(dist, spec.slice(1))
        : path.resolve(path.dirname(file), spec);
      if (!files.includes(next)) files.push(next);
    }
  }
  return files;
}

export function interfaceSizes(dist) {
  const first = firstScriptFiles(dist);
  const script = Buffer.concat(first.map((file) => readFileSync(file)));
  const files = listFiles(dist);
  const all = files.map((file) => readFileSync(file));
  return {
    firstScript: first.map((file) => path.relative(dist, file)).join(" + "),
    firstScriptKb: kb(script.length),
    firstScriptBrotliKb: kb(brotliSize(script)),
    firstScriptGzipKb: kb(gzipSync(script, { level: 9 }).length),
    files: files.length,
    chunks: files.filter((file) => file.endsWith(".js")).length - first.length,
    wholeInterfaceKb: kb(all.reduce((sum, bytes) => sum + bytes.length, 0)),
    wholeInterfaceBrotliKb: kb(all.reduce((sum, bytes) => sum + brotliSize(bytes), 0)),
  };
}

/**
 * The lines that describe the sizes, with ✓ or ✗ against each limit, and what the build refuses:
 * the sizes over their ceilings (none when all are kept).
 */
export function describeSizes(sizes) {
  const raw = sizes.firstScriptKb;
  const brotli = sizes.firstScriptBrotliKb;
  const whole = sizes.wholeInterfaceKb;
  const lines = [
    `first script ${sizes.firstScript}: ${raw.toFixed(1)} KB ${mark(raw, limits.firstScriptKb)} (limit ${limits.firstScriptKb} KB), ${brotli.toFixed(1)} KB Brotli ${mark(brotli, limits.firstScriptBrotliKb)} (limit ${limits.firstScriptBrotliKb} KB), ${sizes.firstScriptGzipKb.toFixed(1)} KB gzip`,
    `whole interface: ${sizes.files} files (${sizes.chunks} script chunks besides the first), ${whole.toFixed(1)} KB ${mark(whole, limits.wholeInterfaceKb)} (limit ${limits.wholeInterfaceKb} KB), ${sizes.wholeInterfaceBrotliKb.toFixed(1)} KB Brotli`,
  ];
  if (raw >= limits.firstScriptKb || brotli >= limits.firstScriptBrotliKb)
    lines.push(
      `first script over its limits: held by the build under ${guards.firstScriptKb} KB and ${guards.firstScriptBrotliKb} KB Brotli so that it does not grow`,
    );
  if (whole >= limits.wholeInterfaceKb)
    lines.push(`whole interface over its limit: held by the build under ${guards.wholeInterfaceKb} KB`);
  const passed = [];
  if (raw >= guards.firstScriptKb)
    passed.push(`the first script is ${raw.toFixed(1)} KB, not under ${guards.firstScriptKb} KB`);
  if (brotli >= guards.firstScriptBrotliKb)
    passed.push(
      `the first script is ${brotli.toFixed(1)} KB compressed, not under ${guards.firstScriptBrotliKb} KB`,
    );
  if (whole >= guards.wholeInterfaceKb)
    passed.push(`the whole interface is ${whole.toFixed(1)} KB, not under ${guards.wholeInterfaceKb} KB`);
  return { lines, passed };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const check = args.includes("--check");
  const dist = path.resolve(args.find((a) => !a.startsWith("--")) ?? "dist");
  const { lines, passed } = describeSizes(interfaceSizes(dist));
  for (const line of lines) console.log(`  ${line}`);
  for (const line of passed) console.error(`SIZE LIMIT PASSED: ${line}`);
  if (check && passed.length > 0) {
    console.error(
      "Keep what only signed-in screens use out of the start-up path (lazyScreen, dynamic import) and heavy libraries inside the screens that need them.",
    );
    process.exit(1);
  }
}
