// Every text the page names is in both language files, so neither language
// shows a bare key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { parseLanguage } from '../app/texts.js';
import { webRoot, repoRoot } from '../tools/node_vostrel.mjs';

test('the page\'s texts are in both language files', () => {
  const sources = ['app/main.js', 'index.html'].map((f) => readFileSync(path.join(webRoot, f), 'utf8')).join('\n');
  const keys = new Set();
  for (const m of sources.matchAll(/\bt\('([a-z0-9_]+)'/g)) keys.add(m[1]);
  for (const m of sources.matchAll(/data-(?:text|placeholder)="([a-z0-9_]+)"/g)) keys.add(m[1]);
  for (const m of sources.matchAll(/\['[a-z]+', '([a-z0-9_]+)'(?:, '[^']*')?\]/g)) keys.add(m[1]);
  assert.ok(keys.size > 80, `${keys.size} keys found`);
  for (const name of ['en', 'default']) {
    const table = parseLanguage(readFileSync(path.join(repoRoot, 'language', `${name}.lng`), 'utf8'));
    const missing = [...keys].filter((k) => !table.has(k));
    assert.deepEqual(missing, [], `missing in ${name}.lng`);
  }
});
