// The window in the page: the skin, the map, the faction panel and the buttons, laid out from
// layout.json (made from the window's stored description at build time), with the world run by
// worker.js. The page keeps no rules of its own: it shows what the worker sends.
'use strict';

const root = document.getElementById('kestrava');
const worker = new Worker('worker.js');
const controls = {};  // by the description's control names
let layout = null;
let factions = [];
let skin = null;      // the skin's canvas context, and the bare skin under the map
let bareSkin = null;
let pending = null;   // the latest frame, drawn at the next animation frame
let running = false;
let fullSpeed = false;
let gameOver = false;

const groupSeparator = new Intl.NumberFormat().formatToParts(1000)
  .find((part) => part.type === 'group')?.value ?? ',';

function rgb([r, g, b]) { return `rgb(${r}, ${g}, ${b})`; }
function place(element, c) {
  Object.assign(element.style, { left: `${c.Left}px`, top: `${c.Top}px`, width: `${c.Width}px`, height: `${c.Height}px` });
  element.dataset.control = c.name;
  root.appendChild(element);
  controls[c.name] = element;
  return element;
}

function build() {
  root.style.width = `${layout.width}px`;
  root.style.height = `${layout.height}px`;
  root.style.fontSize = `${-layout.font.height}px`;
  root.style.fontFamily = `"${layout.font.name}", "MS PGothic", "IPAPGothic", "IPAGothic", sans-serif`;
  for (const c of layout.controls) {
    if (c.type === 'TFormRgn') {
      const canvas = place(document.createElement('canvas'), c);
      canvas.width = c.Width;
      canvas.height = c.Height;
      canvas.id = 'kestrava-skin';
    } else if (c.type === 'TImage') {
      const canvas = place(document.createElement('canvas'), c);
      canvas.width = c.Width;
      canvas.height = c.Height;
      canvas.className = 'button';
      canvas.title = c.Hint;
      canvas.setAttribute('role', 'button');
      canvas.setAttribute('aria-label', c.Hint);
      canvas.addEventListener('click', () => actions[c.OnClick]());
    } else if (c.type === 'TEdit') {
      const box = place(document.createElement('input'), c);
      box.readOnly = c.ReadOnly === true;
      box.className = 'census';
      box.style.background = rgb(c.Color);
      box.tabIndex = 1 + c.TabOrder;
    } else if (c.type === 'TCheckBox') {
      const label = place(document.createElement('label'), c);
      label.className = 'switch';
      label.style.setProperty('--width', `${c.Width}px`);
      label.style.background = rgb(c.Color);
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.tabIndex = 1 + c.TabOrder;
      box.addEventListener('change', sendSwitches);
      const caption = document.createElement('span');
      caption.textContent = c.Caption;
      label.append(box, caption);
    }
  }
}

function checkBoxOf(name) { return controls[name].querySelector('input'); }
const favourBox = () => checkBoxOf('CheckBox21');

let switchesSent = 0;
function sendSwitches() {
  let doubled = 0;
  factions.forEach((f, i) => { if (checkBoxOf(f.checkBox).checked) doubled |= 1 << i; });
  worker.postMessage({ type: 'switches', doubled: doubled >>> 0, favour: favourBox().checked,
    count: ++switchesSent });
}

function showSwitches(doubled, favour) {
  factions.forEach((f, i) => { checkBoxOf(f.checkBox).checked = ((doubled >>> i) & 1) === 1; });
  favourBox().checked = favour;
}

function drawPicture(canvas, { width, height, rgba }) {
  const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// Rows of blue, green, red as the canvas's opaque red, green, blue, alpha.
function imageOfRows(rows, width, height) {
  const image = new ImageData(width, height);
  const out = image.data;
  for (let i = 0, o = 0; i < rows.length; i += 3, o += 4) {
    out[o] = rows[i + 2];
    out[o + 1] = rows[i + 1];
    out[o + 2] = rows[i];
    out[o + 3] = 255;
  }
  return image;
}

function drawFrame() {
  const f = pending;
  pending = null;
  if (!f || !skin) return;
  const { x, y } = layout.mapOrigin;
  // A smaller map must not leave the last one's edges on the skin.
  skin.putImageData(bareSkin, x, y);
  if (f.width > 0 && f.height > 0) skin.putImageData(imageOfRows(f.rows, f.width, f.height), x, y);
  factions.forEach((faction, i) => { controls[faction.censusBox].value = f.censusText ? f.censusText[i] : ''; });
  // A frame sent before the worker saw the last click would undo the tick on the screen.
  if (f.switchesSeen === switchesSent) showSwitches(f.doubled, f.favour);
  // What is shown, for the tests to wait on: the generation and whether it is running.
  root.dataset.generation = String(f.generation);
  root.dataset.running = String(f.running);
}

let asked = null;  // what a save or an open waits for
worker.onmessage = ({ data }) => {
  switch (data.type) {
    case 'pictures': {
      for (const c of layout.controls) {
        if (!c.Picture) continue;
        drawPicture(controls[c.name], data.pictures[c.Picture.file]);
      }
      skin = controls.FormRgn1.getContext('2d');
      const m = layout.mapOrigin;
      const size = data.mapSize;
      bareSkin = skin.getImageData(m.x, m.y, size.width, size.height);
      break;
    }
    case 'ready':
      factions = data.factions;
      for (const f of factions) {
        if (f.number === layout.whiteFiguresFaction) controls[f.censusBox].style.color = '#fff';
      }
      document.getElementById('kestrava-seed').textContent = `種 (seed): ${data.seed}`;
      root.dataset.ready = 'true';
      whenShown(() => worker.postMessage({ type: 'step' }));
      break;
    case 'frame':
      if (pending === null) requestAnimationFrame(drawFrame);
      pending = data;
      running = data.running;
      break;
    case 'saved': {
      const url = URL.createObjectURL(new Blob([data.bytes], { type: 'image/png' }));
      const link = document.createElement('a');
      link.href = url;
      link.download = `kestrava-${data.generation}.png`;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
      break;
    }
    case 'error':
      say(data.stateFault
        ? `${data.message}\n「画像だけを地図として開く」で画像だけを開けます (the picture alone opens as a plain map from the menu).`
        : data.message);
      break;
  }
};
worker.onerror = (e) => say(`the world's worker failed: ${e.message}`);

// The first generation runs when the page is first shown.
function whenShown(run) {
  if (document.visibilityState === 'visible') { run(); return; }
  const once = () => {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', once);
    run();
  };
  document.addEventListener('visibilitychange', once);
}

const message = document.getElementById('kestrava-message');
function say(text) {
  document.getElementById('kestrava-message-text').textContent = text;
  message.hidden = false;
  document.getElementById('kestrava-message-ok').focus();
}
document.getElementById('kestrava-message-ok').addEventListener('click', () => {
  message.hidden = true;
  root.focus();
});

// The window's handlers, by the names the description gives them, and the menu's actions.
const fileInput = document.getElementById('kestrava-file');
let openPictureOnly = false;
const actions = {
  Image2Click: () => { if (!gameOver) worker.postMessage({ type: 'start' }); },   // 開始
  Image3Click: () => worker.postMessage({ type: 'stop' }),                        // 停止
  Image1Click: () => {                                                            // 終了
    worker.postMessage({ type: 'stop' });
    gameOver = true;
    root.dataset.over = 'true';
    say('ゲームは終わりました。ページを閉じてください (the game is over; close the page, or reload it to play again).');
  },
  startStop: () => (running ? actions.Image3Click() : actions.Image2Click()),
  step: () => { if (!running && !gameOver) worker.postMessage({ type: 'step' }); },
  save: () => worker.postMessage({ type: 'save' }),
  open: () => { openPictureOnly = false; fileInput.click(); },
  openPicture: () => { openPictureOnly = true; fileInput.click(); },
  restart: () => { gameOver = false; delete root.dataset.over; worker.postMessage({ type: 'restart' }); },
  timerSpeed: () => setSpeed(false),
  fullSpeed: () => setSpeed(true),
  about: () => say([`${layout.title} ${layout.version}`, '',
    'Return / Enter\t開始／停止', 'Space\t1世代進める', 'Ctrl+S\t保存', 'Ctrl+O\t開く',
    'Ctrl+R\t最初からやり直す', 'Ctrl+1 / Ctrl+2\t1 ms タイマー / 全速力', 'F1\tバージョン情報'].join('\n')),
};

function setSpeed(full) {
  fullSpeed = full;
  root.dataset.speed = full ? 'full' : 'timer';
  worker.postMessage({ type: 'speed', full });
}

async function openFile(file, pictureOnly) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  worker.postMessage({ type: 'open', bytes, name: file.name, pictureOnly }, [bytes.buffer]);
}
fileInput.addEventListener('change', () => {
  if (fileInput.files.length) openFile(fileInput.files[0], openPictureOnly);
  fileInput.value = '';
});
document.addEventListener('dragover', (e) => { e.preventDefault(); root.classList.add('dropping'); });
document.addEventListener('dragleave', () => root.classList.remove('dropping'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  root.classList.remove('dropping');
  if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0], false);
});

// The keys and the menu: the window's, in its groups.
const menuRows = [
  [['開始／停止', 'startStop', 'Return'], ['1世代進める', 'step', 'Space']],
  [['保存...', 'save', 'Ctrl+S'], ['開く...', 'open', 'Ctrl+O'], ['画像だけを地図として開く...', 'openPicture', '']],
  [['最初からやり直す', 'restart', 'Ctrl+R']],
  [['速度: 1 ms タイマー', 'timerSpeed', 'Ctrl+1'], ['速度: 全速力', 'fullSpeed', 'Ctrl+2']],
  [['バージョン情報', 'about', 'F1']],
];
const keys = {
  Enter: 'startStop', ' ': 'step', 'Ctrl+s': 'save', 'Ctrl+o': 'open', 'Ctrl+r': 'restart',
  'Ctrl+1': 'timerSpeed', 'Ctrl+2': 'fullSpeed', F1: 'about',
};
document.addEventListener('keydown', (e) => {
  if (!message.hidden) {
    if (e.key === 'Escape' || e.key === 'Enter') { e.preventDefault(); message.hidden = true; root.focus(); }
    return;
  }
  if (e.key === 'Escape') { menu.hidden = true; return; }
  const name = (e.ctrlKey || e.metaKey ? 'Ctrl+' : '') + (e.key.length === 1 ? e.key.toLowerCase() : e.key);
  const action = keys[name];
  if (!action) return;
  // Space and Return on a focused check box tick it, as they do in the window.
  if ((name === ' ' || name === 'Enter') && e.target instanceof HTMLInputElement && e.target.type === 'checkbox') return;
  e.preventDefault();
  menu.hidden = true;
  actions[action]();
});

const menu = document.getElementById('kestrava-menu');
function showMenu(x, y) {
  menu.replaceChildren();
  menuRows.forEach((group, i) => {
    if (i > 0) menu.appendChild(document.createElement('hr'));
    for (const [label, action, key] of group) {
      const item = document.createElement('button');
      item.type = 'button';
      item.dataset.action = action;
      if (action === 'timerSpeed' || action === 'fullSpeed') {
        item.setAttribute('role', 'menuitemradio');
        item.setAttribute('aria-checked', String((action === 'fullSpeed') === fullSpeed));
      } else {
        item.setAttribute('role', 'menuitem');
      }
      const text = document.createElement('span');
      text.textContent = label;
      const shortcut = document.createElement('kbd');
      shortcut.textContent = key;
      item.append(text, shortcut);
      item.addEventListener('click', () => { menu.hidden = true; actions[action](); });
      menu.appendChild(item);
    }
  });
  menu.hidden = false;
  menu.style.left = `${Math.min(x, innerWidth - menu.offsetWidth - 4)}px`;
  menu.style.top = `${Math.min(y, innerHeight - menu.offsetHeight - 4)}px`;
  menu.querySelector('button').focus();
}
root.addEventListener('contextmenu', (e) => {
  e.preventDefault();
  if (message.hidden) showMenu(e.clientX, e.clientY);  // a message waits for its OK first
});
document.addEventListener('mousedown', (e) => { if (!menu.contains(e.target)) menu.hidden = true; });

// The address names the world: ?seed=N&double=3,7&favour=1; anything else there is refused.
function worldFromAddress() {
  const params = new URLSearchParams(location.search);
  const world = { seed: null, doubled: 0, favour: false };
  const faults = [];
  const seed = params.get('seed');
  if (seed !== null) {
    if (/^\d{1,10}$/.test(seed) && Number(seed) <= 4294967295) world.seed = Number(seed);
    else faults.push(`seed "${seed}" is not a number from 0 to 4294967295; the clock's seed is used`);
  }
  const doubled = params.get('double');
  if (doubled !== null && doubled !== '') {
    for (const item of doubled.split(',')) {
      const k = /^\d{1,2}$/.test(item) ? Number(item) : 0;
      if (k >= 1 && k <= 20) world.doubled |= 1 << (k - 1);
      else faults.push(`double: "${item}" is not a faction from 1 to 20`);
    }
  }
  const favour = params.get('favour');
  if (favour !== null) {
    if (favour === '0' || favour === '1') world.favour = favour === '1';
    else faults.push(`favour "${favour}" is 0 or 1`);
  }
  if (faults.length) say(`The address: ${faults.join('; ')}.`);
  return world;
}

(async () => {
  const response = await fetch('layout.json');
  layout = await response.json();
  build();
  setSpeed(false);
  const pictures = layout.controls.filter((c) => c.Picture).map((c) => c.Picture.file);
  const skinPicture = layout.controls.find((c) => c.type === 'TFormRgn').Picture.file;
  worker.postMessage({ type: 'init', ...worldFromAddress(), pictures, skinPicture,
    clear: layout.skinTransparent, separator: groupSeparator });
  root.focus();
})().catch((e) => say(`The page could not start: ${e.message}`));
