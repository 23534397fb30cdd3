// The module against the native companion on one corpus: every command runs
// in both with the same files, arguments and standard input, and the exit
// status, standard output, standard error and every file written must be the
// same bytes. The corpus: the readers' fuzz corpora (machine files, test
// files, expressions, tasks), the test data, and machines made from the
// expressions; grading pairs tasks with the corpus's complete machines.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { nodeVostrel, repoRoot } from '../tools/node_vostrel.mjs';

const cli = process.env.VOSTREL_CLI || path.join(repoRoot, 'build', 'bin', 'vostrel-cli');
const corpus = (name) => {
  const folder = path.join(repoRoot, 'fuzz', 'corpus', name);
  return readdirSync(folder).sort().map((f) => readFileSync(path.join(folder, f)));
};
let vostrel, scratch;
const counts = new Map();
const mismatches = [];

before(async () => {
  assert.ok(existsSync(cli), `the native companion is needed at ${cli} (ninja -C build vostrel-cli)`);
  vostrel = await nodeVostrel();
  scratch = mkdtempSync(path.join(tmpdir(), 'vostrel-compare-'));
  process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
});

function native(args, files, stdin, outputs) {
  for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(scratch, name), bytes);
  for (const name of outputs) rmSync(path.join(scratch, name), { force: true });
  const r = spawnSync(cli, args, { cwd: scratch, input: stdin, maxBuffer: 1 << 28 });
  const written = outputs.map((name) => (existsSync(path.join(scratch, name)) ? readFileSync(path.join(scratch, name)) : null));
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, written };
}

function inModule(args, files, stdin, outputs) {
  for (const name of outputs) vostrel.removeFile(name);
  const r = vostrel.run(args, { files, stdin });
  return { ...r, written: outputs.map((name) => vostrel.readFile(name)) };
}

const same = (a, b) => (a === null || b === null ? a === b : Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0);

// Runs one command both ways; counts it under its kind.
function compare(kind, args, { files = {}, stdin = Buffer.alloc(0), outputs = [] } = {}) {
  const n = native(args, files, stdin, outputs);
  const m = inModule(args, files, stdin, outputs);
  const equal =
    n.status === m.status && same(n.stdout, m.stdout) && same(n.stderr, m.stderr) && n.written.every((w, i) => same(w, m.written[i]));
  const c = counts.get(kind) || { same: 0, different: 0 };
  c[equal ? 'same' : 'different']++;
  counts.set(kind, c);
  if (!equal)
    mismatches.push({
      kind,
      args: args.map(String),
      native: { status: n.status, stdout: n.stdout.toString().slice(0, 300), stderr: n.stderr.toString().slice(0, 300) },
      module: { status: m.status, stdout: Buffer.from(m.stdout).toString().slice(0, 300), stderr: Buffer.from(m.stderr).toString().slice(0, 300) },
    });
  return n;
}

// Sentences for a machine: every one up to length 3 over its alphabet (at
// most 60), the empty one, and one holding a byte outside it.
function sentencesFor(alphabet) {
  const symbols = alphabet.slice(0, 4);
  const out = [[]];
  for (let i = 0; i < out.length && out.length < 60; ++i)
    if (out[i].length < 3) for (const s of symbols) out.push([...out[i], s]);
  out.push([...symbols.slice(0, 1), alphabet.includes(0x7e) ? 0x7d : 0x7e]);
  return Buffer.from(out.map((s) => Buffer.from(s).toString('latin1')).join('\n'), 'latin1');
}

const machines = [];
const complete = [];

test('machine files: info, test, words, minimise, expression, complement, layout', () => {
  const files = [...corpus('machine_file_fuzz'), ...readdirSync(path.join(repoRoot, 'tests', 'data')).filter((f) => f.endsWith('.mch')).map((f) => readFileSync(path.join(repoRoot, 'tests', 'data', f)))];
  for (const bytes of files) {
    const files = { 'm.mch': bytes };
    compare('info', ['info', 'm.mch'], { files });
    const info = compare('info --json', ['info', '--json', 'm.mch'], { files });
    if (info.status !== 0) continue;
    const machine = JSON.parse(info.stdout.toString());
    machines.push(bytes);
    compare('test', ['test', 'm.mch'], { files, stdin: sentencesFor(machine.alphabet) });
    compare('layout', ['layout', 'm.mch', 'o.mch'], { files, outputs: ['o.mch'] });
    if (!machine.complete) continue;
    complete.push(bytes);
    compare('words', ['words', '--json', '--count', '15', 'm.mch'], { files });
    compare('words --refused', ['words', '--refused', '--count', '15', 'm.mch'], { files });
    compare('minimize', ['minimize', 'm.mch', 'o.mch'], { files, outputs: ['o.mch'] });
    compare('to-regex', ['to-regex', 'm.mch'], { files });
    compare('complement', ['complement', 'm.mch', 'o.mch'], { files, outputs: ['o.mch'] });
  }
  assert.ok(complete.length > 0, 'the corpus has complete machines');
});

test('expressions: regex, and back with to-regex', () => {
  let made = 0;
  for (const input of corpus('regular_expression_fuzz')) {
    // An argument holds no NUL byte; one starting with "--" would be an option.
    if (input.length < 2 || input.includes(0) || (input[1] === 0x2d && input[2] === 0x2d)) continue;
    // node passes a program's arguments as UTF-8 text: bytes that are not
    // cannot reach the native companion unchanged.
    const expression = input.subarray(1).toString('utf8');
    if (!Buffer.from(expression, 'utf8').equals(input.subarray(1))) continue;
    const args = ['regex', '--max-states', '2000'];
    if (input[0] & 1) args.push('--plus-union');
    if (input[0] & 2) args.push('--alphabet', ' -~');
    const n = compare('regex', [...args, expression, 'o.mch'], { outputs: ['o.mch'] });
    if (n.status === 0 && made++ % 4 === 0) {
      const made = readFileSync(path.join(scratch, 'o.mch'));
      compare('to-regex', ['to-regex', ...(input[0] & 1 ? ['--plus-union'] : []), 'm.mch'], { files: { 'm.mch': made } });
      complete.push(made);
    }
  }
  assert.ok(made > 50, 'expressions build');
});

test('test files: check with coverage, text and JSON', () => {
  const suites = corpus('test_suite_fuzz');
  suites.forEach((suite, i) => {
    const files = { 'm.mch': complete[i % complete.length], 't.tests': suite };
    compare('check', ['check', '--coverage', 'm.mch', 't.tests'], { files });
    compare('check --json', ['check', '--json', '--coverage', 'm.mch', 't.tests'], { files });
  });
});

test('comparing and combining machines', () => {
  const ops = ['union', 'intersection', 'difference', 'symmetric-difference'];
  for (let i = 0; i + 1 < Math.min(complete.length, 160); i += 2) {
    const files = { 'a.mch': complete[i], 'b.mch': complete[i + 1] };
    compare('equiv', ['equiv', '--json', 'a.mch', 'b.mch'], { files });
    compare('grade', ['grade', 'a.mch', 'b.mch', 'a.mch'], { files });
    compare('combine', ['combine', ops[(i / 2) % 4], 'a.mch', 'b.mch', 'o.mch'], { files, outputs: ['o.mch'] });
  }
});

test('tasks: task check, and grades with counterexample, wrong share, hint and score', () => {
  const tasks = corpus('task_file_fuzz');
  tasks.forEach((task, i) => {
    const n = compare('task check', ['task', 'check', 't.task'], { files: { 't.task': task } });
    if (n.status !== 0) return;
    const files = { 't.task': task };
    const subs = [];
    for (let k = 0; k < 3; ++k) {
      files[`s${k}.mch`] = machines[(i * 3 + k) % machines.length];
      subs.push(`s${k}.mch`);
    }
    compare('grade --task', ['grade', '--task', 't.task', ...subs], { files });
    compare('grade --task --json', ['grade', '--task', 't.task', '--json', ...subs], { files });
  });
});

test('malformed files: the same messages', () => {
  const bad = {
    'm.mch': Buffer.from('not a machine'),
    'e.mch': Buffer.alloc(0),
    't.tests': Buffer.from('+ a\nbad line\n'),
    'x.task': Buffer.from('vostrel-task 1\ntitle: x\nregex: (a\ntext:\n'),
  };
  compare('malformed', ['info', 'm.mch'], { files: bad });
  compare('malformed', ['test', 'e.mch', 'a'], { files: bad });
  compare('malformed', ['check', complete.length ? 'c.mch' : 'm.mch', 't.tests'], { files: { ...bad, 'c.mch': complete[0] } });
  compare('malformed', ['task', 'check', 'x.task'], { files: bad });
  compare('malformed', ['regex', 'a(b', 'o.mch'], { outputs: ['o.mch'] });
  compare('malformed', ['info', 'missing.mch']);
  compare('malformed', ['nonsense']);
});

test('every answer is the companion\'s, byte for byte', () => {
  let total = 0;
  const lines = [];
  for (const [kind, c] of [...counts].sort()) {
    total += c.same + c.different;
    lines.push(`${kind.padEnd(22)} ${String(c.same).padStart(5)} same ${c.different ? `${c.different} DIFFERENT` : ''}`);
  }
  console.log(`module against native companion, ${total} commands:\n${lines.join('\n')}`);
  for (const m of mismatches.slice(0, 5)) console.log(JSON.stringify(m));
  assert.equal(mismatches.length, 0, `${mismatches.length} commands answered differently`);
});
