// The page in a real browser (Debian's chromium, headless): a student draws
// a two-state machine with the mouse and the keyboard, runs a sentence it
// accepts and one it refuses, checks an assignment wrong and then right,
// opens a damaged file, and reloads the tab to get the work back. Each step
// leaves a screenshot in web/test-output/ for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../tools/serve.mjs';
import { webRoot } from '../tools/node_vostrel.mjs';

const out = path.join(webRoot, 'test-output');
const scratch = mkdtempSync(path.join(tmpdir(), 'vostrel-page-'));
let server, browser, page, port;

export async function launchChromium(userDataDir) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${userDataDir}`,
    ],
  });
}

before(async () => {
  mkdirSync(out, { recursive: true });
  server = await serve(0);
  port = server.address().port;
  browser = await launchChromium(path.join(scratch, 'profile'));
  page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('body[data-ready="yes"]');
  await page.evaluate(() => localStorage.setItem('vostrel.language', 'en'));
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const shot = (name) => page.screenshot({ path: path.join(out, `${name}.png`) });
const text = (selector) => page.$eval(selector, (e) => e.textContent.trim());
const scene = () => page.evaluate(() => JSON.parse(window.vostrelPage.editor.scene(false)));

// A point of the model as a pixel on the page.
async function pixel(x, y) {
  return page.evaluate(
    (x, y) => {
      const { view } = window.vostrelPage.page;
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left + view.sx(x), r.top + view.sy(y)];
    },
    x,
    y,
  );
}
async function clickModel(x, y) {
  const [px, py] = await pixel(x, y);
  await page.mouse.click(px, py);
}
async function answerDialog(fields) {
  await page.waitForSelector('#dialog[open]');
  for (const [id, value] of Object.entries(fields)) {
    if (value === true) await page.click(`#ask-${id}`);
    else await page.type(`#ask-${id}`, value);
  }
  await page.click('#dialog-ok');
  await page.waitForSelector('#dialog:not([open])');
}
async function openFile(name, content) {
  const file = path.join(scratch, name);
  writeFileSync(file, content);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('[data-command=openFile]')]);
  await chooser.accept([file]);
}
async function runSentence(sentence) {
  await page.click('#sentence', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type('#sentence', sentence);
  await page.keyboard.press('Enter');
  return text('#verdict');
}

test('a student draws, runs, checks an assignment and gets the work back after a reload', async () => {
  await shot('01-start');
  assert.match(await text('#empty'), /Draw a machine/);

  // A new machine over {a, b}; the state tool is on: two clicks, two states.
  await page.click('[data-command=newMachine]');
  await answerDialog({ own: 'ab' });
  await clickModel(-100, 0);
  await clickModel(100, 0);
  let s = await scene();
  assert.deepEqual(s.states.map((st) => [st.x, st.y]), [[-100, 0], [100, 0]]);

  // Transitions with the keyboard: F4, Tab to q0, Enter, Tab to q1, Enter.
  await page.focus('#canvas');
  await page.keyboard.press('F4');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await answerDialog({ symbols: 'a' });
  // ... and with the mouse: q1 to q1 on a, q1 to q0 on b, q0 to q0 on b.
  for (const [from, to, symbol] of [[100, 100, 'a'], [100, -100, 'b'], [-100, -100, 'b']]) {
    await clickModel(from, 0);
    await clickModel(to, 0);
    await answerDialog({ symbols: symbol });
  }
  s = await scene();
  assert.equal(s.transitions.length, 4);
  assert.equal(s.complete, true);
  await page.keyboard.press('F2');
  await shot('02-drawn');

  // The assignment: every sentence ending in a. Nothing accepts yet: wrong.
  await openFile('ends-in-a.task', 'vostrel-task 1\ntitle: Ends in a\nregex: (a|b)*a\nalphabet: ab\nmax-states: 2\ntext:\nDraw a machine that accepts the sentences over {a, b} that end in a.\n');
  await page.waitForSelector('#task:not([hidden])');
  await page.click('#task-check');
  assert.match(await text('#task-verdict'), /Not right yet\. Score \d+\./);
  assert.match(await text('#task-sentence'), /rejects "a", but it should accept it/);
  await page.click('#task-hint-button');
  assert.match(await text('#task-hint'), /look at state q1/);
  await page.click('#task-hint-button');
  assert.equal(await text('#task-hint'), 'state q1 should be: Accepting state');
  await shot('03-task-wrong');

  // Make q1 accepting, as the hint says, and check again: right.
  await clickModel(100, 0);
  await page.click('#props-body [data-kind=accept]');
  await page.click('#task-check');
  assert.equal(await text('#task-verdict'), 'Correct. Score 100.');
  await shot('04-task-right');

  // Sentences: one accepted, one refused, one animated with its trace.
  assert.match(await runSentence('abab'), /rejected; the run ends in q0/);
  assert.match(await runSentence('abbaa'), /accepted; the run ends in q1/);
  await page.click('#run-animate');
  await page.waitForFunction(() => document.querySelector('#trace li.now'));
  await shot('05-animation');
  await page.waitForFunction(() => /accepted/.test(document.getElementById('verdict').textContent), { timeout: 20000 });
  assert.equal(await page.$$eval('#trace li', (l) => l.length), 5);
  await shot('06-run');

  // A damaged machine file: the companion's message, and the drawing stays.
  await openFile('damaged.mch', 'not a machine at all');
  await page.waitForSelector('#dialog[open]');
  assert.match(await text('#dialog-body'), /not a machine file|damaged|could not be read/);
  await shot('07-damaged-file');
  await page.click('#dialog-ok');
  assert.equal((await scene()).states.length, 2);

  // Undo and redo the last edit (q1's kind).
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  assert.equal((await scene()).states[1].kind, 'normal');
  await page.keyboard.down('Control');
  await page.keyboard.press('y');
  await page.keyboard.up('Control');
  assert.equal((await scene()).states[1].kind, 'accept');

  // The tab goes away and comes back: the work is offered and restored.
  const drawn = await page.evaluate(() => Array.from(window.vostrelPage.editor.bytes()));
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  await page.waitForSelector('#banner:not([hidden])');
  await shot('08-offered-after-reload');
  await page.click('#restore');
  assert.deepEqual(await page.evaluate(() => Array.from(window.vostrelPage.editor.bytes())), drawn);
  assert.match(await runSentence('ba'), /accepted/);
  assert.equal(await text('#task-title'), 'Ends in a');
  await shot('09-restored');
});

test('a machine from an expression, a test file with its coverage, minimising', async () => {
  await page.select('#convert', 'fromExpression');
  await answerDialog({ expression: '(a|b)*ab' });
  await page.waitForFunction(() => window.vostrelPage.page.scene?.states.length === 3);
  await openFile('ends-in-ab.tests', '+ ab\n+ aab\n- a\n- \n- abb\n');
  await page.waitForFunction(() => /passed/.test(document.getElementById('tests-summary').textContent));
  assert.match(await text('#tests-summary'), /5 passed, 0 failed/);
  assert.equal(await page.$$eval('#tests-table tr', (rows) => rows.length), 5);
  assert.match(await text('#coverage'), /no test takes this transition/);
  await shot('11-expression-and-tests');
  await page.select('#convert', 'minimise');
  await page.waitForSelector('#dialog[open]');
  assert.equal(await text('#dialog-body'), 'The machine is minimal already.');
  await page.click('#dialog-ok');
});

test('the page in Slovak takes its texts from the same language files', async () => {
  await page.select('#language', 'default');
  assert.equal(await text('[data-command=newMachine]'), 'Nový automat');
  assert.match(await runSentence('bb'), /zamietnutá|zamietnut/i);
  await shot('10-slovak');
  await page.select('#language', 'en');
});
