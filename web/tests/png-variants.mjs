// The page's PNG reader against the programs' (libpng's) on every layout a map may come in:
// grey, palette, true colour, with and without alpha, 1 to 16 bits, every row filter, Adam7,
// transparency keys, and damaged files. Each picture is opened by kestrava-sim and by the core;
// both must give the same raster, or both refuse it (transparent pixels with the same words).
//   node png-variants.mjs SITE_DIR KESTRAVA_SIM
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import assert from 'node:assert/strict';
import { coreOfSite } from './fixtures.mjs';

const [site, sim] = process.argv.slice(2).map((p) => resolve(p));
const core = await coreOfSite(site);
const work = mkdtempSync(join(tmpdir(), 'kestrava-png-'));

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data, { badCrc = false } = {}) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE((crc(out.subarray(4, 8 + data.length)) ^ (badCrc ? 1 : 0)) >>> 0, 8 + data.length);
  return out;
}

const channelsOf = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
// One row of samples (numbers) packed at `depth` bits.
function packRow(samples, depth) {
  if (depth === 16) {
    const out = Buffer.alloc(samples.length * 2);
    samples.forEach((s, i) => out.writeUInt16BE(s, 2 * i));
    return out;
  }
  const out = Buffer.alloc(Math.ceil(samples.length * depth / 8));
  samples.forEach((s, i) => { out[(i * depth) >> 3] |= s << (8 - depth - ((i * depth) & 7)); });
  return out;
}
// Filters a packed row with filter type `f` against the row above.
function filterRow(row, above, f, bpp) {
  const out = Buffer.alloc(row.length + 1);
  out[0] = f;
  for (let i = 0; i < row.length; ++i) {
    const a = i >= bpp ? row[i - bpp] : 0;
    const b = above ? above[i] : 0;
    const c = i >= bpp && above ? above[i - bpp] : 0;
    let p = 0;
    if (f === 1) p = a;
    else if (f === 2) p = b;
    else if (f === 3) p = (a + b) >> 1;
    else if (f === 4) {
      const q = a + b - c;
      const pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
      p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    out[i + 1] = (row[i] - p) & 255;
  }
  return out;
}
const adam7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// pixels[y][x] is an array of `channels` samples.
function png({ width, height, depth, colorType, pixels, palette, trns, interlaced = false,
  badIdatCrc = false, cutImageData = false, filterOverride = null, extra = [], trailing = 0 }) {
  const channels = channelsOf[colorType];
  const bpp = Math.max(1, (channels * depth) >> 3);
  const passes = interlaced ? adam7 : [[0, 0, 1, 1]];
  const rows = [];
  let n = 0;
  for (const [x0, y0, dx, dy] of passes) {
    let above = null;
    for (let y = y0; y < height; y += dy) {
      const samples = [];
      for (let x = x0; x < width; x += dx) samples.push(...pixels[y][x]);
      if (!samples.length) continue;
      const row = packRow(samples, depth);
      rows.push(filterRow(row, above, filterOverride ?? n++ % 5, bpp));
      above = row;
    }
  }
  let data = deflateSync(Buffer.concat([...rows, Buffer.alloc(trailing)]));
  if (cutImageData) data = data.subarray(0, data.length >> 1);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([depth, colorType, 0, 0, interlaced ? 1 : 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    chunk('IHDR', header),
    ...(palette ? [chunk('PLTE', Buffer.from(palette.flat()))] : []),
    ...(trns ? [chunk('tRNS', Buffer.from(trns))] : []),
    ...extra,
    chunk('IDAT', data, { badCrc: badIdatCrc }),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A small picture of `channels` samples a pixel from a fixed pseudo-random sequence.
function picture(width, height, channels, top, sample = null) {
  let s = 12345;
  const next = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s >>> 8; };
  return Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) =>
    Array.from({ length: channels }, (_, c) => (sample ? sample(x, y, c, next) : next() % (top + 1)))));
}
const opaqueAlpha = (top) => (x, y, c, next) => (c === 0 || c < 3 ? next() % (top + 1) : top);
const be16 = (...values) => values.flatMap((v) => [v >> 8, v & 255]);

const palette = [[0, 58, 82], [80, 80, 80], [0, 128, 0], [41, 49, 16], [52, 75, 245], [255, 255, 255]];
const cases = [];
for (const depth of [1, 2, 4, 8, 16]) {
  cases.push([`grey ${depth}`, { width: 19, height: 9, depth, colorType: 0, pixels: picture(19, 9, 1, 2 ** depth - 1) }]);
}
for (const depth of [1, 2, 4, 8]) {
  const colours = palette.slice(0, Math.min(palette.length, 2 ** depth));
  cases.push([`palette ${depth}`, { width: 17, height: 6, depth, colorType: 3, palette: colours,
    pixels: picture(17, 6, 1, colours.length - 1) }]);
}
cases.push(['palette 8, indices past the palette', { width: 9, height: 5, depth: 8, colorType: 3,
  palette: palette.slice(0, 3), pixels: picture(9, 5, 1, 5) }]);
cases.push(['palette 1 of one colour, index 1 past it', { width: 9, height: 5, depth: 1, colorType: 3,
  palette: palette.slice(4, 5), pixels: picture(9, 5, 1, 1) }]);
cases.push(['palette with a clear colour never used', { width: 9, height: 5, depth: 8, colorType: 3,
  palette, trns: [255, 255, 255, 255, 255, 0], pixels: picture(9, 5, 1, 4) }]);
cases.push(['palette with a clear colour used', { width: 9, height: 5, depth: 8, colorType: 3,
  palette, trns: [255, 128], pixels: picture(9, 5, 1, 5) }]);
for (const depth of [8, 16]) {
  cases.push([`true colour ${depth}`, { width: 11, height: 7, depth, colorType: 2, pixels: picture(11, 7, 3, 2 ** depth - 1) }]);
  cases.push([`grey and alpha ${depth}, opaque`, { width: 11, height: 7, depth, colorType: 4,
    pixels: picture(11, 7, 2, 2 ** depth - 1, (x, y, c, next) => (c === 0 ? next() % 2 ** depth : 2 ** depth - 1)) }]);
  cases.push([`true colour and alpha ${depth}, opaque`, { width: 11, height: 7, depth, colorType: 6,
    pixels: picture(11, 7, 4, 2 ** depth - 1, opaqueAlpha(2 ** depth - 1)) }]);
}
cases.push(['grey and alpha 8, one pixel at 254', { width: 5, height: 3, depth: 8, colorType: 4,
  pixels: picture(5, 3, 2, 255, (x, y, c) => (c === 0 ? 100 : x === 2 && y === 1 ? 254 : 255)) }]);
cases.push(['true colour and alpha 16, alpha 65407 rounds to opaque', { width: 5, height: 3, depth: 16, colorType: 6,
  pixels: picture(5, 3, 4, 65535, (x, y, c) => (c < 3 ? 1000 * (x + y + c) : 65407)) }]);
cases.push(['true colour and alpha 16, alpha 65406 is not opaque', { width: 5, height: 3, depth: 16, colorType: 6,
  pixels: picture(5, 3, 4, 65535, (x, y, c) => (c < 3 ? 1000 * (x + y + c) : x === 4 ? 65406 : 65535)) }]);
cases.push(['grey 8 keyed, the key unused', { width: 6, height: 4, depth: 8, colorType: 0, trns: be16(7),
  pixels: picture(6, 4, 1, 255, (x, y) => 10 + x + y) }]);
cases.push(['grey 8 keyed, the key used', { width: 6, height: 4, depth: 8, colorType: 0, trns: be16(12),
  pixels: picture(6, 4, 1, 255, (x, y) => 10 + x + y) }]);
cases.push(['true colour 8 keyed, the key used', { width: 6, height: 4, depth: 8, colorType: 2, trns: be16(1, 2, 3),
  pixels: picture(6, 4, 3, 255, (x, y, c) => (x === 3 && y === 2 ? c + 1 : 50)) }]);
cases.push(['true colour 16 keyed, the key unused', { width: 6, height: 4, depth: 16, colorType: 2, trns: be16(1, 2, 3),
  pixels: picture(6, 4, 3, 65535, (x, y, c) => 300 * (x + c)) }]);
cases.push(['true colour 8, Adam7', { width: 13, height: 11, depth: 8, colorType: 2, interlaced: true, pixels: picture(13, 11, 3, 255) }]);
cases.push(['palette 2, Adam7', { width: 10, height: 9, depth: 2, colorType: 3, interlaced: true, palette: palette.slice(0, 4),
  pixels: picture(10, 9, 1, 3) }]);
cases.push(['grey 16, Adam7, 3 x 2', { width: 3, height: 2, depth: 16, colorType: 0, interlaced: true, pixels: picture(3, 2, 1, 65535) }]);
cases.push(['image data that inflates 64 MB past its rows', { width: 8, height: 8, depth: 8, colorType: 2,
  pixels: picture(8, 8, 3, 255), trailing: 64 << 20 }]);
cases.push(['a wide map', { width: 640, height: 512, depth: 8, colorType: 2, pixels: picture(640, 512, 3, 255, (x, y, c) => palette[(x >> 5 ^ y >> 4) % 6][c]) }]);
// Damaged pictures: both refuse them (the words differ where libpng's are its own).
const damaged = [
  ['image data cut short', { width: 8, height: 8, depth: 8, colorType: 2, pixels: picture(8, 8, 3, 255), cutImageData: true }],
  ['image data CRC wrong', { width: 8, height: 8, depth: 8, colorType: 2, pixels: picture(8, 8, 3, 255), badIdatCrc: true }],
  ['row filter 7', { width: 8, height: 8, depth: 8, colorType: 2, pixels: picture(8, 8, 3, 255), filterOverride: 7 }],
  ['palette without PLTE', { width: 8, height: 8, depth: 8, colorType: 3, pixels: picture(8, 8, 1, 3) }],
];

function native(file) {
  const out = join(work, 'out.bmp');
  const run = spawnSync(sim, ['--quiet', '--map', file, '--generations', '0', '--out', out], { encoding: 'utf8' });
  return run.status === 0 ? { raster: readFileSync(out) } : { error: run.stderr.trim() };
}
async function mine(bytes, name) {
  try {
    const file = await core.decode(bytes, name, true);
    const raster = core.rasterBytes(file.raster);
    core.release(file);
    return { raster };
  } catch (e) {
    return { error: e.message };
  }
}

try {
  for (const [label, recipe] of [...cases, ...damaged]) {
    const name = join(work, 'variant.png');
    const bytes = png(recipe);
    writeFileSync(name, bytes);
    const theirs = native(name);
    const ours = await mine(bytes, name);
    if (theirs.error) {
      assert.ok(ours.error, `${label}: kestrava-sim refuses it (${theirs.error}), the page opens it`);
      if (/transparent pixels/.test(theirs.error)) assert.ok(theirs.error.includes(ours.error), `${label}: "${ours.error}" against "${theirs.error}"`);
      console.log(`both refuse: ${label}: ${ours.error}`);
      continue;
    }
    assert.ok(!ours.error, `${label}: the page refuses what kestrava-sim opens: ${ours.error}`);
    const bmp = await core.decode(theirs.raster, 'out.bmp');
    const expected = core.rasterBytes(bmp.raster);
    core.release(bmp);
    assert.ok(Buffer.compare(Buffer.from(expected), Buffer.from(ours.raster)) === 0, `${label}: the pixels differ`);
    console.log(`same pixels: ${label}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
