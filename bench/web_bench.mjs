// The page against the native companion, measured in one run:
//   - a sentence of 10^7 symbols: the module's time per symbol, and the
//     companion's (each less a run of the empty sentence, so the start of
//     the process or the call does not count);
//   - expression to minimal machine for (a|b)*a(a|b){12} and for the union of
//     5 000 words;
//   - in headless chromium: the page's first paint, what it downloads, and
//     how long one step of dragging a state of a 200-state machine takes
//     (the move, the model's new geometry and the drawing).
// Targets: at most 2x native per symbol and per expression, a drag step
// within a frame (16 ms), at most 3 MB downloaded, first paint within 1 s.
//   node bench/web_bench.mjs        (after web/build.sh and ninja -C build vostrel-cli)
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const web = path.join(root, 'web');
const { nodeVostrel } = await import(pathToFileURL(path.join(web, 'tools', 'node_vostrel.mjs')));
const { serve } = await import(pathToFileURL(path.join(web, 'tools', 'serve.mjs')));
const puppeteer = (await import(pathToFileURL(createRequire(path.join(web, 'package.json')).resolve('puppeteer-core')))).default;
const cli = process.env.VOSTREL_CLI || path.join(root, 'build', 'bin', 'vostrel-cli');
const scratch = mkdtempSync(path.join(tmpdir(), 'vostrel-web-bench-'));
const vostrel = await nodeVostrel();
const rows = [];

function nativeTime(args, { stdin, files = {} } = {}) {
  for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(scratch, name), bytes);
  const start = process.hrtime.bigint();
  const r = spawnSync(cli, args, { cwd: scratch, input: stdin, maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (r.status > 1) throw new Error(`${args.join(' ')}: ${r.stderr}`);
  return ms;
}
function moduleTime(args, { stdin, files = {} } = {}) {
  const start = process.hrtime.bigint();
  const r = vostrel.run(args, { stdin, files });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (r.status > 1) throw new Error(`${args.join(' ')}: ${Buffer.from(r.stderr)}`);
  return ms;
}
const best = (n, f) => Math.min(...Array.from({ length: n }, f));

// A long sentence on the 8 192-state machine of (a|b)*a(a|b){12}.
moduleTime(['regex', '(a|b)*a(a|b){12}', 'm.mch']);
const machine = vostrel.readFile('m.mch');
const files = { 'm.mch': machine };
const symbols = 10_000_000;
const sentence = Buffer.alloc(symbols + 1);
for (let i = 0, x = 12345; i < symbols; ++i) {
  x = (Math.imul(x, 1103515245) + 12345) >>> 0;
  sentence[i] = x & 0x10000 ? 97 : 98;
}
sentence[symbols] = 10;
const empty = Buffer.from('\n');
nativeTime(['test', 'm.mch'], { stdin: empty, files });
const nativeLong = best(3, () => nativeTime(['test', 'm.mch'], { stdin: sentence })) - best(3, () => nativeTime(['test', 'm.mch'], { stdin: empty }));
const moduleLong = best(3, () => moduleTime(['test', 'm.mch'], { stdin: sentence, files })) - best(3, () => moduleTime(['test', 'm.mch'], { stdin: empty, files }));
rows.push(['10^7-symbol sentence, ns per symbol', (nativeLong * 1e6) / symbols, (moduleLong * 1e6) / symbols, 2]);

// Expressions to minimal machines.
// The dictionary of bench/regex_bench.cpp: std::mt19937 seeded 5000, words
// of 3 to 10 letters, 5 000 distinct, in sorted order.
function mt19937(seed) {
  const mt = new Uint32Array(624);
  let index = 624;
  mt[0] = seed >>> 0;
  for (let i = 1; i < 624; ++i) mt[i] = (Math.imul(1812433253, mt[i - 1] ^ (mt[i - 1] >>> 30)) + i) >>> 0;
  return () => {
    if (index >= 624) {
      for (let i = 0; i < 624; ++i) {
        const y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7fffffff);
        mt[i] = mt[(i + 397) % 624] ^ (y >>> 1) ^ (y & 1 ? 0x9908b0df : 0);
      }
      index = 0;
    }
    let y = mt[index++];
    y ^= y >>> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    y ^= y >>> 18;
    return y >>> 0;
  };
}
const rng = mt19937(5000);
const words = new Set();
while (words.size < 5000) {
  let w = '';
  const length = 3 + (rng() % 8);
  for (let i = 0; i < length; ++i) w += String.fromCharCode(97 + (rng() % 26));
  words.add(w);
}
const union = [...words].sort().join('|');
for (const [name, expression] of [['(a|b)*a(a|b){12}', '(a|b)*a(a|b){12}'], ['the 5 000-word union', union]]) {
  const args = ['regex', '--max-states', '10000000', expression, 'o.mch'];
  // Less the fixed costs (the process's start, writing the file safely), as
  // a one-symbol expression takes them.
  const tiny = ['regex', 'a', 'o.mch'];
  const n = best(3, () => nativeTime(args)) - best(3, () => nativeTime(tiny));
  const m = best(3, () => moduleTime(args)) - best(3, () => moduleTime(tiny));
  rows.push([`expression to minimal machine, ${name}, ms`, n, m, 2]);
}

// The page in chromium.
const editor = new vostrel.Editor();
editor.newMachine(Buffer.from('ab'));
for (let i = 0; i < 200; ++i) editor.addState((i % 20) * 120, Math.floor(i / 20) * 120, true);
for (let i = 0; i < 200; ++i) {
  editor.addTransition(i, (i + 1) % 200, Buffer.from('a'), false);
  editor.addTransition(i, (i * 7 + 3) % 200 === (i + 1) % 200 ? i : (i * 7 + 3) % 200, Buffer.from('b'), false);
}
writeFileSync(path.join(scratch, 'big.mch'), editor.bytes());
const server = await serve(0);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(scratch, 'profile')}`],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  let downloaded = 0;
  page.on('response', async (r) => {
    try {
      downloaded += (await r.buffer()).length;
    } catch {
      /* a redirect has no body */
    }
  });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'networkidle0' });
  await page.waitForSelector('body[data-ready="yes"]');
  await page.waitForFunction(() => window.vostrelPage.page.viz);
  const paint = await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? performance.getEntriesByName('first-paint')[0]?.startTime);
  const ready = await page.evaluate(() => performance.now());
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('[data-command=openFile]')]);
  await chooser.accept([path.join(scratch, 'big.mch')]);
  await page.waitForFunction(() => window.vostrelPage.page.scene?.states.length === 200);
  const steps = await page.evaluate(() => {
    const { page, drawNow } = window.vostrelPage;
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    const s = page.scene.states[105];
    const at = (x, y) => ({ clientX: r.left + page.view.sx(x), clientY: r.top + page.view.sy(y), pointerId: 1, bubbles: true, button: 0 });
    canvas.dispatchEvent(new PointerEvent('pointerdown', at(s.x, s.y)));
    const times = [];
    // The first steps warm the page's code up; sixty are timed after them.
    for (let i = 1; i <= 70; ++i) {
      const start = performance.now();
      canvas.dispatchEvent(new PointerEvent('pointermove', at(s.x + i * 20, s.y + (i % 2) * 20)));
      drawNow();
      // Reading a pixel makes the canvas paint now, so each step pays for its
      // own painting rather than a later one for many.
      canvas.getContext('2d').getImageData(0, 0, 1, 1);
      if (i > 10) times.push(performance.now() - start);
    }
    canvas.dispatchEvent(new PointerEvent('pointerup', at(s.x + 1400, s.y)));
    times.sort((a, b) => a - b);
    return { median: times[30], p90: times[54], worst: times[59], moved: page.scene.states[105].x !== s.x };
  });
  if (!steps.moved) throw new Error('the drag did not move the state');
  rows.push(['drag step, 200 states / 400 transitions, median ms', null, steps.median, 16]);
  rows.push(['drag step, 200 states / 400 transitions, 9 in 10 within, ms', null, steps.p90, 16]);
  rows.push(['drag step, 200 states / 400 transitions, worst ms', null, steps.worst, null]);
  rows.push(['page download (module, scripts, styles, languages), MB', null, downloaded / 1e6, 3]);
  rows.push(['first paint from localhost, ms', null, paint, 1000]);
  rows.push(['page ready (module started), ms', null, ready, null]);
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

let over = 0;
console.log('measure                                                   native     page   ratio  target');
for (const [name, native, page, target] of rows) {
  const ratio = native ? page / native : null;
  const ok = target === null || (native ? ratio <= target : page <= target);
  if (!ok) over++;
  console.log(
    `${name.padEnd(56)} ${native === null ? '       -' : native.toFixed(2).padStart(8)} ${page.toFixed(2).padStart(8)} ${ratio === null ? '      -' : `${ratio.toFixed(2)}x`.padStart(7)}  ${target === null ? '' : native ? `<= ${target}x` : `<= ${target}`}${ok ? '' : '  OVER'}`,
  );
}
console.log(over ? `${over} measures over their target` : 'every measure within its target');
