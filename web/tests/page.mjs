// The page in Debian's chromium, headless, driven by Playwright: its look from a screenshot,
// the keys, saves against kestrava-sim both ways, and a refused file.
//   node page.mjs SITE_DIR KESTRAVA_SIM ASSETS_DIR
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { coreOfSite, opened, runSim } from './fixtures.mjs';
import { launchChromium } from './browser.mjs';
import { serve } from '../serve.mjs';

const [site, sim, assets] = process.argv.slice(2).map((p) => resolve(p));
const core = await coreOfSite(site);
const layout = JSON.parse(readFileSync(join(site, 'layout.json'), 'utf8'));
const work = mkdtempSync(join(tmpdir(), 'kestrava-page-'));

const { server, url } = await serve(site);
const browser = await launchChromium();

let failures = 0;
async function check(name, body) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 }, acceptDownloads: true });
  const page = await context.newPage();
  page.on('filechooser', () => {});
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await body(page);
    assert.deepEqual(errors, [], 'the page raised errors');
    console.log(`ok: ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAILED: ${name}\n${e.stack}`);
    await page.screenshot({ path: join(work, `${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
  } finally {
    await context.close();
  }
}

async function generation(page) {
  return Number(await page.locator('#kestrava').getAttribute('data-generation'));
}
async function waitForGeneration(page, n) {
  await page.waitForFunction((g) => document.getElementById('kestrava').dataset.generation === String(g), n);
}
async function load(page, query) {
  await page.goto(`${url}index.html${query}`);
  await waitForGeneration(page, 1);
}
async function download(page, key) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press(key)]);
  const path = join(work, 'download.png');
  await file.saveAs(path);
  return readFileSync(path);
}
// Ctrl+O and the file chooser it opens. The chooser is caught from the page's start (see check),
// so none opens unseen before a listener is there.
async function openFile(page, path) {
  const chosen = new Promise((done) => page.once('filechooser', (chooser) => done(chooser.setFiles(path))));
  await page.keyboard.press('Control+o');
  await chosen;
}
// A file dropped on the window, as a player drags one from a file manager.
async function dropFile(page, name, bytes) {
  await page.evaluate(({ name, data }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], name));
    document.getElementById('kestrava').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, { name, data: [...bytes] });
}
function controlOf(name) { return layout.controls.find((c) => c.name === name); }

// One generation of the seeded world, natively, as the page shows it first.
const seed = 20261218;
runSim(sim, ['--seed', String(seed), '--double', '3,7', '--generations', '1', '--out', join(work, 'first.bmp')]);
const first = core.rasterBytes((await core.decode(readFileSync(join(work, 'first.bmp')), 'first.bmp')).raster);

try {
  await check('the look: skin, map at its place, panel colours and captions, buttons', async (page) => {
    await load(page, `?seed=${seed}&double=3,7`);
    await page.waitForTimeout(200);  // the frame is painted at the next animation frame
    const box = await page.locator('#kestrava').boundingBox();
    assert.equal(box.width, layout.width);
    assert.equal(box.height, layout.height);
    const shot = await page.screenshot({ clip: box, path: join(work, 'look.png') });
    // The screenshot is read by the core's own PNG reader: every pixel as the browser drew it.
    const taken = await core.decode(shot, 'screenshot.png', true);
    const { width } = core.rasterSize(taken.raster);
    const pixels = core.rasterBytes(taken.raster);
    core.release(taken);
    const at = (x, y) => { const i = (y * width + x) * 3; return [pixels[i + 2], pixels[i + 1], pixels[i]]; };
    const { x: mx, y: my } = layout.mapOrigin;
    // The map: the first generation, exactly, at its place.
    let wrong = 0;
    for (let y = 0; y < 512; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = (y * 640 + x) * 3;
        const [r, g, b] = at(mx + x, my + y);
        if (r !== first[i + 2] || g !== first[i + 1] || b !== first[i]) wrong++;
      }
    }
    assert.equal(wrong, 0, `${wrong} map pixels differ from kestrava-sim's first generation`);
    // The skin: its magenta is clear (the page shows through), the parchment is the skin's.
    const skin = await core.decode(readFileSync(join(assets, 'Skin.bmp')), 'Skin.bmp');
    const skinPixels = core.rasterBytes(skin.raster);
    core.release(skin);
    const skinAt = (x, y) => { const i = (y * layout.width + x) * 3; return [skinPixels[i + 2], skinPixels[i + 1], skinPixels[i]]; };
    assert.deepEqual(skinAt(0, 0), [255, 0, 255], 'the skin\'s corner is its transparent colour');
    assert.notDeepEqual(at(0, 0), [255, 0, 255], 'the transparent colour shows');
    for (const [x, y] of [[700, 20], [600, 560], [850, 300]]) {
      if (skinAt(x, y).join() === '255,0,255') continue;
      assert.deepEqual(at(x, y), skinAt(x, y), `skin pixel (${x}, ${y})`);
    }
    // The census boxes in their factions' colours, the check boxes' parchment, the captions.
    for (const f of core.factions()) {
      const c = controlOf(f.censusBox);
      assert.deepEqual(at(c.Left + c.Width - 4, c.Top + c.Height / 2), f.colour, `census box of faction ${f.number}`);
      const k = controlOf(f.checkBox);
      assert.deepEqual(at(k.Left + k.Width - 2, k.Top + 1), k.Color, `check box of faction ${f.number}`);
      assert.equal(await page.locator(`[data-control="${f.checkBox}"]`).innerText(), f.caption);
    }
    const favour = controlOf('CheckBox21');
    assert.deepEqual(at(favour.Left + favour.Width - 2, favour.Top + 1), favour.Color);
    assert.equal(await page.locator('[data-control="CheckBox21"]').innerText(), favour.Caption);
    // Faction 14's figures are white; the others are not.
    const colourOf = (name) => page.locator(`[data-control="${name}"]`).evaluate((e) => getComputedStyle(e).color);
    const factions = core.factions();
    assert.equal(await colourOf(factions[layout.whiteFiguresFaction - 1].censusBox), 'rgb(255, 255, 255)');
    assert.notEqual(await colourOf(factions[0].censusBox), 'rgb(255, 255, 255)');
    // The three picture buttons: the left 57 columns of their pictures, with their tool-tips.
    for (const name of ['Image1', 'Image2', 'Image3']) {
      const c = controlOf(name);
      assert.equal(await page.locator(`[data-control="${name}"]`).getAttribute('title'), c.Hint);
      const picture = await core.decode(readFileSync(join(assets, c.Picture.file)), c.Picture.file);
      const p = core.rasterBytes(picture.raster);
      const pw = core.rasterSize(picture.raster).width;
      core.release(picture);
      let differ = 0;
      for (let y = 0; y < c.Height; ++y) {
        for (let x = 0; x < c.Width; ++x) {
          const i = (y * pw + x) * 3;
          if (at(c.Left + x, c.Top + y).join() !== [p[i + 2], p[i + 1], p[i]].join()) differ++;
        }
      }
      assert.equal(differ, 0, `${name}: ${differ} pixels differ from ${c.Picture.file}`);
    }
    // The check boxes the address named are ticked; the census is empty until the 11th.
    assert.equal(await page.locator(`[data-control="${factions[2].checkBox}"] input`).isChecked(), true);
    assert.equal(await page.locator(`[data-control="${factions[3].checkBox}"] input`).isChecked(), false);
    assert.equal(await page.locator(`[data-control="${factions[0].censusBox}"]`).inputValue(), '');
    assert.match(await page.locator('#kestrava-seed').innerText(), new RegExp(`${seed}`));
  });

  await check('keys: Space steps, Return starts and stops, the census every eleventh', async (page) => {
    await load(page, `?seed=${seed}`);
    for (let i = 0; i < 10; ++i) await page.keyboard.press('Space');
    await waitForGeneration(page, 11);
    await page.waitForTimeout(100);
    const census = await page.locator(`[data-control="${core.factions()[0].censusBox}"]`).inputValue();
    assert.match(census, /^\d{1,3}(,\d{3})*$/, `census "${census}" grouped by threes`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => Number(document.getElementById('kestrava').dataset.generation) > 100);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('kestrava').dataset.running === 'false');
    const stopped = await generation(page);
    await page.waitForTimeout(300);
    assert.equal(await generation(page), stopped, 'stopped means no more generations');
    await page.keyboard.press('Space');
    await waitForGeneration(page, stopped + 1);
    // The stop button stops, the start button starts.
    await page.locator('[data-control="Image2"]').click();
    await page.waitForFunction((g) => Number(document.getElementById('kestrava').dataset.generation) > g + 50, stopped);
    await page.locator('[data-control="Image3"]').click();
    await page.waitForFunction(() => document.getElementById('kestrava').dataset.running === 'false');
  });

  await check('Ctrl+S saves the seeded world as kestrava-sim writes it', async (page) => {
    await load(page, `?seed=${seed}&double=3,7&favour=1`);
    for (let i = 0; i < 24; ++i) await page.keyboard.press('Space');
    await waitForGeneration(page, 25);
    const saved = await download(page, 'Control+s');
    const out = join(work, 'native.png');
    runSim(sim, ['--seed', String(seed), '--double', '3,7', '--favour', '--generations', '25', '--out', out]);
    const page_ = await opened(core, saved, 'page save');
    const theirs = await opened(core, readFileSync(out), out);
    assert.ok(Buffer.compare(page_.raster, theirs.raster) === 0, 'the rasters differ');
    assert.equal(page_.state, theirs.state);
  });

  await check('a kestrava-sim save opens in the page and goes on exactly, a box ticked from the next generation', async (page) => {
    const save = join(work, 'sim-save.png');
    runSim(sim, ['--seed', '99', '--double', '5', '--generations', '40', '--out', save]);
    await load(page, '?seed=1');
    await openFile(page, save);
    await waitForGeneration(page, 40);
    assert.equal(await page.locator(`[data-control="${core.factions()[4].checkBox}"] input`).isChecked(), true);
    // A box ticked between generations counts from the next one: as if the run had gone on
    // from the save with the two factions doubled.
    await page.locator(`[data-control="${core.factions()[8].checkBox}"] input`).check();
    await page.locator('#kestrava').focus();  // Space on a focused box would tick it instead
    for (let i = 0; i < 15; ++i) await page.keyboard.press('Space');
    await waitForGeneration(page, 55);
    assert.equal(await page.locator(`[data-control="${core.factions()[8].checkBox}"] input`).isChecked(), true);
    const saved = await download(page, 'Control+s');
    const out = join(work, 'native-55.png');
    runSim(sim, ['--map', save, '--double', '5,9', '--generations', '15', '--out', out]);
    const mine = await opened(core, saved, 'page save');
    const theirs = await opened(core, readFileSync(out), out);
    assert.ok(Buffer.compare(mine.raster, theirs.raster) === 0, 'the rasters differ');
    assert.equal(mine.state, theirs.state);
  });

  await check('a file that is no map is refused with its reason, and the world goes on', async (page) => {
    await load(page, '?seed=3');
    const cases = [
      ['notes.txt', Buffer.from('just some words\n'), /notes\.txt: not a BMP or PNG file/],
      ['photo.jpg', Buffer.from([0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10]), /photo\.jpg: JPEG is refused: lossy compression/],
      ['cut.png', readFileSync(join(work, 'native.png')).subarray(0, 100), /cut\.png: .*(cut short|claims)/],
    ];
    for (const [i, [name, bytes, reason]] of cases.entries()) {
      const path = join(work, name);
      writeFileSync(path, bytes);
      // The first by Ctrl+O, the others dropped on the page and given to the file input.
      if (i === 0) await openFile(page, path);
      else if (i === 1) await dropFile(page, name, bytes);
      else await page.setInputFiles('#kestrava-file', path);
      const text = page.locator('#kestrava-message-text');
      await text.waitFor({ state: 'visible' });
      assert.match(await text.innerText(), reason);
      await page.keyboard.press('Escape');
    }
    await page.keyboard.press('Space');
    await waitForGeneration(page, 2);
  });

  await check('the right-click menu is the window\'s, and works', async (page) => {
    await load(page, '?seed=4');
    await page.locator('#kestrava-skin').click({ button: 'right', position: { x: 300, y: 300 } });
    const items = await page.locator('#kestrava-menu button span').allInnerTexts();
    assert.deepEqual(items.slice(0, 2), ['開始／停止', '1世代進める']);
    await page.locator('#kestrava-menu button[data-action="step"]').click();
    await waitForGeneration(page, 2);
    assert.equal(await page.locator('#kestrava-menu').isHidden(), true);
  });

  await check('Ctrl+R, Ctrl+1 and Ctrl+2, F1, and the exit button', async (page) => {
    await load(page, `?seed=${seed}&double=3,7`);
    for (let i = 0; i < 5; ++i) await page.keyboard.press('Space');
    await waitForGeneration(page, 6);
    // A restart goes back to the seeded world and its first generation.
    await page.keyboard.press('Control+r');
    await waitForGeneration(page, 1);
    const saved = await opened(core, await download(page, 'Control+s'), 'restarted');
    assert.ok(Buffer.compare(Buffer.from(saved.raster), Buffer.from(first)) === 0, 'the restart is not the first generation');
    await page.keyboard.press('Control+2');
    assert.equal(await page.locator('#kestrava').getAttribute('data-speed'), 'full');
    await page.keyboard.press('Control+1');
    assert.equal(await page.locator('#kestrava').getAttribute('data-speed'), 'timer');
    await page.keyboard.press('F1');
    const about = await page.locator('#kestrava-message-text').innerText();
    assert.match(about, /Ctrl\+S\t保存/);
    assert.ok(about.startsWith(`Kestrava ${layout.version}\n`), about);
    await page.keyboard.press('Escape');
    // Exit stops the run and says the game is over; start does nothing after it.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('kestrava').dataset.running === 'true');
    await page.locator('[data-control="Image1"]').click();
    await page.waitForFunction(() => document.getElementById('kestrava').dataset.running === 'false');
    assert.match(await page.locator('#kestrava-message-text').innerText(), /ゲームは終わりました/);
    const over = await generation(page);
    await page.locator('#kestrava-message-ok').click();
    await page.locator('[data-control="Image2"]').click();
    await page.waitForTimeout(300);
    assert.equal(await generation(page), over);
  });
} finally {
  await browser.close();
  server.close();
  if (failures === 0) rmSync(work, { recursive: true, force: true });
  else console.log(`screenshots and files kept in ${work}`);
}
if (failures) process.exit(1);
