#!/bin/bash
# How often the slate reads its notes file: for a start, and for "Salir" onto
# a file left alone, onto one changed elsewhere (merged), and onto one that
# cannot be merged (the box's addition goes after it).
#
#   bash bench/count_reads.sh [VESLINN_EXE]   (default: the x86 build's)
#
# Each case runs the slate under strace in a fresh folder with 100 KB of
# notes; the Wine server, which opens the files for its clients, runs under
# strace too.  Printed per step: the opens of veslinn.txt, the read calls on
# it, the bytes read and those bytes in whole files ("whole reads").
set -u
source "$(dirname "$0")/../scripts/env.sh"
use_arch x86
exe=${1:-$build/app/veslinn.exe}
[ -f "$exe" ] || { echo "no $exe: build it first" >&2; exit 1; }
load_wine_env
start_display own || exit 1
work=$(mktemp -d /tmp/count-reads.XXXXXX)
trap '"$WINESERVER" -k 2>/dev/null; stop_display; rm -rf "$work"' EXIT

# notes FILE LONG: 100 KB of 80-column lines; with LONG, one line too long for
# the box comes first, so that the box shows the notes in part.
notes() {
  { [ -z "$2" ] || { head -c 9000 /dev/zero | tr '\0' 'L'; printf '\r\n'; }
    for i in $(seq 1 1250); do printf 'line %04d %s\r\n' "$i" "$(printf '%069d' 0)"; done
  } | head -c 102400 >"$1"
}

# figures SLATE_LOG FROM SERVER_LOG FROM SIZE LABEL: the opens (server's log)
# and reads (slate's log) of veslinn.txt, each log from its line FROM on.
figures() {
  local size=$5
  local opens reads bytes
  opens=$(sed -n "$4,\$p" "$3" | grep -c 'openat(.*veslinn\.txt"')
  reads=$(sed -n "$2,\$p" "$1" | grep -E '(read|pread64)\([0-9]+<[^>]*/veslinn\.txt( \(deleted\))?>' |
    grep -c ' = [0-9]')
  bytes=$(sed -n "$2,\$p" "$1" | grep -E '(read|pread64)\([0-9]+<[^>]*/veslinn\.txt( \(deleted\))?>' |
    sed -n 's/.* = \([0-9][0-9]*\)$/\1/p' | awk '{s += $1} END {print s + 0}')
  printf '%-44s opens %3d  read calls %5d  bytes %8d  whole reads %4.1f\n' \
    "$6" "$opens" "$reads" "$bytes" "$(awk -v b="$bytes" -v s="$size" 'BEGIN {print b / s}')"
}

# run_case NAME LONG CHANGE: starts the slate on fresh notes, counts the
# start's reads, then (with CHANGE) adds a line elsewhere, types a key and
# presses "Salir", and counts the save's.
run_case() {
  local name=$1 long=$2 change=$3
  local dir=$work/$name
  mkdir -p "$dir"
  cp "$exe" "$dir/veslinn.exe"
  notes "$dir/veslinn.txt" "$long"
  local size
  size=$(stat -c %s "$dir/veslinn.txt")
  "$WINESERVER" -k 2>/dev/null
  "$WINESERVER" -w 2>/dev/null
  strace -y -qq -o "$dir/server.log" -e trace=openat "$WINESERVER" -f -p \
    </dev/null >/dev/null 2>&1 &
  local server=$!
  sleep 1
  strace -y -qq -o "$dir/slate.log" -e trace=read,pread64 "$WINELOADER" "$dir/veslinn.exe" \
    </dev/null >/dev/null 2>&1 &
  local tracer=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Veslinn$' | head -n 1)
  [ -n "$window" ] || { echo "$name: no slate window"; kill "$tracer"; return; }
  sleep 1
  local slate_mark server_mark
  slate_mark=$(($(wc -l <"$dir/slate.log") + 1))
  server_mark=$(($(wc -l <"$dir/server.log") + 1))
  [ "$name" = start ] && figures "$dir/slate.log" 1 "$dir/server.log" 1 "$size" "(a) start, to the notes shown"
  [ "$change" = elsewhere ] && printf 'added elsewhere\r\n' >>"$dir/veslinn.txt"
  size=$(stat -c %s "$dir/veslinn.txt")
  bash "$repo/tests/app/x_keys.sh" "$window" type x
  sleep 0.5
  xdotool mousemove --window "$window" 234 672 click 1
  timeout 60 bash -c "while xdotool search --name '^Veslinn\$' >/dev/null 2>&1; do sleep 0.2; done" ||
    { import -window root "$work/../count-reads-$name.png"; echo "$name: the slate did not close"; }
  "$WINESERVER" -k 2>/dev/null
  wait "$tracer"
  figures "$dir/slate.log" "$slate_mark" "$dir/server.log" "$server_mark" "$size" "$4"
  printf '    the notes file: %d bytes before the save, %d after\n' "$size" "$(stat -c %s "$dir/veslinn.txt")"
  wait "$server"
}

echo "slate: $exe"
run_case start "" "" "(b) Salir, the notes file unchanged"
run_case merge "" elsewhere "(c) Salir, changed elsewhere: merged"
run_case addition long elsewhere "(d) Salir, changed elsewhere: added to"
