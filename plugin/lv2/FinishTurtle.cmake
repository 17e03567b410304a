# Run after JUCE's LV2 helper has written the bundle's Turtle files:
# `cmake -DBUNDLE=<bundle> -DEXTRAS=<qel-tilvar.ttl> -DURI=<uri> -P FinishTurtle.cmake`.
# Links our own Turtle file from the manifest and takes out what JUCE 7 writes
# wrongly: the UI's resize feature listed as extension data and its options
# interface as a feature, and a maintainer's homepage and mailbox left empty
# (relative IRIs, so they named the file itself). Gives every preset JUCE lists
# a comment: Ardour 7 tells factory presets from the user's own by that alone
# (a preset with an rdfs:comment is a factory one).
get_filename_component(extras_name "${EXTRAS}" NAME)
file(COPY "${EXTRAS}" DESTINATION "${BUNDLE}")
file(APPEND "${BUNDLE}/manifest.ttl" "<${URI}>\n\trdfs:seeAlso <${extras_name}> .\n")

function(qel_replace_in file old new)
  file(READ "${BUNDLE}/${file}" turtle)
  string(REPLACE "${old}" "${new}" turtle "${turtle}")
  file(WRITE "${BUNDLE}/${file}" "${turtle}")
endfunction()

qel_replace_in(ui.ttl "\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\tui:resize ;")
qel_replace_in(ui.ttl "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;")
qel_replace_in(dsp.ttl "\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n" "")
qel_replace_in(manifest.ttl "\ta pset:Preset ;\n"
  "\ta pset:Preset ;\n\trdfs:comment \"A factory preset, installed with the plug-in.\" ;\n")
