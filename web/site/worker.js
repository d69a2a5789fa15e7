// The world runs here, off the page's thread, so the page stays responsive at full speed.
// Messages in: init, step, start, stop, speed, switches, save, open, restart.
// Messages out: pictures, ready, frame, saved, error.
'use strict';
importScripts('kestrava-core.js', 'core.js');

let core = null;
let origin = null;  // { map, state, runsFirst }: where a restart goes back to
let running = false;
let fullSpeed = false;
let tickStart = 0;  // the timer's start and the generations it has run since
let tickCount = 0;
let lastFrame = 0;
let switches = { doubled: 0, favour: false };
let switchesSeen = 0;  // the page's count of its switch messages, echoed so it drops stale frames
let separator = ',';  // the page's locale's thousands separator, for the census

const kFrameMilliseconds = 16;
const kBatchMilliseconds = 14;  // full speed: as many generations as fit in most of a frame

// A turn of the event loop without the timers' clamping.
const channel = new MessageChannel();
channel.port1.onmessage = () => runBatch();
function soon() { channel.port2.postMessage(0); }

function post(message, transfer = []) { self.postMessage(message, transfer); }
function fail(e, extra = {}) { post({ type: 'error', message: e.message || String(e), ...extra }); }

function frame() {
  lastFrame = performance.now();
  // The rows as they are (blue, green, red); the page turns only the frames it paints into
  // the canvas's form, on its own thread.
  const rows = core.mapBytes();
  const { width, height } = core.size();
  const census = core.census();
  // The switches for the next generation: the boxes as the player left them.
  const { doubled, favour } = switches;
  post({ type: 'frame', rows, width, height, generation: core.generation(),
    censusText: census && census.map((count) => core.groupDigits(count, separator)),
    running, fullSpeed, doubled, favour, switchesSeen }, [rows.buffer]);
}

function step(count) {
  core.setSwitches(switches.doubled, switches.favour);
  core.step(count);
}

function runBatch() {
  if (!running) return;
  try {
    const now = performance.now();
    if (fullSpeed) {
      do step(1); while (performance.now() - now < kBatchMilliseconds);
    } else {
      // One generation a millisecond, as the 1 ms timer runs them; those due since the last turn.
      const due = Math.floor(now - tickStart) - tickCount;
      if (due > 0) {
        const count = Math.min(due, 50);
        step(count);
        tickCount += due;
      }
    }
    if (fullSpeed || performance.now() - lastFrame >= kFrameMilliseconds) frame();
  } catch (e) {
    running = false;
    fail(e);
    frame();
    return;
  }
  if (fullSpeed) soon(); else setTimeout(runBatch, 1);
}

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function setWorld(map, state) {
  core.replace(map, state);
  const s = core.switches();
  switches = { doubled: s.doubled, favour: s.favour };
}

async function init({ seed, doubled, favour, pictures, skinPicture, clear, separator: given }) {
  separator = given;
  core = await KestravaCoreApi.loadCore(KestravaCore, {});
  const drawn = {};
  for (const name of pictures) {
    const file = await core.decode(await fetchBytes(name), name, true);
    drawn[name] = core.pictureRgba(file.raster, name === skinPicture ? clear : 0xFFFFFFFF);
    core.release(file);
  }
  post({ type: 'pictures', pictures: drawn, mapSize: core.mapSize() });
  const map = await core.decode(await fetchBytes('Map.bmp'), 'Map.bmp', true);
  const chosenSeed = seed === null ? core.clockSeed() : seed;
  const state = core.newState(chosenSeed, doubled, favour);
  origin = { map: map.raster, state, runsFirst: true };
  setWorld(origin.map, origin.state);
  post({ type: 'ready', factions: core.factions(), seed: chosenSeed, mapSize: core.mapSize() });
}

async function open({ bytes, name, pictureOnly }) {
  let file;
  try {
    file = await core.decode(bytes, name, pictureOnly);
  } catch (e) {
    fail(e, { stateFault: e.stateFault === true });
    return;
  }
  const { width, height } = core.mapSize();
  const { width: w, height: h } = core.rasterSize(file.raster);
  // Checked before anything is replaced, so a refusal keeps the current world.
  if (w > width || h > height) {
    core.release(file);
    fail(new Error(`${name}: the window shows maps of up to ${width} x ${height} pixels; this one is ${w} x ${h}`));
    return;
  }
  if (!file.state) {
    const now = core.switches();
    file.state = core.newState(now.seed, switches.doubled, switches.favour);
  }
  core.release({ raster: origin.map, state: origin.state });
  origin = { map: file.raster, state: file.state, runsFirst: false };
  setWorld(origin.map, origin.state);
  frame();
}

async function handle(data) {
  try {
    switch (data.type) {
      case 'init': await init(data); break;
      case 'step':
        if (!running) { step(1); frame(); }
        break;
      case 'start':
        if (!running) {
          running = true;
          tickStart = performance.now();
          tickCount = 0;
          runBatch();
        }
        break;
      case 'stop': running = false; frame(); break;
      case 'speed':
        fullSpeed = data.full;
        tickStart = performance.now();
        tickCount = 0;
        break;
      case 'switches':
        switches = { doubled: data.doubled >>> 0, favour: data.favour };
        switchesSeen = data.count;
        break;
      case 'save': {
        // A save keeps the boxes as they are now, which the next generation would take.
        core.setSwitches(switches.doubled, switches.favour);
        const bytes = await core.save();
        post({ type: 'saved', bytes, generation: core.generation() }, [bytes.buffer]);
        break;
      }
      case 'open': await open(data); break;
      case 'restart':
        setWorld(origin.map, origin.state);
        if (origin.runsFirst) step(1);
        frame();
        break;
    }
  } catch (e) {
    fail(e);
  }
}

// One message at a time: a click that comes while a file is being read waits for it, instead of
// being overwritten by the file's switches.
let queue = Promise.resolve();
self.onmessage = ({ data }) => { queue = queue.then(() => handle(data)); };
