// The rules core as the worker and the tests use it: a World, and pictures and saves read and
// written exactly, over the C functions of the WebAssembly module (kestrava-core.js). The
// browser's streams inflate and deflate the PNG image data; everything else is the module's.
'use strict';

(function (root) {
  // Deflates a zlib stream with the platform's own streams.
  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Inflates a zlib stream, reading no more than `most` bytes of it: what a picture's header
  // says its rows need, so that a small file cannot make the page hold gigabytes.
  async function inflate(bytes, most) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const out = new Uint8Array(most);
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const take = Math.min(value.length, most - size);
      out.set(value.subarray(0, take), size);
      size += take;
      if (size === most) { await reader.cancel(); break; }
    }
    return out.subarray(0, size);
  }

  class Core {
    constructor(module) {
      this.m = module;
      this.world = module._kestrava_world_new();
    }

    text(pointer) { return this.m.UTF8ToString(pointer); }
    // The last call's reason, naming `source` where the reason does not.
    failure(source = null) {
      const reason = this.text(this.m._kestrava_error());
      return new Error(source && !reason.startsWith(`${source}: `) ? `${source}: ${reason}` : reason);
    }

    // A copy of `bytes` in the module's memory, handed to `use`, then freed.
    withBytes(bytes, use) {
      const at = this.m._malloc(Math.max(bytes.length, 1));
      this.m.HEAPU8.set(bytes, at);
      try { return use(at, bytes.length); } finally { this.m._free(at); }
    }
    withString(text, use) {
      const size = this.m.lengthBytesUTF8(text) + 1;
      const at = this.m._malloc(size);
      this.m.stringToUTF8(text, at, size);
      try { return use(at); } finally { this.m._free(at); }
    }

    factions() {
      const m = this.m;
      const list = [];
      for (let k = 1; k <= m._kestrava_faction_count(); ++k) {
        const packed = m._kestrava_faction_colour(k);
        list.push({
          number: k,
          caption: this.text(m._kestrava_faction_caption(k)),
          colour: [packed & 255, (packed >> 8) & 255, (packed >> 16) & 255],
          checkBox: this.text(m._kestrava_faction_check_box(k)),
          censusBox: this.text(m._kestrava_faction_census_box(k)),
        });
      }
      return list;
    }

    mapSize() { return { width: this.m._kestrava_map_width(), height: this.m._kestrava_map_height() }; }
    clockSeed() { return this.m._kestrava_clock_seed() >>> 0; }
    groupDigits(count, separator) {
      return this.withString(separator, (s) => this.text(this.m._kestrava_group_digits(count, s)));
    }

    // A picture or a save from a file's bytes: { raster, state } as module pointers (state null
    // for a plain picture), freed with release(). Throws an Error with the programs' reason;
    // `stateFault` on it says the picture alone might still open.
    async decode(bytes, source, pictureOnly = false) {
      const m = this.m;
      const format = this.withBytes(bytes.subarray(0, 16), (at, n) =>
        this.withString(source, (s) => m._kestrava_picture_format(at, n, s)));
      if (format === 0) throw this.failure();
      if (format === 1) {
        const raster = this.withBytes(bytes, (at, n) =>
          this.withString(source, (s) => m._kestrava_raster_from_bmp(at, n, s)));
        if (!raster) throw this.failure(source);
        return { raster, state: 0 };
      }
      const reading = this.withBytes(bytes, (at, n) =>
        this.withString(source, (s) => m._kestrava_png_open(at, n, s, pictureOnly ? 0 : 1)));
      if (!reading) {
        const error = this.failure(source);
        error.stateFault = m._kestrava_png_state_fault() !== 0;
        throw error;
      }
      try {
        const deflated = m.HEAPU8.slice(m._kestrava_png_zlib(reading),
          m._kestrava_png_zlib(reading) + m._kestrava_png_zlib_size(reading));
        let inflated;
        try {
          inflated = await inflate(deflated, m._kestrava_png_inflated_size(reading));
        } catch (e) {
          throw new Error(`${source}: PNG cannot be read: the image data does not inflate (${e.message})`);
        }
        const raster = this.withBytes(inflated, (at, n) => m._kestrava_png_pixels(reading, at, n));
        if (!raster) throw this.failure(source);
        const saved = m._kestrava_png_state(reading);
        const state = saved ? m._kestrava_state_copy(saved) : 0;
        return { raster, state };
      } finally {
        m._kestrava_png_delete(reading);
      }
    }

    release({ raster, state }) {
      if (raster) this.m._kestrava_raster_delete(raster);
      if (state) this.m._kestrava_state_delete(state);
    }

    newState(seed, doubled, favour) { return this.m._kestrava_state_new(seed >>> 0, doubled >>> 0, favour ? 1 : 0); }

    // The world. `replace` takes copies: the caller still releases what it passed.
    replace(raster, state) {
      if (!this.m._kestrava_world_replace(this.world, raster, state)) throw this.failure();
    }
    step(count) {
      const censuses = this.m._kestrava_world_step(this.world, count);
      if (censuses < 0) throw this.failure();
      return censuses;
    }
    setSwitches(doubled, favour) { this.m._kestrava_world_set_switches(this.world, doubled >>> 0, favour ? 1 : 0); }
    generation() { return this.m._kestrava_world_generation(this.world); }
    size() { return { width: this.m._kestrava_world_width(this.world), height: this.m._kestrava_world_height(this.world) }; }
    stateText() { return this.text(this.m._kestrava_world_state_text(this.world)); }
    switches() {
      const state = this.m._kestrava_world_state(this.world);
      try {
        return { doubled: this.m._kestrava_state_doubled(state) >>> 0, favour: this.m._kestrava_state_favour(state) !== 0,
          seed: this.m._kestrava_state_generator(state) >>> 0 };
      } finally { this.m._kestrava_state_delete(state); }
    }
    // A raster's rows as blue, green, red (a copy).
    rasterSize(raster) {
      return { width: this.m._kestrava_raster_width(raster), height: this.m._kestrava_raster_height(raster) };
    }
    rasterBytes(raster) {
      const n = this.m._kestrava_raster_width(raster) * this.m._kestrava_raster_height(raster) * 3;
      const at = this.m._kestrava_raster_bytes(raster);
      return this.m.HEAPU8.slice(at, at + n);
    }
    mapBytes() { return this.rasterBytes(this.m._kestrava_world_map(this.world)); }
    census() {
      const at = this.m._kestrava_world_census(this.world);
      if (!at) return null;
      return Array.from(this.m.HEAP32.subarray(at >> 2, (at >> 2) + this.m._kestrava_faction_count()));
    }
    // A picture's pixels as RGBA with one packed colour (blue << 16 | green << 8 | red) clear.
    pictureRgba(raster, clear) {
      const m = this.m;
      const at = m._kestrava_raster_rgba(raster, clear >>> 0);
      const width = m._kestrava_raster_width(raster);
      const height = m._kestrava_raster_height(raster);
      return { width, height, rgba: m.HEAPU8.slice(at, at + width * height * 4) };
    }

    // The save's bytes: the same PNG with the same state chunk as the programs write.
    async save() {
      const m = this.m;
      const saving = m._kestrava_save_begin(this.world);
      if (!saving) throw this.failure();
      try {
        const rows = m.HEAPU8.slice(m._kestrava_save_rows(saving), m._kestrava_save_rows(saving) + m._kestrava_save_rows_size(saving));
        const deflated = await deflate(rows);
        const size = this.withBytes(deflated, (at, n) => m._kestrava_save_finish(saving, at, n));
        const file = m._kestrava_save_file(saving);
        return m.HEAPU8.slice(file, file + size);
      } finally {
        m._kestrava_save_delete(saving);
      }
    }
  }

  async function loadCore(factory, options = {}) {
    return new Core(await factory(options));
  }

  const api = { loadCore, Core };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.KestravaCoreApi = api;
})(typeof self !== 'undefined' ? self : globalThis);
