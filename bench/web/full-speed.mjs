// Generations a second at full speed in the page, in Debian's chromium, headless: Ctrl+2,
// Return, then the generations counted over a few seconds after a warm-up. After
// bash tools/test-web.sh (which installs playwright-core in web/):
//   node bench/web/full-speed.mjs build/web/site [SECONDS]
import { serve } from '../../web/serve.mjs';
import { launchChromium } from '../../web/tests/browser.mjs';

const [site, seconds = '5'] = process.argv.slice(2);
const { server, url } = await serve(site);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(`${url}index.html?seed=20261218`);
  await page.waitForFunction(() => document.getElementById('kestrava').dataset.generation === '1');
  await page.keyboard.press('Control+2');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1000);
  const generation = () => page.evaluate(() => Number(document.getElementById('kestrava').dataset.generation));
  const from = await generation();
  const start = Date.now();
  await page.waitForTimeout(Number(seconds) * 1000);
  const to = await generation();
  const elapsed = (Date.now() - start) / 1000;
  console.log(`${to - from} generations in ${elapsed.toFixed(2)} s: ${((to - from) / elapsed).toFixed(0)} generations/s`);
} finally {
  await browser.close();
  server.close();
}
