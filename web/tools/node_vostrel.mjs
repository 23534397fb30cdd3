// The module in node, as the tests and benchmarks start it: the built
// lib/ folder, the language files and Graphviz from @viz-js/viz.
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { instance } from '@viz-js/viz';
import { startVostrel } from '../app/vostrel.js';

export const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoRoot = path.resolve(webRoot, '..');

export async function nodeVostrel() {
  const lib = path.join(webRoot, 'lib');
  const { default: moduleFactory } = await import(path.join(lib, 'vostrel.mjs'));
  const wasmBinary = await readFile(path.join(lib, 'vostrel.wasm'));
  const languages = {};
  for (const name of ['en', 'default']) languages[name] = await readFile(path.join(lib, 'language', `${name}.lng`));
  return startVostrel({ moduleFactory, wasmBinary, languages, viz: await instance() });
}
