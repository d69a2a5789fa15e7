// What the page's tests share: the core loaded from the built site, kestrava-sim runs, and
// a file's raster and state as the core reads them.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(import.meta.url);

// Reading the .wasm here keeps the loader from fetching it (Node's fetch takes no file names).
export async function coreOfSite(site) {
  const { loadCore } = require(join(site, 'core.js'));
  return loadCore(require(join(site, 'kestrava-core.js')),
    { wasmBinary: readFileSync(join(site, 'kestrava-core.wasm')) });
}

export function runSim(sim, args) {
  execFileSync(sim, ['--quiet', ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}

// A file's raster rows and, for a save, its state's text.
export async function opened(core, bytes, name) {
  const file = await core.decode(bytes, name);
  try {
    const raster = core.rasterBytes(file.raster);
    let state = null;
    if (file.state) {
      core.replace(file.raster, file.state);
      state = core.stateText();
    }
    return { raster, state };
  } finally {
    core.release(file);
  }
}
