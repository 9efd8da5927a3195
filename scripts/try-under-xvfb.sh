#!/usr/bin/env bash
# Starts the built program under a virtual X display with a fresh program
# folder and home, as a new user would meet it, for trying it by hand or with
# xdotool. Installs what it needs (Xvfb, xauth, xdotool, xdpyinfo, ImageMagick)
# with apt-get when missing.
#
#   scripts/try-under-xvfb.sh [options] [-- program arguments]
#     --bin PATH      the program (default build/release/app/orvo, as ./run.sh builds it)
#     --display :N    the display (default :5)
#     --size WxH      the screen (default 1600x1000)
#     --lang L        en, zh_CN or zh_TW: the program's language setting
#     --dir DIR       the trial folder (default a new one under /tmp)
#     --shots DIR     where screenshots go (default DIR/shots)
#
# It prints the trial folder and leaves the program running. Then:
#   source DIR/env.sh       # DISPLAY, and the helpers below
#   shot NAME               # screenshot of the whole screen to SHOTS/NAME.png
#   win [TITLE]             # id of the newest visible window (whose title holds TITLE)
#   key KEYS...             # xdotool key to the focused window
#   xtype TEXT              # xdotool type
#   click X Y               # left click at screen X Y
#   orvo_stop               # ends the program and the display this script started
#
# The program keeps its settings beside itself when it can write there, so
# the program folder is copied (the executable hard-linked when it can be)
# and the settings start empty but for the language; home, config and cache
# folders point into the trial folder. The single-instance lock is per user
# (/tmp/orvo-UID): another running Orvo of this user makes this one say so.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/release/app/orvo display=:5 size=1600x1000 lang= dir= shots=
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --lang) lang=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done

case "$lang" in
  '') language= ;;
  en) language=0 ;;
  zh_CN) language=1 ;;
  zh_TW) language=2 ;;
  *) echo "--lang takes en, zh_CN or zh_TW" >&2; exit 2 ;;
esac

if [ ! -x "$bin" ]; then
  echo "no program at $bin: build it first (./run.sh builds build/release/app/orvo)" >&2
  exit 1
fi

# The tools, each checked by the command it gives.
missing=()
for pair in Xvfb:xvfb xauth:xauth xdotool:xdotool xdpyinfo:x11-utils import:imagemagick; do
  command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ -n "$dir" ] || dir=$(mktemp -d /tmp/orvo-try.XXXXXX)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[ -n "$shots" ] || shots=$dir/shots
mkdir -p "$shots" "$dir/home/.config" "$dir/home/.cache" "$dir/tmp"
mkdir -p -m 700 "$dir/tmp/runtime"

# A fresh program folder: everything the build put beside the program but its
# settings and the build system's own files.
src=$(cd "$(dirname "$bin")" && pwd)
prog=$dir/prog
rm -rf "$prog"
mkdir -p "$prog"
for f in "$src"/* "$src"/.[!.]*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  case "$name" in
    Orvo.ini|CMakeFiles|cmake_install.cmake|Makefile|*.rip|*.caf) continue ;;
  esac
  if [ "$f" = "$src/$(basename "$bin")" ]; then
    ln "$f" "$prog/$name" 2>/dev/null || cp -p "$f" "$prog/$name"
  else
    cp -a "$f" "$prog/$name"
  fi
done
if [ -n "$language" ]; then
  printf '[General]\nLanguage=%s\n' "$language" >"$prog/Orvo.ini"
fi

# The display, unless one is already answering there.
export DISPLAY=$display
xvfb_pid=
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display (see $dir/xvfb.log)" >&2; exit 1; }
fi

(
  cd "$dir/home"
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache \
         TMPDIR=$dir/tmp XDG_RUNTIME_DIR=$dir/tmp/runtime QT_QPA_PLATFORM=xcb
  exec "$prog/$(basename "$bin")" "$@"
) >"$dir/orvo.log" 2>&1 &
orvo_pid=$!

cat >"$dir/env.sh" <<EOF
# Sourced by a shell that drives the trial in $dir.
export DISPLAY=$display
ORVO_TRY_DIR=$dir
ORVO_SHOTS=$shots
ORVO_PID=$orvo_pid
ORVO_XVFB_PID=$xvfb_pid
shot() { import -window root "\$ORVO_SHOTS/\$1.png" && echo "\$ORVO_SHOTS/\$1.png"; }
win() {
  if [ -n "\${1:-}" ]; then xdotool search --onlyvisible --name "\$1" | tail -1
  else xdotool search --onlyvisible --name . | tail -1; fi
}
key() { xdotool key --delay 80 "\$@"; }
xtype() { xdotool type --delay 40 "\$*"; }
click() { xdotool mousemove "\$1" "\$2" click 1; }
orvo_stop() {
  kill "\$ORVO_PID" 2>/dev/null || true
  [ -z "\$ORVO_XVFB_PID" ] || kill "\$ORVO_XVFB_PID" 2>/dev/null || true
}
EOF

# Wait until the main window is on the screen (or the program has ended).
for _ in $(seq 100); do
  kill -0 "$orvo_pid" 2>/dev/null || break
  xdotool search --onlyvisible --name . >/dev/null 2>&1 && break
  sleep 0.2
done
if ! kill -0 "$orvo_pid" 2>/dev/null; then
  echo "the program ended at start-up (see $dir/orvo.log)" >&2
  cat "$dir/orvo.log" >&2
  exit 1
fi
echo "$dir"
