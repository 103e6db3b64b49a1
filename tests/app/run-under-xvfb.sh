#!/bin/sh
# Runs a test program in a real X window on a virtual screen; exit 77 (skipped) without Xvfb.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
