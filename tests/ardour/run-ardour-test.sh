#!/usr/bin/env bash
# Runs dunmo-session.lua in Ardour 7 with no display, on the bundle just built.
# Usage: run-ardour-test.sh <vst3|lv2> <live|reopen|latency|kicks> <plug-in library> <plug-in id> <work dir>
# (the library is the one inside the built bundle: the bundle is found from it)
#
# Each run is its own world: a private Ardour configuration and cache (the user's own Ardour
# settings are neither read nor changed), sessions under the work dir, and only the given bundle
# visible to Ardour. HOME stays as it is: Ardour's VST3 support misbehaves in a fresh home.
set -euo pipefail
format="$1"
scenario="$2"
library="$3"
plugin_id="$4"
work="$5"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work/config/ardour7/scripts" "$work/cache" "$work/results" "$work/no-lv2"
cp "$here/dunmo-peak-recorder.lua" "$here/dunmo-impulse-locator.lua" "$here/dunmo-kick-source.lua" \
    "$here/dunmo-midi-recorder.lua" "$work/config/ardour7/scripts/"
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache"
export LV2_PATH="$work/no-lv2"
plugin_file=""

xml_escape() {
    sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<< "$1"
}

if [ "$format" = vst3 ]; then
    bundle="$(cd "$(dirname "$library")/../.." && pwd)"
    # ardour7-lua only reads VST3 plug-ins that Ardour's scanner has indexed into its cache.
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f "$bundle"
    cat > "$work/config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$(xml_escape "$(dirname "$bundle")")"/>
  </Config>
</Ardour>
EOF
    plugin_file="$library"
else
    bundle="$(dirname "$library")"
    LV2_PATH="$(dirname "$bundle")"
fi

# ardour7-lua's way out is part of the test: the plug-in is released there. It runs under gdb so
# that a crash leaves a backtrace saying where it happened.
ardour_lua="$(command -v ardour7-lua)"

# The one crash that is Ardour's own: at exit ardour7-lua tears down Lua after its audio engine,
# and a track the script still holds then unregisters its ports from the destroyed port manager
# (SIGSEGV, crashing thread: LuaState::~LuaState ... ARDOUR::PortManager::unregister_port).
# dunmo-session.lua lets go of everything before closing a session, so this should not happen;
# should it, no frame of the crashing thread may be in the plug-in (its library, its sources with
# debug information, or the framework).
is_ardour_exit_crash() {
    local report="$1" crashing
    crashing="$(sed -n -e '/^Thread /q' -e '/^#/p' "$report")"
    grep -qx 'signal 11' "$report" &&
        grep -q 'LuaState::~LuaState' <<< "$crashing" &&
        grep -q 'ARDOUR::PortManager::unregister_port' <<< "$crashing" &&
        ! grep -qF -e "$bundle" -e "$(cd "$here/../.." && pwd)/" -e 'juce::' <<< "$crashing"
}

run_step() {
    echo "== $format: $1"
    local report="$work/$1.crash"
    # Ardour's own chatter goes to the log; the steps report on standard error.
    timeout -k 10 120 gdb -q -batch -nx -ex "set logging file $report" -x "$here/crash-report.gdb" \
        --args /bin/sh "$ardour_lua" "$here/dunmo-session.lua" "$1" "$format" "$plugin_id" \
        "$work/session" "$work/results" ${plugin_file:+"$plugin_file"} > "$work/$1.log" && return 0
    status=$?
    if [ "$status" -eq 200 ]; then
        if [ -e "$work/results/$1.passed" ] && is_ardour_exit_crash "$report"; then
            echo "(ardour7-lua crashed in its own teardown after the step passed: see $report)"
            return 0
        fi
        echo "ardour7-lua crashed ($(head -n 1 "$report")); the crashing thread:" >&2
        sed -n -e '/^Thread /q' -e '/^#/p' "$report" >&2
        echo "(all threads in $report)" >&2
        return 1
    fi
    grep -E "^Error|FAIL" "$work/$1.log" >&2 || true
    echo "ardour7-lua exited with $status" >&2
    return 1
}

case "$scenario" in
    live)
        run_step live
        ;;
    latency)
        run_step aligncreate
        run_step align
        ;;
    kicks)
        run_step kicks
        run_step kicksahead
        ;;
    reopen)
        run_step create
        run_step customise
        run_step reopen
        ;;
    *)
        echo "unknown scenario $scenario" >&2
        exit 2
        ;;
esac
cat "$work/results/"*.txt 2> /dev/null || true
