#!/usr/bin/env bash
# Starts the (Linux) tarno-sim on a free port, runs a Windows program under
# Wine with the server's host and port as its last two arguments, and stops
# the server. Usage: run_with_tarno_sim.sh TARNO_SIM WINE PROGRAM [ARGS...]
set -euo pipefail
sim=$1 wine=$2; shift 2
exec 3< <(exec "$sim" --port 0)
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
# "listening on 127.0.0.1:40213"
read -r -t 30 line <&3 || { echo "tarno-sim did not start" >&2; exit 1; }
address=${line##* }
"$wine" "$@" "${address%:*}" "${address##*:}"
