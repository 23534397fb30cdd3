// The desktop's language files (language/*.lng) read for the page: "key = text"
// lines, "#" comments, "\n" for a line break. Texts are shown without the
// menus' "&" accelerator marks.
export function parseLanguage(text) {
  const table = new Map();
  for (const line of text.split(/\r?\n/)) {
    if (!line || line.startsWith('#')) continue;
    const at = line.indexOf(' = ');
    if (at < 0) continue;
    table.set(line.slice(0, at).trim(), line.slice(at + 3).replace(/\\n/g, '\n'));
  }
  return table;
}

export class Texts {
  constructor(languages) {
    this.tables = Object.fromEntries(Object.entries(languages).map(([name, text]) => [name, parseLanguage(text)]));
    this.name = 'en';
  }
  use(name) {
    if (this.tables[name]) this.name = name;
  }
  // The text of key with #field# marks filled in; the key itself when missing.
  get(key, fields = {}) {
    let text = this.tables[this.name].get(key) ?? this.tables.en?.get(key) ?? key;
    text = text.replace(/&(?=[^&\s])/g, '').replace(/&&/g, '&');
    for (const [name, value] of Object.entries(fields)) text = text.split(`#${name}#`).join(String(value));
    return text;
  }
}
