// The module's JavaScript side, for the page and for node alike.
//
//   const vostrel = await startVostrel({ moduleFactory, wasmBinary, languages, viz });
//   vostrel.run(args, { files, stdin })  -> { status, stdout, stderr }   the companion's commands
//   vostrel.writeFile(name, bytes), vostrel.readFile(name), vostrel.removeFile(name)
//   new vostrel.Editor()                  the machine being drawn (web/README.md lists its calls)
//   vostrel.setCompanionLanguage(name)    the companion's messages in another language file
//
// moduleFactory is the default export of lib/vostrel.mjs; wasmBinary its
// .wasm file's bytes (the caller reads them, so no fetch is needed in node);
// languages maps a language name ("en", "default") to its .lng file's text;
// viz is an instance of @viz-js/viz, which places the states of a layout.
// Arguments and standard input are strings (UTF-8) or Uint8Array (bytes as
// they are); the answers' streams are Uint8Array.

const HOME = '/vostrel/';
const IO = HOME + 'io/';
const WORK = HOME + 'work/';
const encoder = new TextEncoder();

export function bytesOf(value) {
  if (value instanceof Uint8Array) return value;
  if (Array.isArray(value)) return Uint8Array.from(value);
  return encoder.encode(String(value));
}

// "x y" per node in order, in Graphviz points with y upwards.
export function placeWithViz(viz, dot, engine) {
  const result = viz.render(dot, { format: 'json', engine });
  if (result.status !== 'success') {
    throw new Error(result.errors.map((e) => e.message).join(' ') || 'the layout failed');
  }
  const graph = JSON.parse(result.output);
  const at = new Map();
  for (const object of graph.objects || []) {
    if (object.nodes || object.pos === undefined) continue;
    at.set(object.name, object.pos);
  }
  const lines = [];
  for (let i = 0; at.has(String(i)); ++i) lines.push(at.get(String(i)).replace(',', ' '));
  return lines.join('\n');
}

export async function startVostrel({ moduleFactory, wasmBinary, languages = {}, viz = null }) {
  const module = await moduleFactory({
    wasmBinary,
    placeGraph: viz ? (dot, engine) => placeWithViz(viz, dot, engine) : undefined,
    print: () => {},
    printErr: () => {},
  });
  const FS = module.FS;
  FS.mkdirTree(HOME + 'language');
  FS.mkdirTree(IO);
  FS.mkdirTree(WORK);
  FS.mkdirTree(HOME + 'companion/language');
  for (const [name, text] of Object.entries(languages)) FS.writeFile(`${HOME}language/${name}.lng`, bytesOf(text));
  // The companion prints in English, as the native one does; the page may
  // hand it the student's language instead.
  const setCompanionLanguage = (name) => {
    if (languages[name]) FS.writeFile(HOME + 'companion/language/en.lng', bytesOf(languages[name]));
  };
  setCompanionLanguage('en');
  FS.chdir(WORK);

  const path = (name) => (name.startsWith('/') ? name : WORK + name);
  const api = {
    module,
    Editor: module.Editor,
    setCompanionLanguage,
    writeFile(name, bytes) {
      FS.writeFile(path(name), bytesOf(bytes));
    },
    readFile(name) {
      try {
        return FS.readFile(path(name));
      } catch {
        return null;
      }
    },
    removeFile(name) {
      try {
        FS.unlink(path(name));
      } catch {
        /* it was not there */
      }
    },
    // The companion's command line, run in the module: the same forms, the
    // same bytes out. files: {name: bytes} written first into the folder the
    // command runs in.
    run(args, { files = {}, stdin = new Uint8Array() } = {}) {
      for (const [name, bytes] of Object.entries(files)) api.writeFile(name, bytes);
      const parts = args.map(bytesOf);
      const joined = new Uint8Array(parts.reduce((n, p) => n + p.length + 1, 0));
      let at = 0;
      for (const part of parts) {
        joined.set(part, at);
        at += part.length + 1;
      }
      FS.writeFile(IO + 'args', joined);
      FS.writeFile(IO + 'stdin', bytesOf(stdin));
      const status = module.companion();
      const stdout = FS.readFile(IO + 'stdout');
      const stderr = FS.readFile(IO + 'stderr');
      FS.writeFile(IO + 'stdin', new Uint8Array());
      return { status, stdout, stderr };
    },
  };
  return api;
}
