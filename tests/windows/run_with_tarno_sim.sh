#!/usr/bin/env bash
# Starts tarno-sim on a free port (a Windows tarno-sim.exe runs under Wine
# too), runs a Windows program under Wine with the server's host and port, and
# stops the server. @HOST@ and @PORT@ among the arguments stand for them;
# without either they come last. Usage:
#   run_with_tarno_sim.sh TARNO_SIM WINE PROGRAM [ARGS...]
set -euo pipefail
sim=$1 wine=$2; shift 2
if [[ $sim == *.exe ]]; then
  exec 3< <(exec "$wine" "$sim" --port 0)
else
  exec 3< <(exec "$sim" --port 0)
fi
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
# "listening on 127.0.0.1:40213", with CR LF from a Windows program
read -r -t 60 line <&3 || { echo "tarno-sim did not start" >&2; exit 1; }
line=${line%$'\r'}
echo "$line"
address=${line##* }
host=${address%:*} port=${address##*:}
args=()
placed=0
for arg in "$@"; do
  case $arg in
    @HOST@) args+=("$host"); placed=1 ;;
    @PORT@) args+=("$port"); placed=1 ;;
    *) args+=("$arg") ;;
  esac
done
[ "$placed" = 1 ] || args+=("$host" "$port")
"$wine" "${args[@]}"
