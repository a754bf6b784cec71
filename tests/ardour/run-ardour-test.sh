#!/usr/bin/env bash
# Runs dunmo-session.lua in Ardour 7 with no display, on the bundle just built.
# Usage: run-ardour-test.sh <vst3|lv2> <live|reopen> <plug-in library> <plug-in id> <work dir>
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
cp "$here/dunmo-peak-recorder.lua" "$work/config/ardour7/scripts/"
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

run_step() {
    echo "== $format: $1"
    # Ardour's own chatter goes to the log; the steps report on standard error.
    timeout 120 ardour7-lua "$here/dunmo-session.lua" "$1" "$format" "$plugin_id" \
        "$work/session" "$work/results" ${plugin_file:+"$plugin_file"} > "$work/$1.log" && return 0
    status=$?
    # ardour7-lua now and then crashes while it shuts down, after the step has closed its
    # session and reported; that is Ardour's own teardown and no verdict on the plug-in.
    if [ "$status" -gt 128 ] && [ "$status" -ne 137 ] && [ -e "$work/results/$1.passed" ]; then
        echo "(ardour7-lua crashed while shutting down, after the step passed: exit status $status)"
        return 0
    fi
    grep -E "^Error|FAIL" "$work/$1.log" >&2 || true
    echo "ardour7-lua exited with $status" >&2
    return 1
}

case "$scenario" in
    live)
        run_step live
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
