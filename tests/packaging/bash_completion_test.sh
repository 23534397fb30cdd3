#!/bin/bash
# The completion of vostrel-cli, driven as bash drives it: for each command
# line below the words offered at its end, in a folder holding one file of
# every ending the commands take and a subfolder (always offered, to walk into).
#   bash_completion_test.sh COMPLETION_SCRIPT
# Exit 77 (skipped) without bash-completion.
set -u
script="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "SKIPPED: bash-completion is not installed"; exit 77; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sub
touch a.mch b.jff c.tests d.task e.txt f.png g.xml

# The words offered for the command line $1 (a trailing space starts a new
# word), sorted, on one line.
offered() {
    bash --norc --noprofile -c '
        shopt -s extglob progcomp
        . "$1" >/dev/null 2>&1
        . "$2"
        COMP_LINE=$3
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _vostrel_cli vostrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " "
    ' completion "$framework" "$script" "$1"
}

failures=0
while IFS='|' read -r line expected; do
    [ -z "$line" ] && continue
    got="$(offered "$line")"
    if [ "$got" != "$expected" ]; then
        echo "FAILED: '$line' offered '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
done <<'CASES'
vostrel-cli co|combine complement convert 
vostrel-cli --|--help --version 
vostrel-cli info |a.mch sub 
vostrel-cli info --|--json 
vostrel-cli info a.mch --|--json 
vostrel-cli info -- a.mch --|
vostrel-cli grade --task d.task a.mch --jobs 2 |a.mch sub 
vostrel-cli grade --task d.task a.mch --j|--jobs --json --junit 
vostrel-cli test a.mch |
vostrel-cli check a.mch |c.tests sub 
vostrel-cli check --coverage a.mch |c.tests sub 
vostrel-cli check --junit |g.xml sub 
vostrel-cli check --junit g.xml |a.mch sub 
vostrel-cli check --|--coverage --json --junit 
vostrel-cli words --count |
vostrel-cli words --count 5 |a.mch sub 
vostrel-cli equiv a.mch |a.mch sub 
vostrel-cli minimize a.mch a.mch |
vostrel-cli minimize --|--steps 
vostrel-cli de|determinise 
vostrel-cli determinise --steps a.mch |a.mch b.jff sub 
vostrel-cli regex --n|--nfa 
vostrel-cli grade --task |d.task sub 
vostrel-cli grade --task d.task --jobs 2 a.mch |a.mch sub 
vostrel-cli convert |a.mch b.jff sub 
vostrel-cli convert --|--look --scale --state-numbers --transparent 
vostrel-cli convert --look |classic dark modern 
vostrel-cli convert --look dark --state-numbers a.mch |a.mch b.jff f.png sub 
vostrel-cli grade --task d.task --csv |sub 
vostrel-cli grade --task d.task --csv out.csv --junit g.xml |a.mch sub 
vostrel-cli convert --scale |1 2 4 
vostrel-cli convert --scale 2 a.mch |a.mch b.jff f.png sub 
vostrel-cli regex |
vostrel-cli regex --alphabet ab ab* |a.mch sub 
vostrel-cli to-regex --|--plus-union 
vostrel-cli complement a.mch |a.mch sub 
vostrel-cli combine |difference intersection symmetric-difference union 
vostrel-cli combine union a.mch a.mch |a.mch sub 
vostrel-cli combine union a.mch a.mch a.mch |
vostrel-cli layout --engine |dot neato sfdp 
vostrel-cli layout --engine dot |a.mch sub 
vostrel-cli task |check 
vostrel-cli task check |d.task sub 
vostrel-cli frobnicate |
CASES
[ "$failures" -eq 0 ] || exit 1
echo "ok"
