#!/bin/sh
# Writes the TikZ picture of a machine with the companion and compiles it in a
# LaTeX document with pdflatex: the code must load the automata library's
# styles and typeset without an error.
#   compile_tikz.sh VOSTREL_CLI MACHINE.mch
set -eu
cli="$1" machine="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cli" convert "$machine" "$work/machine.tex"
cat >"$work/document.tex" <<'TEX'
\documentclass{article}
\usepackage[margin=1cm]{geometry}
\usepackage{tikz}
\usetikzlibrary{automata, arrows.meta}
\begin{document}
\input{machine.tex}
\end{document}
TEX
if ! (cd "$work" && pdflatex -interaction=nonstopmode -halt-on-error document.tex >pdflatex.out 2>&1); then
  tail -30 "$work/pdflatex.out"
  echo "FAILED: pdflatex could not compile the TikZ of $machine"
  exit 1
fi
head -c 5 "$work/document.pdf" | grep -q '%PDF-' || { echo "FAILED: no PDF was written"; exit 1; }
# The typeset labels: a range's dash must come out as a dash in every font
# (a brace shows a glyph taken from the wrong font table).
if command -v pdftotext >/dev/null 2>&1; then
  pdftotext -raw "$work/document.pdf" "$work/document.txt"
  if grep -q '[{}]' "$work/document.txt" || ! grep -q '–' "$work/document.txt"; then
    cat "$work/document.txt"
    echo "FAILED: the labels do not typeset as written"
    exit 1
  fi
fi
echo "ok: the TikZ of $(basename "$machine") compiles ($(wc -c <"$work/document.pdf") bytes of PDF)"
