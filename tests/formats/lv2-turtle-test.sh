#!/usr/bin/env bash
# The LV2 bundle as LV2 tools read it: its Turtle files valid against the LV2
# schemas (sord_validate); lv2info showing an instrument with a stereo output
# and the four factory presets; one MIDI input and the parameters of the
# tests' expected table with their ranges and defaults in their own units,
# read from the Turtle itself, since lv2info lists ports only and the
# parameters are LV2 parameters.
set -euo pipefail
bundle="$1"
uri="$2"
expected_parameters="$3" # prints ID|label|minimum|maximum|default, one line a parameter

fail() { echo "FAIL: $*" >&2; exit 1; }

# LV2's own schema files only: other plug-ins installed beside them
# bring Turtle of their own, and their faults are not this bundle's.
mapfile -t schemas < <(dpkg-query -L lv2-dev 2>/dev/null | grep '^/usr/lib/lv2/.*\.ttl$')
[ "${#schemas[@]}" -gt 0 ] || fail "no LV2 schemas in /usr/lib/lv2 (Debian's lv2-dev installs them)"
sord_validate "${schemas[@]}" "$bundle"/*.ttl || fail "sord_validate found errors in $bundle"

# The build's bundle first, then the system's specifications (the plug-in
# classes); a copy installed elsewhere cannot stand in for it.
info=$(LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" lv2info "$uri") || fail "lv2info cannot read $uri"
expect_info() { grep -qE "$1" <<<"$info" || fail "lv2info shows no line matching '$1':
$info"; }

expect_info "^\s+Name:\s+QEL TILVAR$"
expect_info "^\s+Class:\s+Instrument Plugin$"
# One line per port: its types, joined.
ports=$(awk '/^[ \t]*Port [0-9]+:/ { if (types) print types; types = "" } /Type:/ { inType = 1 } /Symbol:/ { inType = 0 }
             inType { types = types " " $NF } END { if (types) print types }' <<<"$info")
audio_outputs=$(grep "#AudioPort" <<<"$ports" | grep -c "#OutputPort" || true)
audio_inputs=$(grep "#AudioPort" <<<"$ports" | grep -c "#InputPort" || true)
[ "$audio_outputs" = 2 ] && [ "$audio_inputs" = 0 ] || fail "$audio_outputs audio outputs and $audio_inputs inputs, not a stereo output only"
expect_info "Designation: .*port-groups#left$"
expect_info "Designation: .*port-groups#right$"
presets=$(sed -n '/^\s*Presets:/,/^\s*$/p' <<<"$info" | sed '1d;s/^\s*//;/^$/d' | sort | paste -sd '|')
[ "$presets" = "FM Zone|Organ End|Slow Traveler|VA Start" ] || fail "presets: '$presets'"

# Every statement of the bundle, one per line, with full IRIs.
triples=$(for ttl in "$bundle"/*.ttl; do sordi -i turtle -o ntriples "$ttl" 2> /dev/null; done)
lv2="http://lv2plug.in/ns/lv2core#"
expect_triple() { grep -qF "$1" <<<"$triples" || fail "the bundle does not say: $1"; }

# Ardour 7 lists a preset as a factory one only when it has a comment.
preset_type="<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/ext/presets#Preset>"
while read -r preset; do
  grep -qF "$preset <http://www.w3.org/2000/01/rdf-schema#comment> " <<<"$triples" || fail "the preset $preset has no rdfs:comment"
done < <(grep -F "$preset_type" <<<"$triples" | cut -d' ' -f1)

midi_inputs=$(grep -F "<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent>" <<<"$triples" | cut -d' ' -f1 |
  while read -r port; do grep -qF "$port <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <${lv2}InputPort>" <<<"$triples" && echo "$port"; done | wc -l)
midi_outputs=$(grep -cF "<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent>" <<<"$triples" || true)
[ "$midi_inputs" = 1 ] && [ "$midi_outputs" = 1 ] || fail "$midi_inputs MIDI inputs among $midi_outputs MIDI ports, not one MIDI input only"

# ID | label | minimum | maximum | default, each in the parameter's own unit.
mapfile -t parameters < <("$expected_parameters")
[ "${#parameters[@]}" -gt 0 ] || fail "$expected_parameters listed no parameters"
writable=$(grep -cF "<$uri> <http://lv2plug.in/ns/ext/patch#writable>" <<<"$triples" || true)
[ "$writable" = "${#parameters[@]}" ] || fail "$writable writable parameters, not ${#parameters[@]}"

for p in "${parameters[@]}"; do
  IFS='|' read -r id label minimum maximum default <<<"$p"
  parameter="<$uri:$id>"
  expect_triple "<$uri> <http://lv2plug.in/ns/ext/patch#writable> $parameter ."
  expect_triple "$parameter <http://www.w3.org/2000/01/rdf-schema#label> \"$label\" ."
  for bound in "minimum|$minimum" "maximum|$maximum" "default|$default"; do
    IFS='|' read -r name value <<<"$bound"
    expect_triple "$parameter <${lv2}$name> \"$value\""
  done
done
echo "ok: $bundle"
