// The preset file's writer and reader: exact round trips, defaults for what
// a file leaves out, and one clear line for every file it refuses, hand-made
// or mutated at random.
#include "plugin/presets/PresetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
using PresetFile::Preset;
using PresetFile::Values;

// Passes the text's UTF-8 bytes, without a terminating zero, to the same fromBytes entry that a
// file's bytes take, so these tests read text exactly as a loaded file would be read.
std::optional<Preset> readText (const juce::String& text, juce::String& error)
{
    return PresetFile::fromBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}

// Fills slot i with pick applied to Params::table[i]. It assumes the table lists the parameters in
// the order of Values and has at least as many rows as Values has slots.
Values eachValue (float (*pick) (const Params::Row&))
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = pick (Params::table[i]);
    return values;
}

// Uses exact float equality, so the written text must carry enough digits to read back as the same
// float. For example, one float step above cutoff's minimum of 20 is about 20.0000019, and text
// cut to six significant digits would read back as 20.
TEST (PresetFileTest, RoundTripsEveryValueAtItsRangeEdgesExactly)
{
    struct Case
    {
        const char* what;
        Values values;
    };

    const Case cases[] {
        { "minimums", eachValue ([] (const Params::Row& row) { return row.minimum; }) },
        { "maximums", eachValue ([] (const Params::Row& row) { return row.maximum; }) },
        { "one float step inside the minimums",
          eachValue ([] (const Params::Row& row) { return std::nextafter (row.minimum, row.maximum); }) },
        { "one float step inside the maximums",
          eachValue ([] (const Params::Row& row) { return std::nextafter (row.maximum, row.minimum); }) },
        { "defaults", PresetFile::defaultValues() },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        // The written text is also printed on failure, so a value that failed to round-trip can be
        // seen as it was written.
        const auto text = PresetFile::toText ({ "Edge Case", c.values });
        const auto read = readText (text, error);
        ASSERT_TRUE (read.has_value()) << c.what << ": " << error << "\n" << text;
        EXPECT_EQ (read->name, "Edge Case");

        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ (read->values[i], c.values[i]) << c.what << ", " << Params::table[i].id << " in\n" << text;
    }
}

// Only cutoff and attack come from the file. "sparkle" matches no row of Params::table, and every
// other row, volume among them, must read back as its table default.
TEST (PresetFileTest, AValueLeftOutTakesItsDefaultAndAnUnknownKeyIsIgnored)
{
    // An older file, before "volume" existed, from a later build that added "sparkle".
    const juce::String text = R"({ "format": "qel-tilvar-preset", "version": 1, "name": "Old One",
                                   "values": { "cutoff": 1200, "sparkle": 0.5, "attack": 0.25 } })";
    juce::String error;
    const auto read = readText (text, error);
    ASSERT_TRUE (read.has_value()) << error;

    for (size_t i = 0; i < read->values.size(); ++i)
    {
        const juce::String id = Params::table[i].id;
        const auto expected = id == "cutoff" ? 1200.0f : id == "attack" ? 0.25f : Params::table[i].defaultValue;
        EXPECT_EQ (read->values[i], expected) << id;
    }
}

// A preset file with `values` as its values' text.
juce::String fileWithValues (const juce::String& values)
{
    // Wraps `values` in an otherwise valid version-1 file, so each case built with it is refused
    // for its one value and not for its framing.
    return R"({ "format": "qel-tilvar-preset", "version": 1, "name": "P", "values": { )" + values + " } }";
}

// Each case damages one thing, and the refusal must name it in a single line with no carriage
// return or line feed.
TEST (PresetFileTest, RefusesWhatIsNotAGoodPresetWithOneLine)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* reason;
    };

    // Copies the text's bytes without the terminating zero, as a file on disk would hold them.
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    // The replace-based cases below rely on toText writing `"version": 1` and `"name"` in exactly
    // this spelling. If a replace finds nothing, the file stays good, reads fine, and that case
    // fails.
    const auto good = PresetFile::toText ({ "Good", PresetFile::defaultValues() });
    // One byte past largestFile, all spaces, so only its size is at fault.
    juce::MemoryBlock huge (PresetFile::largestFile + 1, true);
    huge.fillWith (' ');
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the bytes are
    // malformed.
    const unsigned char notUtf8[] = { '{', '"', 'n', 0xc3, 0x28, '"', ':', '1', '}' };

    // Each reason is checked as a substring, so the wording around it may change without breaking
    // these cases.
    const Case cases[] {
        { "empty", text (""), "it is empty" },
        { "truncated", text (good.substring (0, good.length() / 2)), "it is not valid JSON" },
        { "malformed", text ("{ \"format\" = 1 }"), "it is not valid JSON" },
        { "huge", huge, "larger than 1 MB" },
        { "not UTF-8", juce::MemoryBlock (notUtf8, sizeof (notUtf8)), "not UTF-8" },
        { "a zero byte", juce::MemoryBlock ("{\0}", 3), "not text" },
        { "an array", text ("[1, 2]"), "not an object" },
        { "values in an array", text (R"({ "format": "qel-tilvar-preset", "version": 1, "name": "P", "values": [1, 2] })"), "no \"values\" object" },
        { "another format", text (good.replace ("qel-tilvar-preset", "other-synth")), "not a QEL TILVAR preset" },
        { "a newer version", text (good.replace ("\"version\": 1", "\"version\": 2")), "newer QEL TILVAR" },
        { "a version that is no number", text (good.replace ("\"version\": 1", "\"version\": \"1\"")), "\"version\"" },
        { "no name", text (good.replace ("\"name\"", "\"title\"")), "no \"name\"" },
        { "a name with a line break", text (good.replace ("\"Good\"", "\"Go\\nod\"")), "control characters" },
        { "no values", text (good.replace ("\"values\"", "\"knobs\"")), "no \"values\"" },
        { "NaN", text (fileWithValues ("\"cutoff\": NaN")), "it is not valid JSON" },
        { "infinity", text (fileWithValues ("\"cutoff\": 1e999")), "cutoff is inf" },
        { "below the range", text (fileWithValues ("\"volume\": -60.5")), "volume is -60.5, outside its range -60 to 6" },
        { "above the range", text (fileWithValues ("\"cutoff\": 20000.01")), "outside its range 20 to 20000" },
        { "a text for a number", text (fileWithValues ("\"drive\": \"0.5\"")), "drive is not a number" },
        { "true for a number", text (fileWithValues ("\"drive\": true")), "drive is not a number" },
        { "null for a number", text (fileWithValues ("\"drive\": null")), "drive is not a number" },
        { "deep nesting", text (juce::String::repeatedString ("[", 100000)), "nests deeper than" },
        { "a number too long for juce::JSON", text (fileWithValues ("\"drive\": 100000000000000000000")), "more than 18 digits" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto read = PresetFile::fromBytes (c.bytes.getData(), c.bytes.getSize(), error);
        EXPECT_FALSE (read.has_value()) << c.what;
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
        EXPECT_FALSE (error.containsAnyOf ("\r\n")) << c.what << ": " << error;
    }
}

// One random change to a file's bytes, of the kinds that damage files in
// transit and by hand, and those that aim at a reader's limits.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    // Works on a copy, so the same original can be mutated anew in every case.
    auto bytes = original;
    const auto size = (int) bytes.getSize();
    // The jmax keeps nextInt's bound at 1 or more; `at` falls in [0, size) for a non-empty file.
    const auto at = random.nextInt (juce::jmax (1, size));
    auto* data = static_cast<char*> (bytes.getData());

    // Fragments aimed at the reader's limits: non-finite and overlong numbers, deep nesting, stray
    // JSON punctuation, bytes invalid in UTF-8, escaped zeros, and values outside their ranges.
    static const char* const fragments[] { "NaN", "1e999", "-1e999", "99999999999999999999", "[[[[[[[[[[", "\"",
                                           "}",   "{",     ",",      "null",                 "\xff\xfe", "-",
                                           "0.", "\\u0000", "1e-999", "\"cutoff\": -5,", "\"volume\": 7,", "\\" };

    // Seven outcomes for five named kinds. Default covers outcomes 5 and 6, so fragment insertions
    // come up with chance 2/7 and each other kind with 1/7.
    switch (random.nextInt (7))
    {
        case 0: data[at] = (char) random.nextInt (256); break;                     // a byte replaced
        case 1: data[at] = (char) (data[at] ^ (1 << random.nextInt (8))); break;   // a bit flipped
        // Truncates to `at` bytes, so at 0 the file becomes empty.
        case 2: bytes.setSize ((size_t) at); break;                                // truncated
        case 3: bytes.removeSection ((size_t) at, (size_t) random.nextInt (16) + 1); break; // a run deleted
        case 4: // a run repeated, copied first: inserting moves the bytes
        {
            // The run starts anywhere in the file and is min(nextInt(16), size - from) long: 0 to
            // 15 bytes, never past the end.
            const auto from = random.nextInt (size);
            const juce::MemoryBlock run (data + from, (size_t) juce::jmin (random.nextInt (16), size - from));
            bytes.insert (run.getData(), run.getSize(), (size_t) at);
            break;
        }
        default:
        {
            const auto* fragment = fragments[random.nextInt ((int) std::size (fragments))];
            bytes.insert (fragment, std::strlen (fragment), (size_t) at);
            break;
        }
    }

    return bytes;
}

// A refusal without its particulars: which value, which number, where.
juce::String failureClass (const juce::String& error)
{
    // Groups refusals into classes for the summary. Range and not-a-number errors merge across
    // parameters. JSON errors keep the parser's message between "error: " and the last ")". Other
    // errors are cut at the first " (" or ";".
    if (error.contains ("outside its range"))
        return "a value outside its range";
    if (error.contains ("is not a number"))
        return "a value that is not a number";
    if (error.startsWith ("it is not valid JSON"))
        return "not valid JSON: " + error.fromFirstOccurrenceOf ("error: ", false, false).upToLastOccurrenceOf (")", false, false);
    return error.upToFirstOccurrenceOf (" (", false, false).upToFirstOccurrenceOf (";", false, false);
}

TEST (PresetFileTest, MutatedFilesAreReadWithinTheRangesOrRefusedWithOneLine)
{
    constexpr int numCases = 5000;
    // A fixed seed makes mutate draw the same 5000 cases on every run, so case n in a failure
    // message can be reproduced.
    constexpr juce::int64 randomStart = 31; // fixed, so a failure repeats

    // Each value sits 37 % of the way up its range, away from edges and defaults. Cutoff, for
    // example, becomes 20 + 0.37 × 19980 = 7412.6.
    Values awkward {};
    for (size_t i = 0; i < awkward.size(); ++i)
        awkward[i] = Params::table[i].minimum + 0.37f * (Params::table[i].maximum - Params::table[i].minimum);
    const auto text = PresetFile::toText ({ "Mutant", awkward });
    const juce::MemoryBlock original (text.toRawUTF8(), text.getNumBytesAsUTF8());

    juce::Random random (randomStart);
    // Keyed by failureClass, so the map's size counts distinct kinds of refusal, and the first
    // error of each kind is kept as its example.
    std::map<juce::String, std::pair<int, juce::String>> refusals; // reason's opening -> count, first error
    int numRead = 0;

    for (int n = 0; n < numCases; ++n)
    {
        const auto bytes = mutate (original, random);
        juce::String error;
        const auto read = PresetFile::fromBytes (bytes.getData(), bytes.getSize(), error);

        if (read)
        {
            ++numRead;
            // Any file that is read must yield finite values inside every row's range, however the
            // bytes were changed.
            for (size_t i = 0; i < read->values.size(); ++i)
            {
                const auto& row = Params::table[i];
                ASSERT_TRUE (std::isfinite (read->values[i]) && read->values[i] >= row.minimum
                             && read->values[i] <= row.maximum)
                    << "case " << n << ": " << row.id << " = " << read->values[i];
            }
            continue;
        }

        // A refusal must say something, and say it in one line.
        ASSERT_TRUE (error.isNotEmpty() && ! error.containsAnyOf ("\r\n")) << "case " << n << ": '" << error << "'";
        auto& entry = refusals[failureClass (error)];
        // The post-increment tests the old count, so only the first error of a class is stored.
        if (entry.first++ == 0)
            entry.second = error;
    }

    std::cout << numCases << " mutated files: " << numRead << " read within the ranges, refused:\n";
    for (const auto& [reason, entry] : refusals)
        std::cout << "  " << entry.first << "\t" << entry.second << "\n";

    // Both outcomes must occur, or the mutations miss the reader.
    EXPECT_GT (numRead, 0);
    // More than five distinct classes shows the mutations reached many of the reader's checks, not
    // just one.
    EXPECT_GT (refusals.size(), 5u);
}
} // namespace
