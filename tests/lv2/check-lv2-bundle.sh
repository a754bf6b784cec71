#!/usr/bin/env bash
# Checks the built LV2 bundle as LV2 hosts read it: the description validates against the installed
# LV2 vocabularies (lv2_validate), lilv finds the plug-in, and every scale point of a choice parameter carries
# the parameter's own value (hosts send the value of the entry picked in a drop-down).
# Usage: check-lv2-bundle.sh <bundle.lv2> <plug-in URI> <work dir>
set -euo pipefail
bundle="$1"
uri="$2"
work="$3"

# lv2_validate splits its arguments on spaces, and the bundle's name has one.
rm -rf "$work"
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/dunmo.lv2"

lv2_validate "$work"/lv2/dunmo.lv2/*.ttl > "$work/validate.log" 2>&1 || true
if grep -q "^Skipping file $work/lv2/dunmo.lv2" "$work/validate.log" || ! grep -q "^Found .* errors" "$work/validate.log"; then
    cat "$work/validate.log"
    echo "lv2_validate did not check the bundle"
    exit 1
fi

# The framework's generator writes a few statements the schemas do not allow, all harmless to
# hosts: enumeration and toggled port properties on parameters (hosts read them to offer a
# drop-down or a switch), doap fields on the plug-in, a swapped UI feature and extension, and
# the program property of its preset, and the state property of the factory presets (the wrapper's
# own key, which no vocabulary defines). Anything else the validator finds is an error of ours.
awk '
    function settle() { if (block != "" && block !~ allowed) { print block; bad = 1 } block = "" }
    BEGIN {
        allowed = "lv2core#portProperty\\n[^\\n]*lv2core#(enumeration|toggled)$"
        allowed = allowed "|doap#(maintainer|release)\\n|ui#noUserResize$|options#interface$|:Program\\n|#StateString\\n"
    }
    /^error:/ { settle(); block = $0; next }
    /^(Found|Skipping)/ { settle(); next }
    block != "" { sub(/^[ \t]+/, ""); block = block "\n" $0 }
    END { settle(); exit bad }' "$work/validate.log" || { echo "lv2_validate reports errors in the bundle"; exit 1; }

LV2_PATH="$work/lv2" lv2info "$uri" > "$work/info.log"
grep -q "Name: *Korrand Dunmo$" "$work/info.log" || { cat "$work/info.log"; echo "lv2info does not show the plug-in"; exit 1; }
# The factory presets are in hosts' preset menus, each with a label.
presets=$(awk '/^\tPresets:/ { listed = 1; next } listed && /^\t         [^ ]/ { n++; next } { listed = 0 } END { print n + 0 }' "$work/info.log")
if [ "$presets" -lt 40 ] || ! grep -q "Sidechain: Classic Quarter Pump" "$work/info.log"; then
    cat "$work/info.log"; echo "lv2info lists $presets factory presets"; exit 1
fi

# One line per scale point: parameter, minimum, maximum, value, label.
sordi -i turtle -o ntriples "file://$work/lv2/dunmo.lv2/dsp.ttl" > "$work/dsp.nt"
awk -v uri="$uri" '
    function literal(    s) { s = $0; sub(/^[^"]*"/, "", s); sub(/"[^"]*$/, "", s); return s }
    function param(s) { gsub(/[<>]/, "", s); sub("^" uri ":", "", s); return s }
    $2 ~ /lv2core#scalePoint>$/ { owner[$3] = param($1) }
    $2 ~ /lv2core#minimum>$/ { minimum[param($1)] = literal() }
    $2 ~ /lv2core#maximum>$/ { maximum[param($1)] = literal() }
    $2 ~ /rdf-syntax-ns#value>$/ { value[$1] = literal() }
    $2 ~ /rdf-schema#label>$/ { label[$1] = literal() }
    END {
        for (node in owner)
        {
            p = owner[node]
            print p "\t" minimum[p] "\t" maximum[p] "\t" value[node] "\t" label[node]
        }
    }' "$work/dsp.nt" | sort -t "$(printf '\t')" -k1,1 -k4,4n > "$work/scale-points.tsv"
cat "$work/scale-points.tsv"

# Each parameter's points are its whole steps from minimum to maximum, once each.
awk -F '\t' '
    { count[$1]++; lo[$1] = $2; hi[$1] = $3 }
    $4 != int($4) || $4 < $2 || $4 > $3 { print "scale point off the range or not a whole step: " $0; bad = 1 }
    seen[$1, $4]++ { print "scale point value repeated: " $0; bad = 1 }
    END {
        for (p in count)
            if (count[p] != hi[p] - lo[p] + 1) { print p ": " count[p] " scale points for the range " lo[p] ".." hi[p]; bad = 1 }
        if (length(count) == 0) { print "no scale points found"; bad = 1 }
        exit bad
    }' "$work/scale-points.tsv"

# The detected kicks go to the host as MIDI: the atom output port carries MIDI events.
awk '$2 ~ /lv2core#symbol>$/ && $3 == "\"out\"" { out[$1] = 1 }
     $2 ~ /atom#supports>$/ && $3 ~ /midi#MidiEvent>$/ { midi[$1] = 1 }
     END { for (n in out) if (n in midi) found = 1; exit ! found }' "$work/dsp.nt" || { echo "the LV2 has no MIDI output"; exit 1; }

for expected in "rate	7	1/8" "rate	12	1/32" "trigger	2	Audio" "band	1	Low" "bypass	1"; do
    name="${expected%%	*}"
    rest="${expected#*	}"
    if ! awk -F '\t' -v p="$name" -v v="${rest%%	*}" -v l="${rest#*	}" \
        '$1 == p && $4 == v && (l == v || $5 == l) { found = 1 } END { exit ! found }' "$work/scale-points.tsv"; then
        echo "missing scale point: $expected"
        exit 1
    fi
done
echo "LV2 bundle OK"
