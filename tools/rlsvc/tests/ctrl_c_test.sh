#!/usr/bin/env bash
# `rlsvc update` interrupted: Ctrl+C cancels the update, installs nothing and exits 5; a second
# Ctrl+C while it waits for the agent ends it at once with exit code 6; output that has gone (a
# pipe whose reader left, a full device) ends the tool non-zero, and an update run cancels then.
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
agent_log="$work/data/agent.log"
wine64 reg add "$key" /v DataPath /d "$data_w" /f </dev/null >/dev/null || exit 1
wine64 reg add "$scenario_key" /v Scenario /d "$data_w\\agent.scenario" /f </dev/null >/dev/null ||
  exit 1
product=(--version 26 --flavor "$flavor" --app 'C:\Program Files\Ravenledge 26')

# The agent of one case must be gone before the next starts its own with the next scenario: its
# status block goes with its process.
wait_for_agent_end() {
  for _ in $(seq 100); do
    wine64 "$rlsvc" status --json "${product[@]}" </dev/null 2>/dev/null |
      grep -q '"running":false' && return 0
    sleep 0.2
  done
  fail "the update agent did not end"
}

# Waits until the file holds the text, while the process runs; false otherwise.
wait_for_text() {
  local text="$1" file="$2" pid="$3"
  for _ in $(seq 300); do
    grep -q "$text" "$file" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$text" "$file"
}

# A download that would go on for a minute; the cancel's own steps come from the argument.
scenario() {
  rm -f "$agent_log"
  cat >"$work/data/agent.scenario" <<SCENARIO
watchdog $2
log $log_w
[AgentUpdateNow]
status mode=1 state=3 version=\$version flavor=\$flavor channel=RLTax
after 30 event 1 RLTax 100 "Downloading tax forms"
after 300 event 1 RLTax 100 "Still downloading"
after 300 event 1 RLTax 100 "Still downloading"
after 300 event 1 RLTax 100 "Still downloading"
after 50000 event 2 RLTax
[AgentCancelUpdates]
cancel-pending
$1
SCENARIO
}

# Starts an update in the background (its process in $pid) and waits until its first event is out.
start_update_and_wait_for_its_first_event() {
  wine64 "$rlsvc" update RLTax --install --timeout 60 "${product[@]}" \
    </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for_text 'Downloading tax forms' "$work/out" "$pid" || { kill -KILL "$pid"; fail "no event arrived"; }
}

passed=0

# One Ctrl+C: cancelled, not installed, exit 5, and the wait for the agent is announced.
scenario 'status mode=0 state=1 channel=""' 20000
start_update_and_wait_for_its_first_event
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" -eq 5 ] || fail "exit code $code, not 5"
grep -q AgentCancelUpdates "$agent_log" || fail "the agent was not asked to cancel"
if grep -q AgentInstall "$agent_log"; then fail "an interrupted run was installed"; fi
grep -q 'the update was cancelled' "$work/err" || fail "no word of the cancel on stderr"
grep -q 'waiting up to 15 s' "$work/out" || fail "the wait for the agent was not announced"
wait_for_agent_end
passed=$((passed + 1))

# The reader of the output goes after the first line: the run is cancelled and exits non-zero.
scenario 'status mode=0 state=1 channel=""' 20000
wine64 "$rlsvc" update RLTax --install --json --timeout 60 "${product[@]}" </dev/null \
  2>"$work/err" | head -n 1 >"$work/out"
code=${PIPESTATUS[0]}
[ "$code" -eq 1 ] || fail "exit code $code with its output gone, not 1"
grep -q AgentCancelUpdates "$agent_log" || fail "a run without output was not cancelled"
if grep -q AgentInstall "$agent_log"; then fail "a run without output was installed"; fi
wait_for_agent_end
passed=$((passed + 1))

# A second Ctrl+C while the agent takes its time to stop: rlsvc ends at once with exit code 6.
# The agent never says idle, so rlsvc waits its 15 s; its client gone without letting go, the
# agent ends by its watchdog, which leaves the test ample time for the second press.
scenario '' 8000
start_update_and_wait_for_its_first_event
kill -INT "$pid"
wait_for_text 'Ctrl+C again ends rlsvc' "$work/out" "$pid" || { kill -KILL "$pid"; fail "no word of the wait"; }
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" -eq 6 ] || fail "exit code $code after a second Ctrl+C, not 6"
grep -q 'second Ctrl+C' "$work/err" || fail "no word of the second Ctrl+C on stderr"
wait_for_agent_end
passed=$((passed + 1))

# Output to a full device fails the command, whichever it is.
full_output() {
  wine64 "$rlsvc" "$@" </dev/null >/dev/full 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "rlsvc $* >/dev/full: exit code $code, not 1"
  grep -q 'the output could not be written' "$work/err" || fail "rlsvc $*: no word on stderr"
}
full_output products --json
full_output --version
full_output channels "${product[@]}"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
