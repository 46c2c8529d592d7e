// Draws the page icon (a brand-red rounded square with a white "B") and writes it as
// app/public/favicon.ico with 16 and 32 pixel images. Run: node app/assets/make-favicon.mjs
import { writeFileSync } from "node:fs";

const RED = [0xc4, 0x00, 0x21];
const WHITE = [0xff, 0xff, 0xff];

// The letter on a 5 x 7 grid.
const GLYPH = ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."];

function pixel(size, x, y) {
  const radius = size / 5;
  const cx = Math.min(Math.max(x + 0.5, radius), size - radius);
  const cy = Math.min(Math.max(y + 0.5, radius), size - radius);
  if ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > radius ** 2) return null;
  const cell = size / 10;
  const gx = Math.floor((x - 2.5 * cell) / cell);
  const gy = Math.floor((y - 1.5 * cell) / cell);
  const on = gy >= 0 && gy < GLYPH.length && gx >= 0 && gx < 5 && GLYPH[gy][gx] === "1";
  return on ? WHITE : RED;
}

function bitmap(size) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour and mask halves
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const pixels = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const colour = pixel(size, x, size - 1 - y); // rows run bottom-up
      const at = (y * size + x) * 4;
      if (colour) {
        pixels[at] = colour[2];
        pixels[at + 1] = colour[1];
        pixels[at + 2] = colour[0];
        pixels[at + 3] = 0xff;
      }
    }
  }
  const mask = Buffer.alloc(Math.ceil(size / 32) * 4 * size); // all visible; alpha decides
  return Buffer.concat([header, pixels, mask]);
}

const sizes = [16, 32];
const images = sizes.map(bitmap);
const dir = Buffer.alloc(6 + 16 * sizes.length);
dir.writeUInt16LE(0, 0);
dir.writeUInt16LE(1, 2);
dir.writeUInt16LE(sizes.length, 4);
let offset = dir.length;
sizes.forEach((size, i) => {
  const at = 6 + 16 * i;
  dir.writeUInt8(size, at);
  dir.writeUInt8(size, at + 1);
  dir.writeUInt16LE(1, at + 4);
  dir.writeUInt16LE(32, at + 6);
  dir.writeUInt32LE(images[i].length, at + 8);
  dir.writeUInt32LE(offset, at + 12);
  offset += images[i].length;
});
writeFileSync(new URL("../public/favicon.ico", import.meta.url), Buffer.concat([dir, ...images]));
