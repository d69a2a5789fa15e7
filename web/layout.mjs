// Build step: the window's layout for the page, read from the stored description (controls,
// places, captions, colours, tool-tips, pictures) and from the header that places the map on
// the skin, so that the page keeps no copy of either; and the version the about box shows.
//   node layout.mjs Unit1.txt WindowGeometry.h Unit1.cpp VERSION layout.json
import { readFileSync, writeFileSync } from 'node:fs';

const [descriptionFile, geometryFile, windowFile, version, outFile] = process.argv.slice(2);

function fail(file, line, fault) {
  console.error(`${file}:${line}: ${fault}`);
  process.exit(1);
}

function value(text, file, line) {
  let m;
  if ((m = /^-?\d+$/.exec(text))) return Number(text);
  if ((m = /^'((?:[^']|'')*)'$/.exec(text))) return m[1].replaceAll("''", "'");
  if ((m = /^file '((?:[^']|'')*)'$/.exec(text))) return { file: m[1].replaceAll("''", "'") };
  if ((m = /^RGB\((\d+),\s*(\d+),\s*(\d+)\)$/.exec(text))) return m.slice(1, 4).map(Number);
  if (text === 'True' || text === 'False') return text === 'True';
  if (/^[A-Za-z_]\w*$/.test(text)) return text;
  fail(file, line, `a value the page does not read: ${text}`);
}

// object NAME: TYPE ... end, with "Key = Value" lines; the first object is the window.
function readDescription(file) {
  const stack = [];
  let window = null;
  readFileSync(file, 'utf8').split('\n').forEach((raw, i) => {
    const text = raw.replace(/\s*\/\/.*$/, '').trim();
    if (!text) return;
    let m;
    if ((m = /^object (\w+): (\w+)$/.exec(text))) {
      const object = { name: m[1], type: m[2], properties: {}, children: [] };
      if (stack.length) stack.at(-1).children.push(object);
      else window = object;
      stack.push(object);
    } else if (text === 'end') {
      if (!stack.pop()) fail(file, i + 1, '"end" without an object');
    } else if ((m = /^([\w.]+) = (.*)$/.exec(text)) && stack.length) {
      stack.at(-1).properties[m[1]] = value(m[2], file, i + 1);
    } else {
      fail(file, i + 1, `a line the page does not read: ${text}`);
    }
  });
  if (!window || stack.length) fail(file, 0, 'not one whole object');
  return window;
}

// A number the window's code defines: `pattern` holds one group per number.
function defined(file, pattern, what) {
  const m = pattern.exec(readFileSync(file, 'utf8'));
  if (!m) fail(file, 0, `no ${what}`);
  return m.slice(1).map(Number);
}

const window = readDescription(descriptionFile);
const layout = {
  width: window.properties.ClientWidth,
  height: window.properties.ClientHeight,
  title: window.properties.Caption,
  version,
  font: { name: window.properties['Font.Name'], height: window.properties['Font.Height'] },
  mapOrigin: (([x, y]) => ({ x, y }))(
    defined(geometryFile, /kMapOrigin\{(\d+),\s*(\d+)\}/, 'kMapOrigin{x, y}')),
  // Packed as blue << 16 | green << 8 | red.
  skinTransparent: defined(windowFile, /kSkinTransparent = (\d+);/, 'kSkinTransparent')[0],
  whiteFiguresFaction: defined(windowFile, /kWhiteFiguresFaction = (\d+);/, 'kWhiteFiguresFaction')[0],
  // In their stacking order, bottom first.
  controls: window.children.map(({ name, type, properties }) => ({ name, type, ...properties })),
};
writeFileSync(outFile, JSON.stringify(layout, null, 1) + '\n');
