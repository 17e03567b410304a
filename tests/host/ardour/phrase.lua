-- The session both Ardour and tilvar-render play: the notes of the MIDI
-- region, the parameter set in its own unit, and how long the export runs.
-- Ardour's region and the render's MIDI file are both written from here.
return {
  sampleRate = 48000,
  tempo = 120, -- a new Ardour session's tempo, which the MIDI file states too
  cutoffHz = 1200,
  exportSeconds = 3,

  -- Beat, length in beats, note, velocity. Every onset lies on a sixteenth,
  -- a whole number of samples at this tempo and rate, so the host and the
  -- render start each note on the same sample.
  notes = {
    { 0, 1, 60, 100 },
    { 1, 0.75, 64, 90 },
    { 2, 1.5, 48, 80 },
    { 2, 1.5, 67, 110 },
    { 2.5, 1, 72, 70 },
  },
}
