// The browser build's rules core under Node against the native kestrava-sim: the same map,
// seed and switches give the same raster and state after the same generations, and each one's
// save continues exactly in the other.
//   node differential.mjs SITE_DIR KESTRAVA_SIM ASSETS_DIR
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { coreOfSite, opened, runSim } from './fixtures.mjs';

const [site, sim, assets] = process.argv.slice(2).map((p) => resolve(p));

const core = await coreOfSite(site);
const work = mkdtempSync(join(tmpdir(), 'kestrava-web-'));

function doubledMask(list) { return list.reduce((mask, k) => mask | (1 << (k - 1)), 0); }

const map = readFileSync(join(assets, 'Map.bmp'));
const cases = [
  { seed: 1, doubled: [], favour: false, generations: 1 },
  { seed: 20261218, doubled: [3, 7], favour: true, generations: 233 },
  { seed: 4294967295, doubled: [1, 14, 20], favour: false, generations: 1500 },
];

try {
  for (const c of cases) {
    const label = `seed ${c.seed}, double ${c.doubled.join(',') || '-'}, favour ${c.favour}, ${c.generations} generations`;
    const start = await core.decode(map, 'Map.bmp');
    const state = core.newState(c.seed, doubledMask(c.doubled), c.favour);
    core.replace(start.raster, state);
    core.release({ ...start, state });
    core.step(c.generations);
    const web = { raster: core.mapBytes(), state: core.stateText() };

    const out = join(work, 'native.png');
    runSim(sim, ['--seed', String(c.seed), ...(c.doubled.length ? ['--double', c.doubled.join(',')] : []),
      ...(c.favour ? ['--favour'] : []), '--generations', String(c.generations), '--out', out]);
    const theirs = await opened(core, readFileSync(out), out);
    assert.ok(Buffer.compare(theirs.raster, web.raster) === 0, `${label}: rasters differ`);
    assert.equal(theirs.state, web.state, `${label}: states differ`);

    // The page's save, continued natively, against the native run continued in the core.
    const pageSave = join(work, 'page.png');
    writeFileSync(pageSave, await core.save());
    const continued = join(work, 'continued.png');
    runSim(sim, ['--map', pageSave, '--generations', '37', '--out', continued]);
    const reopened = await core.decode(readFileSync(out), out);
    core.replace(reopened.raster, reopened.state);
    core.release(reopened);
    core.step(37);
    const there = await opened(core, readFileSync(continued), continued);
    assert.ok(Buffer.compare(there.raster, core.mapBytes()) === 0, `${label}: continued rasters differ`);
    assert.equal(there.state, core.stateText(), `${label}: continued states differ`);
    console.log(`same world: ${label}, and 37 more from each one's save`);
  }

  // The census: the counts shown at a census generation are kestrava-sim's for that generation,
  // and they stay shown until the next census generation.
  const csv = join(work, 'census.csv');
  runSim(sim, ['--seed', '7', '--double', '2', '--generations', '30', '--census', csv, '--out', join(work, 'c.bmp')]);
  const rows = readFileSync(csv, 'utf8').trim().split('\n').slice(1).map((line) => line.split(',').map(Number));
  const start = await core.decode(map, 'Map.bmp');
  const state = core.newState(7, doubledMask([2]), false);
  core.replace(start.raster, state);
  core.release({ ...start, state });
  assert.equal(core.census(), null, 'no census before the first census generation');
  assert.equal(core.step(10), 0);
  assert.equal(core.census(), null, 'no census in the first ten generations');
  assert.equal(core.step(1), 1, 'the eleventh generation is the census\'s');
  assert.deepEqual(core.census(), rows[10].slice(1), 'the census of generation 11');
  assert.equal(core.step(15), 1, 'one census generation, the 22nd, in the 15 after');
  assert.deepEqual(core.census(), rows[21].slice(1), 'the census shown after 26 is the 22nd\'s');
  console.log('census on the 11th and 22nd generations, as kestrava-sim counts them');
} finally {
  rmSync(work, { recursive: true, force: true });
}
