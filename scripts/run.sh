#!/usr/bin/env bash
# Builds the slate and runs it under Wine: the 32-bit slate where this host
# runs 32-bit programs, the 64-bit one where it does not (TEST_ARCH=x86|x64
# chooses).  With a display, the slate stays until you leave it.  Without one,
# a virtual display is started, a screenshot is saved as slate.png in the
# build folder and the slate is closed with its "Salir" button.
set -euo pipefail
source "$(dirname "$0")/env.sh"
ONE=1 choose_arches running
if ! bash "$repo/scripts/setup.sh" "${arches[@]}"; then
  if [ -n "${TEST_ARCH:-}" ] || [ "${arches[0]}" != x86 ] || ! bash "$repo/scripts/setup.sh" x64; then
    exit 1
  fi
  arches=(x64)
  echo "the 32-bit Wine could not be installed: running the 64-bit build"
fi
use_arch "${arches[0]}"
configure_and_build veslinn

exe="$build/app/veslinn.exe"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  status=0
  "$WINELOADER" "$exe" || status=$?
  echo "veslinn exit code: $status"
  exit $status
fi

# The screenshot shows the slate as a user sees it, frame and caption too.
# The virtual display has no window manager, so Wine is told that none
# handles its windows: it then draws their frames and captions itself, as
# Windows does.  That setting lives in a Wine prefix of the run's own, made
# once; the tests' prefix and display stay as they are.
export WINEPREFIX="$build/screenshot-wineprefix"
if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  echo "making the screenshot's Wine prefix $WINEPREFIX (once)"
  env -u DISPLAY sh "$repo/scripts/make_wine_prefix.sh"
  env -u DISPLAY "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$WINESERVER" -w
fi
start_display
trap '"$WINESERVER" -k 2>/dev/null || true; stop_display' EXIT
"$WINELOADER" "$exe" &
slate_pid=$!
window=
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Veslinn$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the slate did not appear" >&2
  kill "$slate_pid" 2>/dev/null || true
  exit 1
fi
sleep 1
import -window root "$build/slate.png"
echo "screenshot: $build/slate.png"
# "Salir" sits at 206,660 (56 x 24) in the slate's client area of 1000 x 700,
# which lies in the X window below the caption, inside a frame as wide on
# every side.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 1000) / 2))
xdotool mousemove --window "$window" $((border + 234)) $((HEIGHT - border - 700 + 672)) click 1
status=0
wait "$slate_pid" || status=$?
echo "veslinn exit code: $status"
exit $status
