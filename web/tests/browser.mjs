// Debian's chromium (the one on PATH; never a downloaded one), headless, for the page's tests
// and its benchmark.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

function browserOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const folder of (process.env.PATH ?? '').split(delimiter)) {
      if (folder && existsSync(join(folder, name))) return join(folder, name);
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium)');
}

export function launchChromium() {
  return chromium.launch({
    executablePath: browserOnPath(),
    // The sandbox stays on but for root, where chromium cannot start with it.
    chromiumSandbox: process.getuid?.() !== 0,
    // Without these, chromium keeps reaching for hosts this closed network refuses.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}
