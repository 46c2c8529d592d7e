// Builds the interface's print modules (print-entry.js) into one classic script with Vite and the
// project's own configuration, for the host's page and for Node alike. It defines the global
// `BrunoraPrint`.
import path from "node:path";
import vm from "node:vm";
import zlib from "node:zlib";
import { build } from "vite";
import { repoRoot } from "./support.mjs";

export async function buildPrintBundle() {
  const result = await build({
    configFile: path.join(repoRoot, "vite.config.ts"),
    root: repoRoot,
    logLevel: "warn",
    mode: "production",
    publicDir: false,
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: false,
      emptyOutDir: false,
      lib: {
        entry: path.join(repoRoot, "e2e/host/print-entry.js"),
        formats: ["iife"],
        name: "BrunoraPrint",
        fileName: () => "print.js",
      },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]).flatMap((r) => r.output);
  const chunk = outputs.find((o) => o.type === "chunk");
  if (!chunk) throw new Error("the print bundle was not built");
  return chunk.code;
}

/** The bundle's exports evaluated in Node (the builders are pure; storage falls back to memory). */
export function loadInNode(code) {
  const warn = console.warn;
  console.warn = () => {};
  try {
    return vm.runInThisContext(`(() => {\n${code}\n;return BrunoraPrint;\n})()`);
  } finally {
    console.warn = warn;
  }
}

/** Defines `window.BrunoraPrint` in the host's page. */
export async function loadInPage(driver, code) {
  await driver.executeScript(`${code}\n;window.BrunoraPrint = BrunoraPrint;`);
}

/**
 * A small PNG logo drawn here pixel by pixel (a dark diamond on a transparent ground), with its
 * RGBA pixels so that the raster the page makes of it can be worked out without a browser.
 */
export function diamondLogo(width = 120, height = 60) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      if (Math.abs(x - width / 2) + Math.abs(y - height / 2) < height / 2 - 5)
        rgba.set([0xc4, 0x00, 0x21, 0xff], (y * width + x) * 4);
    }
  const rows = [];
  for (let y = 0; y < height; y++)
    rows.push(Buffer.from([0]), rgba.subarray(y * width * 4, (y + 1) * width * 4));
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body) >>> 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  // The page draws the logo over white into a surface a whole number of bytes wide.
  const bytesPerRow = Math.ceil(width / 8);
  const surface = Buffer.alloc(bytesPerRow * 8 * height * 4, 0xff);
  for (let y = 0; y < height; y++)
    rgba.copy(surface, y * bytesPerRow * 8 * 4, y * width * 4, (y + 1) * width * 4);
  for (let i = 0; i < surface.length; i += 4)
    if (surface[i + 3] === 0) surface.set([0xff, 0xff, 0xff, 0xff], i);
  return { base64: png.toString("base64"), surface, bytesPerRow, height };
}
