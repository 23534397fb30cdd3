// The page: the window's editing, running, tests, conversions and the
// Assignment panel over the module (lib/vostrel.mjs), which computes
// everything with the desktop's own model code.
import VostrelModule from '../lib/vostrel.mjs';
import { startVostrel, bytesOf } from './vostrel.js';
import { Texts } from './texts.js';
import { View, drawScene, pickRadius } from './drawing.js';

const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const g = canvas.getContext('2d');
const decoder = new TextDecoder();
const latin1 = (bytes) => Array.from(bytes, (c) => String.fromCharCode(c)).join('');
const utf8 = (bytes) => decoder.decode(bytes);
const GRID = 20;
const ZOOM_STEPS = [0.25, 1 / 3, 0.5, 2 / 3, 0.8, 1, 1.25, 1.5, 2, 3, 4];
const STORAGE = 'vostrel.work';
const OFFERED = 'vostrel.offered';
const KINDS = [
  ['normal', 'statepum_normal_state'],
  ['accept', 'statepum_accept_state'],
  ['acceptAndEnd', 'statepum_accept_end_state'],
  ['failAndEnd', 'statepum_fail_end_state'],
];
const SPECIAL = '_+-=,.[]{}()@!?#$%^*/\\';

const page = {
  tool: 'select',
  snap: true,
  numbers: false,
  view: new View(),
  scene: null,
  selection: {},
  focus: null, // {state} or {transition}: the keyboard's place on the drawing
  pendingSource: -1,
  undo: [],
  redo: [],
  fileName: '',
  tests: null, // {name, bytes}
  testRun: null,
  classes: null,
  animation: null,
  drag: null,
  viz: null,
};
let vostrel, editor, texts;
const t = (key, fields) => texts.get(key, fields);

// ---- start ---------------------------------------------------------------

async function start() {
  const [wasm, en, sk] = await Promise.all(
    ['lib/vostrel.wasm', 'lib/language/en.lng', 'lib/language/default.lng'].map((url) =>
      fetch(url).then((r) => {
        if (!r.ok) throw new Error(`${url}: ${r.status}`);
        return url.endsWith('.wasm') ? r.arrayBuffer() : r.text();
      }),
    ),
  );
  texts = new Texts({ en, default: sk });
  // Graphviz is wanted only for a layout: it loads after the first drawing.
  const viz = {
    render: (...args) => {
      if (!page.viz) throw new Error('the layout library is still loading');
      return page.viz.render(...args);
    },
  };
  vostrel = await startVostrel({ moduleFactory: VostrelModule, wasmBinary: wasm, languages: { en, default: sk }, viz });
  editor = new vostrel.Editor();
  const saved = localStorage.getItem('vostrel.language');
  setLanguage(saved || ((navigator.language || '').toLowerCase().startsWith('sk') ? 'default' : 'en'));
  wire();
  resize();
  refresh();
  offerKeptWork();
  document.body.dataset.ready = 'yes';
  page.vizLoading = import('../lib/viz.js').then((m) => m.instance()).then((v) => (page.viz = v));
}

function setLanguage(name) {
  texts.use(name);
  editor.setLanguage(name);
  vostrel.setCompanionLanguage(name);
  document.documentElement.lang = name === 'default' ? 'sk' : 'en';
  $('language').value = name;
  localStorage.setItem('vostrel.language', name);
  for (const el of document.querySelectorAll('[data-text]')) {
    const text = t(el.dataset.text);
    if (el.classList.contains('icon') || el.id === 'numbers') el.title = text;
    else el.textContent = text;
    if (el.tagName === 'BUTTON' && !el.title) el.title = text;
  }
  for (const el of document.querySelectorAll('[data-placeholder]')) el.placeholder = t(el.dataset.placeholder);
  canvas.setAttribute('aria-label', t('access_canvas_name'));
  refresh();
}

// ---- the document ----------------------------------------------------------

function readScene() {
  page.sceneStale = false;
  page.scene = editor.hasMachine() ? JSON.parse(editor.scene(false)) : null;
}

// After every change of the machine: what the last runs showed is dropped.
function changed() {
  page.testRun = null;
  page.classes = null;
  stopAnimation();
  readScene();
  keepWork();
  refresh();
}

// One step of the history: the machine's bytes before it.
function edit(label, action) {
  const before = editor.bytes();
  const result = action();
  if (result === false || result === -1) return result;
  page.undo.push({ bytes: before, label });
  page.redo = [];
  changed();
  return result;
}

function replaceMachine(bytes, label) {
  const before = editor.hasMachine() ? editor.bytes() : null;
  const answer = JSON.parse(editor.load(bytesOf(bytes)));
  showLoadMessages(answer.messages);
  if (!answer.loaded) return false;
  if (before && label) {
    page.undo.push({ bytes: before, label });
    page.redo = [];
  }
  page.selection = {};
  changed();
  return true;
}

function undoRedo(from, to) {
  const step = from.pop();
  if (!step) return;
  to.push({ bytes: editor.bytes(), label: step.label });
  editor.load(step.bytes);
  page.selection = {};
  changed();
}

function showLoadMessages(messages) {
  if (messages.length) message(t(messages[0][0]), messages.map(([, m]) => t(m)).join('\n'));
}

// ---- drawing -----------------------------------------------------------------

let drawPending = false;
function redraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    drawNow();
  });
}

function drawNow() {
  if (page.sceneStale) {
    page.sceneStale = false;
    readScene();
  }
  const dpr = window.devicePixelRatio || 1;
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  const a = page.animation;
  drawScene(g, page.scene, page.view, canvas.clientWidth, canvas.clientHeight, {
    selection: page.selection,
    focus: page.focus?.state ?? -1,
    numbers: page.numbers,
    grid: page.snap,
    covered: page.testRun ? page.testRun.transitionTaken : null,
    classes: page.classes,
    marker: a?.marker || null,
    runState: a ? a.state : -1,
  });
}

function resize() {
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(canvas.clientWidth * dpr);
  canvas.height = Math.round(canvas.clientHeight * dpr);
  drawNow();
}

function zoomTo(scale, sx = canvas.clientWidth / 2, sy = canvas.clientHeight / 2) {
  const v = page.view;
  const mx = (sx - v.x0) / v.scale;
  const my = (sy - v.y0) / v.scale;
  v.scale = Math.min(4, Math.max(0.25, scale));
  v.x0 = sx - mx * v.scale;
  v.y0 = sy - my * v.scale;
  refresh();
}
const zoomStep = (up) => {
  const s = page.view.scale;
  const next = up ? ZOOM_STEPS.find((z) => z > s + 1e-9) : [...ZOOM_STEPS].reverse().find((z) => z < s - 1e-9);
  zoomTo(next ?? s);
};

function fit() {
  const scene = page.scene;
  const v = page.view;
  if (!scene || !scene.states.length) {
    v.scale = 1;
    v.x0 = canvas.clientWidth / 2;
    v.y0 = canvas.clientHeight / 2;
    return refresh();
  }
  const xs = scene.states.map((s) => s.x);
  const ys = scene.states.map((s) => s.y);
  const margin = 70;
  const [x1, x2, y1, y2] = [Math.min(...xs) - margin, Math.max(...xs) + margin, Math.min(...ys) - margin, Math.max(...ys) + margin];
  v.scale = Math.min(4, Math.max(0.25, Math.min(canvas.clientWidth / (x2 - x1), canvas.clientHeight / (y2 - y1), 1.5)));
  v.x0 = canvas.clientWidth / 2 - ((x1 + x2) / 2) * v.scale;
  v.y0 = canvas.clientHeight / 2 - ((y1 + y2) / 2) * v.scale;
  refresh();
}

// Everything shown beside the drawing follows the document.
function refresh() {
  if (!editor) return;
  const scene = page.scene;
  $('empty').hidden = !!scene;
  $('empty').textContent = t('web_empty');
  for (const b of document.querySelectorAll('[data-tool]')) b.setAttribute('aria-pressed', String(b.dataset.tool === page.tool));
  $('snap').setAttribute('aria-pressed', String(page.snap));
  $('numbers').setAttribute('aria-pressed', String(page.numbers));
  document.querySelector('[data-command=undo]').disabled = !page.undo.length;
  document.querySelector('[data-command=redo]').disabled = !page.redo.length;
  const status = [];
  if (scene) {
    status.push(t('status_counts', { states: scene.states.length, transitions: scene.transitions.length }));
    status.push(t(scene.complete ? 'status_complete' : 'status_incomplete'));
    status.push(t('feedback_status_alphabet', { symbols: latin1(scene.alphabet) }));
  } else status.push(t('status_nomachine'));
  status.push(t('status_zoom', { zoom: Math.round(page.view.scale * 100) }));
  $('status').replaceChildren(...status.map((s) => Object.assign(document.createElement('span'), { textContent: s })));
  showProperties();
  showTests();
  showTask();
  redraw();
}

// ---- the selection's panel -----------------------------------------------------

function button(text, onClick, attrs = {}) {
  const b = Object.assign(document.createElement('button'), { type: 'button', textContent: text, ...attrs });
  b.addEventListener('click', onClick);
  return b;
}

function showProperties() {
  const body = $('props-body');
  const scene = page.scene;
  const sel = page.selection;
  body.replaceChildren();
  if (scene && sel.state !== undefined && scene.states[sel.state]) {
    const i = sel.state;
    const state = scene.states[i];
    body.className = '';
    body.append(Object.assign(document.createElement('div'), {
      className: 'title',
      textContent: `q${i}${i === 0 ? ` · ${t('statepum_first_sub')}` : ''}`,
    }));
    const kinds = document.createElement('div');
    kinds.className = 'kinds';
    KINDS.forEach(([kind, key], k) => {
      const b = button(t(key), () => edit('undo_state_kind', () => editor.setKind(i, k)));
      b.dataset.kind = kind;
      b.setAttribute('aria-pressed', String(state.kind === kind));
      kinds.append(b);
    });
    body.append(kinds);
    const row = document.createElement('div');
    row.className = 'row';
    row.append(
      button(t('statepum_make_first'), () => edit('undo_make_first', () => editor.makeFirst(i) && ((page.selection = { state: 0 }), true)), { disabled: i === 0 }),
      button(t('statepum_delete'), deleteSelected),
    );
    body.append(row);
  } else if (scene && sel.transition !== undefined && scene.transitions[sel.transition]) {
    const i = sel.transition;
    const tr = scene.transitions[i];
    body.className = '';
    body.append(Object.assign(document.createElement('div'), { className: 'title', textContent: `q${tr.source} → q${tr.target}: ${tr.label}` }));
    const form = document.createElement('form');
    form.className = 'row';
    const input = Object.assign(document.createElement('input'), { value: latin1(tr.symbols), id: 'symbols-edit', spellcheck: false });
    const elseBox = Object.assign(document.createElement('input'), { type: 'checkbox', checked: tr.kind === 'else', id: 'else-edit' });
    const elseLabel = Object.assign(document.createElement('label'), { textContent: ` ${t('access_else')}` });
    elseLabel.prepend(elseBox);
    form.append(input, elseLabel, button(t('eventpum_edit_symbols'), () => form.requestSubmit()));
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const symbols = symbolBytes(input.value);
      if (edit('undo_edit_symbols', () => editor.setSymbols(i, symbols, elseBox.checked)) === false)
        message(t('eventpum_edit_symbols'), t('web_symbols_not_free', { symbols: latin1(editor.freeSymbols(tr.source, i)) }));
    });
    body.append(form, button(t('eventpum_delete'), deleteSelected));
  } else {
    body.className = 'muted';
    body.textContent = scene ? t('web_hint') : '';
  }
}

// Symbols typed: one byte each (Latin-1 for what is not ASCII), spaces and
// commas between them ignored.
function symbolBytes(text) {
  return Uint8Array.from([...text].filter((c) => c !== ' ' && c !== ',' && c.charCodeAt(0) < 256).map((c) => c.charCodeAt(0)));
}

function deleteSelected() {
  const sel = page.selection;
  if (sel.state !== undefined) edit('undo_delete_state', () => editor.deleteState(sel.state));
  else if (sel.transition !== undefined) edit('undo_delete_transition', () => editor.deleteTransition(sel.transition));
  else return;
  page.selection = {};
  page.focus = null;
  refresh();
}

async function newTransition(from, to) {
  if (!editor.canAddTransition(from, to)) {
    message(t('toolbarneweventline'), t('web_transition_exists'));
    return;
  }
  const free = latin1(editor.freeSymbols(from, -1));
  const values = await ask(t('toolbarneweventline'), [
    { id: 'symbols', label: t('web_symbols_prompt', { from: `q${from}`, to: `q${to}`, symbols: free }), value: free.length === 1 ? free : '' },
    { id: 'else', label: t('access_else'), type: 'checkbox' },
  ]);
  if (!values) return;
  const added = edit('undo_add_transition', () => editor.addTransition(from, to, symbolBytes(values.symbols), values.else));
  if (added < 0) message(t('toolbarneweventline'), t('web_symbols_not_free', { symbols: free }));
  else page.selection = { transition: added };
  refresh();
}

// ---- mouse ------------------------------------------------------------------------

function modelPoint(e) {
  const r = canvas.getBoundingClientRect();
  return [page.view.mx(e.clientX - r.left), page.view.my(e.clientY - r.top)];
}

function onPointerDown(e) {
  canvas.focus();
  if (!page.scene || e.button !== 0) return;
  const [x, y] = modelPoint(e);
  const s = editor.stateAt(x, y, pickRadius);
  if (page.tool === 'state') {
    if (s < 0) {
      const added = edit('undo_add_state', () => editor.addState(x, y, page.snap));
      if (added >= 0) page.selection = { state: added };
    } else page.selection = { state: s };
    return refresh();
  }
  if (page.tool === 'transition') {
    if (s < 0) page.pendingSource = -1;
    else if (page.pendingSource < 0) page.pendingSource = s;
    else {
      const from = page.pendingSource;
      page.pendingSource = -1;
      newTransition(from, s);
    }
    page.selection = s < 0 ? {} : { state: s };
    return refresh();
  }
  if (s >= 0) {
    const st = page.scene.states[s];
    page.selection = { state: s };
    page.focus = { state: s };
    page.drag = { state: s, dx: st.x - x, dy: st.y - y, before: editor.bytes(), moved: false };
    canvas.setPointerCapture(e.pointerId);
  } else {
    const tr = editor.transitionAt(x, y);
    page.selection = tr >= 0 ? { transition: tr } : {};
    page.focus = tr >= 0 ? { transition: tr } : null;
    if (tr < 0) {
      page.drag = { pan: true, sx: e.clientX, sy: e.clientY };
      canvas.setPointerCapture(e.pointerId);
    }
  }
  refresh();
}

function onPointerMove(e) {
  const d = page.drag;
  if (!d) return;
  if (d.pan) {
    page.view.x0 += e.clientX - d.sx;
    page.view.y0 += e.clientY - d.sy;
    d.sx = e.clientX;
    d.sy = e.clientY;
    return redraw();
  }
  const [x, y] = modelPoint(e);
  // The model moves at once; the scene is read again once per frame.
  if (editor.moveState(d.state, x + d.dx, y + d.dy, page.snap)) {
    d.moved = true;
    page.sceneStale = true;
    redraw();
  }
}

function onPointerUp() {
  const d = page.drag;
  page.drag = null;
  if (d && d.moved) {
    page.undo.push({ bytes: d.before, label: 'undo_move_state' });
    page.redo = [];
    changed();
  }
}

function onDoubleClick(e) {
  if (!page.scene || page.tool !== 'select') return;
  const [x, y] = modelPoint(e);
  const tr = editor.stateAt(x, y, pickRadius) < 0 ? editor.transitionAt(x, y) : -1;
  if (tr >= 0) {
    page.selection = { transition: tr };
    refresh();
    document.getElementById('symbols-edit')?.focus();
  }
}

// ---- keyboard, as in the window where the browser lets it ---------------------------

function focusItems() {
  const scene = page.scene;
  if (!scene) return [];
  return [...scene.states.map((_, i) => ({ state: i })), ...scene.transitions.map((_, i) => ({ transition: i }))];
}

function addStateNearFocus() {
  const v = page.view;
  let [ax, ay] = [v.mx(canvas.clientWidth / 2), v.my(canvas.clientHeight / 2)];
  const f = page.focus?.state;
  if (f !== undefined && page.scene.states[f]) [ax, ay] = [page.scene.states[f].x, page.scene.states[f].y];
  const directions = [[1, 0], [0, 1], [-1, 0], [0, -1], [1, 1], [-1, 1], [-1, -1], [1, -1]];
  for (let ring = 0; ring <= 10; ++ring)
    for (const [dx, dy] of directions) {
      const x = ax + dx * 100 * ring;
      const y = ay + dy * 100 * ring;
      if (editor.stateAt(page.snap ? Math.round(x / GRID) * GRID : x, page.snap ? Math.round(y / GRID) * GRID : y, 0) >= 0) continue;
      const added = edit('undo_add_state', () => editor.addState(x, y, page.snap));
      if (added >= 0) {
        page.selection = { state: added };
        page.focus = { state: added };
        return refresh();
      }
    }
}

function canvasKey(e) {
  if (!page.scene || e.ctrlKey || e.altKey || e.metaKey) return false;
  const items = focusItems();
  const here = items.findIndex((i) => i.state === page.focus?.state && i.transition === page.focus?.transition);
  switch (e.key) {
    case 'Tab': {
      const next = here < 0 ? (e.shiftKey ? items.length - 1 : 0) : here + (e.shiftKey ? -1 : 1);
      if (next < 0 || next >= items.length) {
        page.focus = null;
        redraw();
        return false;
      }
      page.focus = items[next];
      if (page.tool !== 'transition') page.selection = { ...items[next] };
      refresh();
      return true;
    }
    case 'ArrowLeft':
    case 'ArrowRight':
    case 'ArrowUp':
    case 'ArrowDown': {
      const s = page.focus?.state;
      if (s === undefined) return false;
      const st = page.scene.states[s];
      const dx = e.key === 'ArrowLeft' ? -GRID : e.key === 'ArrowRight' ? GRID : 0;
      const dy = e.key === 'ArrowUp' ? -GRID : e.key === 'ArrowDown' ? GRID : 0;
      edit('undo_move_state', () => editor.moveState(s, st.x + dx, st.y + dy, false));
      return true;
    }
    case 'Insert':
      addStateNearFocus();
      return true;
    case 'Delete':
      deleteSelected();
      return true;
    case 'Escape':
      if (page.animation) stopAnimation();
      else if (page.pendingSource >= 0) page.pendingSource = -1;
      else page.selection = {};
      refresh();
      return true;
    case 'Enter': {
      const s = page.focus?.state;
      if (page.tool === 'transition' && s !== undefined) {
        if (page.pendingSource < 0) {
          page.pendingSource = s;
          page.selection = { state: s };
        } else {
          const from = page.pendingSource;
          page.pendingSource = -1;
          newTransition(from, s);
        }
      } else if (page.focus) page.selection = { ...page.focus };
      refresh();
      return true;
    }
    default:
      return false;
  }
}

function globalKey(e) {
  const ctrl = e.ctrlKey || e.metaKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const typing = ['INPUT', 'TEXTAREA', 'SELECT'].includes(document.activeElement?.tagName);
  const run = (f) => {
    e.preventDefault();
    f();
  };
  if (ctrl && key === 'z' && !typing) return run(() => (e.shiftKey ? command.redo() : command.undo()));
  if (ctrl && key === 'y' && !typing) return run(command.redo);
  if (ctrl && key === 's') return run(command.saveMachine);
  if (ctrl && key === 'o') return run(command.openFile);
  if (ctrl && (key === '=' || key === '+')) return run(command.zoomIn);
  if (ctrl && key === '-') return run(command.zoomOut);
  if (ctrl && key === '0') return run(() => zoomTo(1));
  if (ctrl && e.shiftKey && key === 'f') return run(command.zoomFit);
  if (ctrl && key === 'Enter' && !$('task').hidden) return run(checkTask);
  if (key === 'F2') return run(() => setTool('select'));
  if (key === 'F3') return run(() => setTool('state'));
  if (key === 'F4') return run(() => setTool('transition'));
  if (key === 'F5') return run(command.toggleSnap);
  if (key === 'F6') return run(() => testSentence(false));
  if (key === 'F7') return run(() => testSentence(true));
  if (document.activeElement === canvas && canvasKey(e)) e.preventDefault();
}

function setTool(tool) {
  page.tool = tool;
  page.pendingSource = -1;
  refresh();
}

// ---- running a sentence --------------------------------------------------------------

function sentenceBytes() {
  return symbolBytesRaw($('sentence').value);
}
// The sentence as typed: every character one symbol (Latin-1 beyond ASCII).
function symbolBytesRaw(text) {
  return Uint8Array.from([...text].map((c) => (c.charCodeAt(0) < 256 ? c.charCodeAt(0) : 0xff)));
}

function verdict(el, text, good) {
  el.textContent = text;
  el.className = good === undefined ? '' : good ? 'ok' : 'bad';
}

function runnable(where) {
  if (!page.scene) {
    verdict(where, t('machine_determine_sentence_error_no_machine'), false);
    return false;
  }
  if (!page.scene.complete) {
    verdict(where, t('machine_determine_sentence_error_incomplete'), false);
    return false;
  }
  return true;
}

function testSentence(animated, bytes = sentenceBytes()) {
  stopAnimation();
  const out = $('verdict');
  $('trace').replaceChildren();
  if (!runnable(out)) return;
  const run = JSON.parse(editor.trace(bytes, animated ? 10000 : 0));
  if (run.invalid) {
    const alphabet = new Set(page.scene.alphabet);
    const at = [...bytes].findIndex((c) => !alphabet.has(c));
    verdict(out, `${t('machine_determine_sentence_error_invalid_chars')} ${t('feedback_foreign_symbol', {
      symbol: latin1([bytes[at]]),
      position: at + 1,
    })}`, false);
    return;
  }
  const finalText = () => verdict(out, t(run.accepted ? 'anim_trace_accepted' : 'anim_trace_refused', { state: `q${run.final}` }), run.accepted);
  if (!animated) return finalText();
  verdict(out, t('anim_trace_sentence', { sentence: bytes.length ? latin1(bytes) : t('anim_trace_empty') }));
  const list = $('trace');
  const items = run.steps.map(([from, symbol, to]) =>
    Object.assign(document.createElement('li'), { textContent: `q${from} —${latin1([symbol])}→ q${to}` }),
  );
  list.replaceChildren(...items);
  if (run.read > run.steps.length) list.append(Object.assign(document.createElement('li'), { textContent: t('anim_trace_more', { count: run.read - run.steps.length }) }));
  if (run.read < bytes.length) list.append(Object.assign(document.createElement('li'), { textContent: t('anim_trace_stopped', { count: run.read }) }));
  animate(run, items, finalText);
}

function animate(run, items, done) {
  const paths = new Map();
  const a = { step: 0, frame: 0, state: 0, marker: null, timer: 0 };
  page.animation = a;
  const tick = () => {
    if (page.animation !== a) return;
    if (a.step >= run.steps.length) {
      a.state = run.final;
      a.marker = null;
      redraw();
      done();
      a.timer = setTimeout(() => page.animation === a && stopAnimation(), 1500);
      return;
    }
    const [from, , to, tr] = run.steps[a.step];
    if (!paths.has(tr)) paths.set(tr, JSON.parse(editor.markerPath(tr)));
    const path = paths.get(tr);
    items.forEach((li, i) => li.classList.toggle('now', i === a.step));
    if (a.frame === 0) items[a.step]?.scrollIntoView?.({ block: 'nearest' });
    if (a.frame < path.length) {
      a.state = from;
      a.marker = path[a.frame++];
    } else {
      a.state = to;
      a.marker = null;
      a.step++;
      a.frame = 0;
    }
    redraw();
    a.timer = setTimeout(tick, a.marker ? 12 : 220);
  };
  tick();
}

function stopAnimation() {
  if (!page.animation) return;
  clearTimeout(page.animation.timer);
  page.animation = null;
  redraw();
}

// ---- tests -------------------------------------------------------------------------

function runTests() {
  if (!page.tests) return;
  const out = $('tests-summary');
  if (!runnable(out)) return;
  const result = JSON.parse(editor.runTests(page.tests.bytes));
  if (result.error) {
    page.testRun = null;
    verdict(out, `${t('test_file_load_caption')}: ${t(result.error.key, { line: result.error.line })}`, false);
    showTests();
    return;
  }
  page.testRun = result;
  refresh();
}

function showTests() {
  const body = $('tests-table').tBodies[0];
  const coverage = $('coverage');
  const run = page.testRun;
  body.replaceChildren();
  coverage.replaceChildren();
  if (!run) {
    if (!page.tests) $('tests-summary').textContent = '';
    else if (!$('tests-summary').classList.contains('bad')) $('tests-summary').textContent = page.tests.name;
    return;
  }
  verdict($('tests-summary'), `${page.tests.name}: ${t('tests_panel_summary', { passed: run.passed, failed: run.failed })}`, run.failed === 0);
  for (const test of run.tests) {
    const row = body.insertRow();
    const outcome =
      test.expected === 'undecided' ? 'undecided' : test.got === 'invalid' ? 'invalid' : test.got === test.expected ? 'pass' : 'fail';
    const cells = [
      [test.sentence.length ? latin1(test.sentence) : t('tests_panel_empty_sentence'), 's'],
      [t(`tests_panel_expected_${test.expected}`), ''],
      [t(`tests_panel_result_${outcome}`), outcome === 'pass' ? 'ok' : outcome === 'undecided' ? '' : 'bad'],
    ];
    for (const [text, cls] of cells) Object.assign(row.insertCell(), { textContent: text, className: cls });
    row.title = `${t('web_line')} ${test.line}`;
  }
  run.transitionTaken.forEach((taken, i) => {
    if (taken) return;
    const tr = page.scene.transitions[i];
    const suggestion = run.suggestions[i];
    const text =
      suggestion === null
        ? t(page.scene.states[tr.source].kind.endsWith('AndEnd') ? 'tests_panel_tip_never_taken_end' : 'tests_panel_tip_never_taken')
        : `${t('tests_panel_tip_not_taken')} ${suggestion.length ? latin1(suggestion) : t('tests_panel_empty_sentence')}`;
    coverage.append(Object.assign(document.createElement('li'), { textContent: `q${tr.source} → q${tr.target} (${tr.label}): ${text}` }));
  });
}

// ---- the assignment ---------------------------------------------------------------

function openTask(name, bytes) {
  vostrel.writeFile('task.task', bytes);
  const problem = editor.openTask('/vostrel/work/task.task');
  if (problem) {
    message(t('assignment_open_caption'), t('assignment_open_error', { problem }));
    return false;
  }
  page.task = { name, bytes };
  keepWork();
  $('task').hidden = false;
  showTask();
  $('task').scrollIntoView?.({ block: 'nearest' });
  return true;
}

function checkTask() {
  if (!editor.taskOpen() || !page.scene) return;
  editor.checkTask();
  showTask();
}

function showTask() {
  if (!editor.taskOpen()) {
    $('task').hidden = true;
    return;
  }
  $('task').hidden = false;
  const texts = JSON.parse(editor.taskTexts());
  $('task-title').textContent = editor.taskTitle();
  $('task-statement').textContent = editor.taskStatement();
  $('task-header').textContent = texts.header;
  verdict($('task-verdict'), texts.verdict, texts.score === null ? undefined : texts.score >= 90);
  $('task-sentence').textContent = texts.sentence;
  $('task-wrong').textContent = texts.wrong;
  $('task-hint').textContent = texts.hint;
  $('task-show').hidden = !texts.canShow;
  $('task-hint-button').hidden = !texts.canHint || texts.hintStep >= 2;
  page.taskTexts = texts;
}

// ---- files ---------------------------------------------------------------------------

function extension(name) {
  const m = /\.([^.]+)$/.exec(name.toLowerCase());
  return m ? m[1] : '';
}

async function openFiles(files) {
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const ext = extension(file.name);
    if (ext === 'mch') {
      if (replaceMachine(bytes, null)) {
        page.undo = [];
        page.redo = [];
        page.fileName = file.name;
        fit();
      }
    } else if (ext === 'jff') {
      openJff(file.name, bytes);
    } else if (ext === 'tests') {
      page.tests = { name: file.name, bytes };
      $('tests-summary').className = '';
      if (page.scene?.complete) runTests();
      else refresh();
      keepWork();
    } else if (ext === 'task') {
      openTask(file.name, bytes);
    } else {
      message(t('web_open'), t('web_unknown_file', { file: file.name }));
    }
  }
}

// A .jff file goes through the companion's converter where the module has
// one; the messages are the companion's.
function openJff(name, bytes) {
  const r = vostrel.run(['convert', 'in.jff', 'out.mch'], { files: { 'in.jff': bytes } });
  const out = r.status === 0 ? vostrel.readFile('out.mch') : null;
  if (!out) {
    // The converter proper needs Qt's reader, which the module has not.
    const said = utf8(r.stderr).trim();
    message(t('machine_load_from_file_caption'), said && !said.includes('could not be started') ? said : t('web_jff_unavailable'));
    return;
  }
  if (replaceMachine(out, null)) {
    page.undo = [];
    page.redo = [];
    page.fileName = name.replace(/\.jff$/i, '.mch');
    fit();
  }
}

function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- work kept in the browser ---------------------------------------------------------

const base64 = (bytes) => btoa(latin1(bytes));
const unbase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
let keepTimer = 0;

function keepWork() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepNow, 250);
}

function keepNow() {
  clearTimeout(keepTimer);
  if (!editor) return;
  if (!editor.hasMachine() && !page.tests && !page.task) {
    localStorage.removeItem(STORAGE);
    return;
  }
  try {
    localStorage.setItem(
      STORAGE,
      JSON.stringify({
        name: page.fileName,
        time: new Date().toISOString(),
        machine: editor.hasMachine() ? base64(editor.bytes()) : null,
        tests: page.tests ? { name: page.tests.name, bytes: base64(page.tests.bytes) } : null,
        task: page.task ? { name: page.task.name, bytes: base64(page.task.bytes) } : null,
      }),
    );
  } catch {
    // Storage full or refused: the work stays in the page.
  }
}

function offerKeptWork() {
  // What the last tab left is set aside before this tab keeps its own work.
  const left = localStorage.getItem(STORAGE);
  if (left) {
    localStorage.setItem(OFFERED, left);
    localStorage.removeItem(STORAGE);
  }
  const offered = localStorage.getItem(OFFERED);
  if (!offered) return;
  let work;
  try {
    work = JSON.parse(offered);
  } catch {
    localStorage.removeItem(OFFERED);
    return;
  }
  const banner = $('banner');
  const when = new Date(work.time).toLocaleString(document.documentElement.lang);
  const what = work.machine ? work.name || t('recovery_untitled') : t('recovery_tests_only');
  banner.replaceChildren(Object.assign(document.createElement('div'), { textContent: t('web_recovery_offer', { file: what, time: when }) }));
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  const close = () => {
    banner.hidden = true;
  };
  buttons.append(
    button(t('recovery_restore'), () => {
      localStorage.removeItem(OFFERED);
      close();
      if (work.machine && replaceMachine(unbase64(work.machine), editor.hasMachine() ? 'web_restore' : null)) {
        page.fileName = work.name || '';
        fit();
      }
      if (work.tests) {
        page.tests = { name: work.tests.name, bytes: unbase64(work.tests.bytes) };
        if (page.scene?.complete) runTests();
      }
      if (work.task) openTask(work.task.name, unbase64(work.task.bytes));
      keepNow();
      refresh();
    }, { id: 'restore' }),
    button(t('recovery_discard'), () => {
      localStorage.removeItem(OFFERED);
      close();
    }, { id: 'discard' }),
    button(t('recovery_later'), close),
  );
  banner.append(buttons);
  banner.hidden = false;
}

// ---- dialogs ---------------------------------------------------------------------------

function ask(title, fields, { okText } = {}) {
  const dialog = $('dialog');
  $('dialog-title').textContent = title;
  const body = $('dialog-body');
  body.replaceChildren();
  const inputs = {};
  for (const f of fields) {
    if (f.type === 'text-only') {
      body.append(Object.assign(document.createElement('div'), { className: 'message', textContent: f.label }));
      continue;
    }
    const label = document.createElement('label');
    const input = Object.assign(document.createElement('input'), { type: f.type || 'text', id: `ask-${f.id}`, spellcheck: false });
    if (f.type === 'checkbox') {
      input.checked = !!f.value;
      label.append(input, ` ${f.label}`);
    } else if (f.type === 'select') {
      const select = document.createElement('select');
      select.id = `ask-${f.id}`;
      for (const [value, text] of f.options) select.append(Object.assign(document.createElement('option'), { value, textContent: text }));
      label.append(`${f.label} `, select);
      inputs[f.id] = select;
      body.append(label);
      continue;
    } else {
      input.value = f.value ?? '';
      label.append(f.label, input);
    }
    inputs[f.id] = input;
    body.append(label);
  }
  $('dialog-ok').textContent = okText || 'OK';
  $('dialog-cancel').textContent = t('newmachine_button_cancel');
  $('dialog-cancel').hidden = fields.every((f) => f.type === 'text-only');
  return new Promise((resolve) => {
    dialog.onclose = () => {
      if (dialog.returnValue !== 'ok') return resolve(null);
      resolve(Object.fromEntries(Object.entries(inputs).map(([id, el]) => [id, el.type === 'checkbox' ? el.checked : el.value])));
    };
    dialog.returnValue = '';
    dialog.showModal();
    (Object.values(inputs)[0] || $('dialog-ok')).focus();
  });
}

function message(title, text) {
  return ask(title, [{ type: 'text-only', label: text }]);
}

// ---- conversions through the companion's commands --------------------------------------

async function companion(args, files = {}) {
  if (args.some((a) => ['regex', 'complement', 'combine', 'layout'].includes(a)) && !page.viz) await page.vizLoading;
  return vostrel.run(args, { files });
}

function companionFailed(title, r) {
  message(title, utf8(r.stderr).trim() || utf8(r.stdout).trim());
}

function needComplete(title) {
  if (!page.scene) return false;
  if (!page.scene.complete) {
    message(title, t('machine_determine_sentence_error_incomplete'));
    return false;
  }
  return true;
}

const conversions = {
  async fromExpression() {
    const title = t('tools_from_expression_caption');
    const values = await ask(title, [
      { id: 'expression', label: t('tools_from_expression_label') },
      { id: 'alphabet', label: t('tools_from_expression_alphabet') },
      { id: 'plus', label: t('tools_expression_textbook'), type: 'checkbox' },
    ]);
    if (!values) return;
    const args = ['regex'];
    if (values.alphabet) args.push('--alphabet', values.alphabet);
    if (values.plus) args.push('--plus-union');
    args.push(values.expression, 'out.mch');
    const r = await companion(args);
    if (r.status !== 0) return companionFailed(title, r);
    if (replaceMachine(vostrel.readFile('out.mch'), 'tools_from_expression')) {
      page.fileName = '';
      fit();
    }
  },
  async toExpression() {
    const title = t('tools_expression_caption');
    if (!needComplete(title)) return;
    const values = await ask(title, [{ id: 'plus', label: t('tools_expression_textbook'), type: 'checkbox' }]);
    if (!values) return;
    const r = await companion(['to-regex', ...(values.plus ? ['--plus-union'] : []), 'in.mch'], { 'in.mch': editor.bytes() });
    if (r.status !== 0) return companionFailed(title, r);
    message(title, latin1(r.stdout).replace(/\n$/, ''));
  },
  async minimise() {
    const title = t('tools_minimise_caption');
    if (!needComplete(title)) return;
    const r = await companion(['minimize', 'in.mch', 'out.mch'], { 'in.mch': editor.bytes() });
    if (r.status !== 0) return companionFailed(title, r);
    const [, before, after] = /(\d+) states -> (\d+) states/.exec(utf8(r.stdout)) || [];
    if (before === after) return message(title, t('tools_minimise_minimal'));
    replaceMachine(vostrel.readFile('out.mch'), 'undo_minimise');
    message(title, t('tools_minimise_result', { before, after }));
  },
  async complement() {
    const title = t('tools_complement_caption');
    if (!needComplete(title)) return;
    const r = await companion(['complement', 'in.mch', 'out.mch'], { 'in.mch': editor.bytes() });
    if (r.status !== 0) return companionFailed(title, r);
    if (replaceMachine(vostrel.readFile('out.mch'), 'undo_complement')) fit();
  },
  async combine() {
    const title = t('tools_combine_caption');
    if (!needComplete(title)) return;
    const values = await ask(title, [
      {
        id: 'operation',
        label: t('tools_combine'),
        type: 'select',
        options: ['union', 'intersection', 'difference', 'symmetric-difference'].map((o) => [o, t(`tools_combine_${o.replace('-', '_')}`)]),
      },
    ]);
    if (!values) return;
    const [file] = await pickFiles('.mch');
    if (!file) return;
    const r = await companion(['combine', values.operation, 'in.mch', 'other.mch', 'out.mch'], {
      'in.mch': editor.bytes(),
      'other.mch': new Uint8Array(await file.arrayBuffer()),
    });
    if (r.status !== 0) return companionFailed(title, r);
    if (replaceMachine(vostrel.readFile('out.mch'), `undo_${values.operation.replace('-', '_')}`)) fit();
  },
  equivalent() {
    const title = t('view_equivalent_caption');
    if (!needComplete(title)) return;
    const classes = JSON.parse(editor.stateClasses());
    const members = new Map();
    classes.forEach((c, i) => members.set(c, [...(members.get(c) || []), `q${i}`]));
    const merged = [...members.values()].filter((m) => m.length > 1);
    page.classes = classes;
    redraw();
    message(title, merged.length ? `${t('view_equivalent_classes')}\n${merged.map((m) => `{${m.join(', ')}}`).join('  ')}` : t('view_equivalent_none'));
  },
  async arrange() {
    const title = t('arrange_caption');
    if (!page.scene) return;
    const r = await companion(['layout', 'in.mch', 'out.mch'], { 'in.mch': editor.bytes() });
    if (r.status !== 0) return message(title, t('arrange_failed'));
    if (replaceMachine(vostrel.readFile('out.mch'), 'undo_arrange')) fit();
  },
};

// ---- commands --------------------------------------------------------------------------

function pickFiles(accept) {
  return new Promise((resolve) => {
    const input = $('file-input');
    input.accept = accept || '.mch,.jff,.tests,.task';
    input.value = '';
    input.onchange = () => resolve([...input.files]);
    input.click();
  });
}

const command = {
  async newMachine() {
    const groups = [
      ['binary', 'newmachine_checkbox_binary', '01'],
      ['digits', 'newmachine_checkbox_numbers', '0123456789'],
      ['lower', 'newmachine_checkbox_lowercaseletters', 'abcdefghijklmnopqrstuvwxyz'],
      ['upper', 'newmachine_checkbox_uppercaseletters', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'],
      ['special', 'newmachine_checkbox_specialchars', SPECIAL],
    ];
    const fields = [{ type: 'text-only', label: t('newmachine_instruction') }, ...groups.map(([id, key]) => ({ id, label: t(key), type: 'checkbox' }))];
    fields.push({ id: 'own', label: t('web_own_symbols') });
    const values = await ask(t('newmachineformcaption'), fields, { okText: t('newmachine_button_create') });
    if (!values) return;
    let symbols = values.own;
    for (const [id, , set] of groups) if (values[id]) symbols += set;
    if (!symbolBytes(symbols).length) return message(t('newmachine_error_caption'), t('newmachine_error_message'));
    const before = editor.hasMachine() ? editor.bytes() : null;
    editor.newMachine(symbolBytes(symbols));
    page.undo = [];
    page.redo = [];
    if (before) page.undo.push({ bytes: before, label: 'menunewmachine' });
    page.fileName = '';
    page.selection = {};
    page.view.scale = 1;
    page.view.x0 = canvas.clientWidth / 2;
    page.view.y0 = canvas.clientHeight / 2;
    setTool('state');
    changed();
  },
  async openFile() {
    openFiles(await pickFiles());
  },
  saveMachine() {
    if (!editor.hasMachine()) return;
    download(page.fileName && page.fileName.endsWith('.mch') ? page.fileName : 'machine.mch', editor.bytes());
  },
  async saveAssignment() {
    const caption = t('assignment_save_caption');
    if (!page.scene) return;
    if (!page.scene.complete) return message(caption, t('assignment_save_incomplete'));
    const values = await ask(caption, [
      { id: 'title', label: t('assignment_save_title') },
      { id: 'statement', label: t('assignment_save_statement') },
      { id: 'max', label: t('assignment_save_max_states'), value: '0' },
      { id: 'length', label: t('assignment_save_length'), value: '10' },
    ]);
    if (!values) return;
    const bytes = editor.taskBytes(values.title || caption, values.statement, Number(values.max) || 0, Number(values.length) || 10);
    if (!bytes.length) return message(caption, t('assignment_save_error'));
    download((page.fileName || 'machine.mch').replace(/\.mch$/i, '') + '.task', bytes);
  },
  saveTests() {
    if (page.tests) download(page.tests.name, page.tests.bytes);
  },
  undo: () => undoRedo(page.undo, page.redo),
  redo: () => undoRedo(page.redo, page.undo),
  toggleSnap() {
    page.snap = !page.snap;
    refresh();
  },
  toggleNumbers() {
    page.numbers = !page.numbers;
    refresh();
  },
  zoomIn: () => zoomStep(true),
  zoomOut: () => zoomStep(false),
  zoomFit: fit,
  async openTests() {
    openFiles(await pickFiles('.tests'));
  },
  runTests,
};

function wire() {
  for (const b of document.querySelectorAll('[data-command]')) b.addEventListener('click', () => command[b.dataset.command]());
  for (const b of document.querySelectorAll('[data-tool]')) b.addEventListener('click', () => setTool(b.dataset.tool));
  $('language').addEventListener('change', (e) => setLanguage(e.target.value));
  $('convert').addEventListener('change', (e) => {
    const which = e.target.value;
    e.target.value = '';
    if (which) conversions[which]();
  });
  $('run-form').addEventListener('submit', (e) => {
    e.preventDefault();
    testSentence(false);
  });
  $('run-animate').addEventListener('click', () => testSentence(true));
  $('task-check').addEventListener('click', checkTask);
  $('task-show').addEventListener('click', () => {
    const ce = page.taskTexts?.counterexample;
    if (ce) {
      $('sentence').value = latin1(ce);
      testSentence(true, Uint8Array.from(ce));
    }
  });
  $('task-hint-button').addEventListener('click', () => {
    editor.revealHint();
    showTask();
  });
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointercancel', onPointerUp);
  canvas.addEventListener('dblclick', onDoubleClick);
  canvas.addEventListener(
    'wheel',
    (e) => {
      e.preventDefault();
      if (e.ctrlKey) {
        const r = canvas.getBoundingClientRect();
        zoomTo(page.view.scale * (e.deltaY < 0 ? 1.1 : 1 / 1.1), e.clientX - r.left, e.clientY - r.top);
      } else {
        page.view.x0 -= e.deltaX;
        page.view.y0 -= e.deltaY;
        redraw();
      }
    },
    { passive: false },
  );
  document.addEventListener('keydown', globalKey);
  window.addEventListener('resize', resize);
  window.addEventListener('pagehide', keepNow);
  const stage = $('stage');
  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    canvas.classList.add('drop');
  });
  stage.addEventListener('dragleave', () => canvas.classList.remove('drop'));
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    canvas.classList.remove('drop');
    openFiles([...e.dataTransfer.files]);
  });
  page.view.x0 = canvas.clientWidth / 2;
  page.view.y0 = canvas.clientHeight / 2;
}

// For the browser test and the measurements: the page's state at a glance.
window.vostrelPage = {
  page,
  get editor() {
    return editor;
  },
  get vostrel() {
    return vostrel;
  },
  openFiles,
  drawNow,
};

start().catch((error) => {
  document.body.dataset.ready = 'failed';
  $('empty').hidden = false;
  $('empty').textContent = `Vostrel could not start: ${error.message || error}`;
});
