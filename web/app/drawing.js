// The Modern look on a canvas: the window's vector drawing
// (render/vector_painter.cpp) with the theme's table (lib/theme.js, made from
// render/theme.cpp), over the geometry the module's model gives
// (model/transition_geometry.cpp: label places, loop centres, angles).
import { themes, painter, classFills } from '../lib/theme.js';

const theme = themes.Modern;
const { PairBend, HeadLength, HeadHalfWidth } = painter;
const radians = (d) => (d * Math.PI) / 180;
// Clockwise from up, y growing downwards, as the model turns its points.
const bearing = (d) => [Math.sin(radians(d)), -Math.cos(radians(d))];
const unit = ([x, y]) => {
  const l = Math.hypot(x, y);
  return l > 0 ? [x / l, y / l] : [0, -1];
};

export const pickRadius = theme.PickRadius;
export const stateRadius = theme.StateRadius;

export class View {
  constructor() {
    this.scale = 1;
    this.x0 = 0; // surface pixel of the model's origin
    this.y0 = 0;
  }
  sx(x) {
    return x * this.scale + this.x0;
  }
  sy(y) {
    return y * this.scale + this.y0;
  }
  mx(sx) {
    return Math.round((sx - this.x0) / this.scale);
  }
  my(sy) {
    return Math.round((sy - this.y0) / this.scale);
  }
}

function arrowHead(g, tip, direction, scale, colour) {
  const [dx, dy] = unit(direction);
  const n = [-dy, dx];
  const base = [tip[0] - dx * HeadLength * scale, tip[1] - dy * HeadLength * scale];
  g.fillStyle = colour;
  g.beginPath();
  g.moveTo(tip[0], tip[1]);
  g.lineTo(base[0] + n[0] * HeadHalfWidth * scale, base[1] + n[1] * HeadHalfWidth * scale);
  g.lineTo(base[0] - n[0] * HeadHalfWidth * scale, base[1] - n[1] * HeadHalfWidth * scale);
  g.closePath();
  g.fill();
}

function patchedText(g, centre, text, pixelSize, bold, colour, patch) {
  g.font = `${bold ? 'bold ' : ''}${Math.max(1, Math.round(pixelSize))}px "Liberation Sans", Arial, sans-serif`;
  const width = g.measureText(text).width;
  const height = pixelSize * 1.15;
  const pad = Math.max(1, height * 0.18);
  if (patch) {
    g.fillStyle = patch;
    g.beginPath();
    const x = centre[0] - width / 2 - pad;
    const y = centre[1] - height / 2 - pad / 2;
    if (g.roundRect) g.roundRect(x, y, width + 2 * pad, height + pad, pad * 1.5);
    else g.rect(x, y, width + 2 * pad, height + pad);
    g.fill();
  }
  g.fillStyle = colour;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, centre[0], centre[1] + 0.5);
}

function drawTransition(g, scene, t, view, selected, uncovered) {
  const scale = view.scale;
  const r = theme.StateRadius * scale;
  const grey = uncovered && !selected;
  const colour = selected ? theme.Accent : grey ? 'rgb(150, 150, 150)' : theme.Ink;
  const width = (selected ? theme.SelectedLineWidth : theme.LineWidth) * scale;
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.lineCap = 'butt';
  g.lineJoin = 'round';
  g.setLineDash(grey ? [1.5 * width, 2.5 * width] : t.kind === 'else' ? [5 * width, 3.5 * width] : []);
  const source = scene.states[t.source];
  const s = [view.sx(source.x), view.sy(source.y)];
  if (t.loop) {
    const c = [view.sx(source.x + t.loopCentre[0]), view.sy(source.y + t.loopCentre[1])];
    const loopRadius = t.radius * scale;
    g.beginPath();
    g.arc(c[0], c[1], loopRadius, 0, 2 * Math.PI);
    g.stroke();
    g.setLineDash([]);
    if (r < 2 * loopRadius) {
      const delta = (2 * Math.asin(r / (2 * loopRadius)) * 180) / Math.PI;
      const phi = t.angle + 135 + delta;
      const b = bearing(phi);
      const tip = [c[0] + b[0] * loopRadius, c[1] + b[1] * loopRadius];
      const travel = [-Math.cos(radians(phi)), -Math.sin(radians(phi))];
      arrowHead(g, [tip[0] + travel[0] * 0.5 * width, tip[1] + travel[1] * 0.5 * width], travel, scale, colour);
    }
    return;
  }
  const target = scene.states[t.target];
  const e = [view.sx(target.x), view.sy(target.y)];
  if (Math.hypot(e[0] - s[0], e[1] - s[1]) <= 2 * r) return;
  if (t.paired) {
    const d = unit([e[0] - s[0], e[1] - s[1]]);
    const right = [-d[1], d[0]];
    const control = [(s[0] + e[0]) / 2 + right[0] * 2 * PairBend * scale, (s[1] + e[1]) / 2 + right[1] * 2 * PairBend * scale];
    const u1 = unit([control[0] - s[0], control[1] - s[1]]);
    const u2 = unit([control[0] - e[0], control[1] - e[1]]);
    const from = [s[0] + u1[0] * r, s[1] + u1[1] * r];
    const to = [e[0] + u2[0] * r, e[1] + u2[1] * r];
    const back = unit([to[0] - control[0], to[1] - control[1]]);
    g.beginPath();
    g.moveTo(from[0], from[1]);
    g.quadraticCurveTo(control[0], control[1], to[0] - back[0] * HeadLength * scale * 0.6, to[1] - back[1] * HeadLength * scale * 0.6);
    g.stroke();
    g.setLineDash([]);
    arrowHead(g, to, [to[0] - control[0], to[1] - control[1]], scale, colour);
  } else {
    const d = unit([e[0] - s[0], e[1] - s[1]]);
    const from = [s[0] + d[0] * r, s[1] + d[1] * r];
    const to = [e[0] - d[0] * r, e[1] - d[1] * r];
    g.beginPath();
    g.moveTo(from[0], from[1]);
    g.lineTo(to[0] - d[0] * HeadLength * scale * 0.6, to[1] - d[1] * HeadLength * scale * 0.6);
    g.stroke();
    g.setLineDash([]);
    arrowHead(g, to, d, scale, colour);
  }
}

function drawState(g, scene, index, view, { selected, focused, classFill, numbers, marked }) {
  const state = scene.states[index];
  const scale = view.scale;
  const r = theme.StateRadius * scale;
  const c = [view.sx(state.x), view.sy(state.y)];
  const warn = !selected && state.free;
  const ring = selected || marked ? theme.Accent : warn ? theme.Warn : theme.Ink;
  g.setLineDash([]);
  g.lineWidth = (selected || marked ? 3.0 : warn ? 2.4 : 1.8) * scale;
  g.strokeStyle = ring;
  g.fillStyle = selected || marked ? theme.AccentFill : classFill || theme.StateFill;
  g.beginPath();
  g.arc(c[0], c[1], r, 0, 2 * Math.PI);
  g.fill();
  g.stroke();
  const inner = r - 4.5 * scale;
  if (state.kind === 'accept' || state.kind === 'acceptAndEnd') {
    g.lineWidth = 1.6 * scale;
    g.beginPath();
    g.arc(c[0], c[1], inner, 0, 2 * Math.PI);
    if (state.kind === 'acceptAndEnd') {
      g.globalAlpha = 0.22;
      g.fillStyle = ring;
      g.fill();
      g.globalAlpha = 1;
    }
    g.stroke();
  } else if (state.kind === 'failAndEnd') {
    const a = r * 0.62;
    g.globalAlpha = numbers ? 0.4 : 1;
    g.lineWidth = 1.8 * scale;
    g.lineCap = 'round';
    g.beginPath();
    g.moveTo(c[0] - a, c[1] - a);
    g.lineTo(c[0] + a, c[1] + a);
    g.moveTo(c[0] - a, c[1] + a);
    g.lineTo(c[0] + a, c[1] - a);
    g.stroke();
    g.globalAlpha = 1;
    g.lineCap = 'butt';
  }
  if (numbers) patchedText(g, c, `q${index}`, 12.5 * scale, true, selected ? theme.Accent : theme.Label, null);
  if (focused) {
    g.setLineDash([3, 3]);
    g.lineWidth = 1;
    g.strokeStyle = theme.Accent;
    g.beginPath();
    g.arc(c[0], c[1], r + 5 * scale, 0, 2 * Math.PI);
    g.stroke();
    g.setLineDash([]);
  }
}

function drawFirstArrow(g, scene, view) {
  if (!scene.states.length) return;
  const first = scene.states[0];
  const scale = view.scale;
  const c = [view.sx(first.x), view.sy(first.y)];
  const out = bearing(scene.firstArrowAngle);
  const tip = [c[0] + out[0] * (theme.StateRadius + 1.5) * scale, c[1] + out[1] * (theme.StateRadius + 1.5) * scale];
  const tail = [c[0] + out[0] * (theme.StateRadius + 30) * scale, c[1] + out[1] * (theme.StateRadius + 30) * scale];
  g.strokeStyle = theme.Ink;
  g.lineWidth = 2 * scale;
  g.setLineDash([]);
  g.beginPath();
  g.moveTo(tail[0], tail[1]);
  g.lineTo(tip[0] + out[0] * HeadLength * scale * 0.6, tip[1] + out[1] * HeadLength * scale * 0.6);
  g.stroke();
  arrowHead(g, tip, [-out[0], -out[1]], scale, theme.Ink);
}

function drawGrid(g, view, width, height) {
  const step = 20 * view.scale;
  if (step < 6) return;
  for (const [every, colour] of [[1, theme.GridMinor], [5, theme.GridMajor]]) {
    g.strokeStyle = colour;
    g.lineWidth = 1;
    g.beginPath();
    const first = Math.floor(view.mx(0) / 20 / every) * every;
    for (let i = first; view.sx(i * 20) <= width; i += every) {
      const x = Math.round(view.sx(i * 20)) + 0.5;
      g.moveTo(x, 0);
      g.lineTo(x, height);
    }
    const top = Math.floor(view.my(0) / 20 / every) * every;
    for (let i = top; view.sy(i * 20) <= height; i += every) {
      const y = Math.round(view.sy(i * 20)) + 0.5;
      g.moveTo(0, y);
      g.lineTo(width, y);
    }
    g.stroke();
  }
}

// options: selection {state|transition}, focus, numbers, grid, covered
// (per transition, or null), classes (per state, or null), marker [x, y] and
// the state the run stands in.
export function drawScene(g, scene, view, width, height, options) {
  g.fillStyle = theme.Background;
  g.fillRect(0, 0, width, height);
  if (options.grid) drawGrid(g, view, width, height);
  if (!scene) return;
  drawFirstArrow(g, scene, view);
  const sel = options.selection || {};
  scene.transitions.forEach((t, i) => {
    const uncovered = options.covered ? !options.covered[i] : false;
    drawTransition(g, scene, t, view, sel.transition === i, uncovered);
  });
  scene.transitions.forEach((t, i) => {
    if (!t.showLabel) return;
    const selected = sel.transition === i;
    patchedText(g, [view.sx(t.labelAt[0]) + 0.5, view.sy(t.labelAt[1]) + 0.5], t.label, theme.LabelPixelSize * view.scale,
      selected, selected ? theme.Accent : theme.Label, theme.LabelPatch);
  });
  const classes = options.classes;
  const counts = new Map();
  if (classes) for (const c of classes) counts.set(c, (counts.get(c) || 0) + 1);
  const slots = new Map();
  scene.states.forEach((_, i) => {
    let classFill = null;
    if (classes && counts.get(classes[i]) > 1) {
      if (!slots.has(classes[i])) slots.set(classes[i], slots.size);
      classFill = classFills.Modern[slots.get(classes[i]) % classFills.Modern.length];
    }
    drawState(g, scene, i, view, {
      selected: sel.state === i,
      focused: options.focus === i,
      classFill,
      numbers: options.numbers,
      marked: options.runState === i,
    });
  });
  if (options.marker) {
    const [x, y] = options.marker;
    g.fillStyle = theme.Accent;
    g.beginPath();
    g.arc(view.sx(x), view.sy(y), 6 * view.scale, 0, 2 * Math.PI);
    g.fill();
  }
}
