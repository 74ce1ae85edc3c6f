#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own, on Qt's xcb platform, with no D-Bus session
# (the tests need none, and libdbus's own start of one leaks under LeakSanitizer).
#   sob-xvfb.sh PROGRAM [ARGS...]
# Exit 77 (a skip for CTest) without xvfb-run.
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run ausente"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
