#!/usr/bin/env bash
# Ctrl+C during `rlsvc update`: the update is cancelled, nothing is installed, the exit code is 5.
# Wine turns SIGINT into the console's Ctrl+C event, so this test is a shell that sends it.
# Arguments: the built rlsvc.exe and the sample service guide. Runs in the test prefix.
set -uo pipefail
rlsvc="$1"
guide="$2"
source "$(dirname "$0")/../../../scripts/wine-env"

flavor="ctrlc$$"
key="HKLM\\Software\\Brenik\\Ravenledge\\26.0\\$flavor"
scenario_key='HKCU\Software\Brenik\RLUpdate\RLDAgent'
work="$(mktemp -d)"
saved_scenario="$(wine64 reg query "$scenario_key" /v Scenario 2>/dev/null </dev/null |
  tr -d '\r' | awk '$1 == "Scenario" { sub(/^[^R]*REG_SZ[ \t]*/, ""); print }')"
cleanup() {
  wine64 reg delete "$key" /f </dev/null >/dev/null 2>&1
  if [ -n "$saved_scenario" ]; then
    wine64 reg add "$scenario_key" /v Scenario /d "$saved_scenario" /f </dev/null >/dev/null 2>&1
  else
    wine64 reg delete "$scenario_key" /v Scenario /f </dev/null >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }

mkdir -p "$work/data/Components/RLUpdate"
cp "$guide" "$work/data/Components/RLUpdate/"
data_w="$(wine64 winepath -w "$work/data" </dev/null 2>/dev/null | tr -d '\r')"
log_w="$data_w\\agent.log"
wine64 reg add "$key" /v DataPath /d "$data_w" /f </dev/null >/dev/null || exit 1
# A download that would go on for a minute, and a cancel that makes the agent idle at once.
cat >"$work/data/agent.scenario" <<SCENARIO
watchdog 60000
log $log_w
[AgentUpdateNow]
status mode=1 state=3 version=\$version flavor=\$flavor channel=RLTax
after 30 event 1 RLTax 100 "Downloading tax forms"
after 50000 event 2 RLTax
[AgentCancelUpdates]
cancel-pending
status mode=0 state=1 channel=""
SCENARIO
wine64 reg add "$scenario_key" /v Scenario /d "$data_w\\agent.scenario" /f </dev/null >/dev/null ||
  exit 1

wine64 "$rlsvc" update RLTax --install --timeout 60 --version 26 --flavor "$flavor" \
  --app 'C:\Program Files\Ravenledge 26' </dev/null >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 300); do
  grep -q 'Downloading tax forms' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q 'Downloading tax forms' "$work/out" || { kill -KILL "$pid"; fail "no event arrived"; }
kill -INT "$pid"
wait "$pid"
code=$?

[ "$code" -eq 5 ] || fail "exit code $code, not 5"
agent_log="$work/data/agent.log"
grep -q AgentCancelUpdates "$agent_log" || fail "the agent was not asked to cancel"
if grep -q AgentInstall "$agent_log"; then fail "an interrupted run was installed"; fi
grep -q 'the update was cancelled' "$work/err" || fail "no word of the cancel on stderr"
echo "1 passed, 0 failed"
