// Writing and reading preset files. The reader takes nothing on trust: the
// bytes are checked for size, text and shape before juce::JSON sees them, and
// every value against its row of the parameter table after.
#include "plugin/presets/PresetFile.h"

#include "kit/ExactlyEqual.h"
#include "plugin/presets/PresetName.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace PresetFile
{
namespace
{
// Strict UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF. JUCE 7 and 8 check this differently,
// so the reader checks it itself.
bool isUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2
                                                                      : lead >= 0xf0 && lead <= 0xf4 ? 3 : -1;
        if (extra < 0 || i + (size_t) extra >= numBytes)
            return false;

        std::uint32_t codePoint = extra == 0 ? lead : lead & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        const std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }
    return true;
}

// A preset file nests two deep. juce::JSON's parser recurses once a level,
// so a file of a million brackets would overflow the stack.
constexpr int deepestNesting = 8;
// juce::JSON accumulates a number's leading digits in an int64 that would
// overflow past 18 of them; no value of the table needs more than 9.
constexpr int longestDigitRun = 18;

juce::String shapeProblem (const char* text, size_t numBytes)
{
    int depth = 0;
    int digitRun = 0;
    bool inString = false;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }

        digitRun = (c >= '0' && c <= '9') ? digitRun + 1 : 0;
        if (digitRun > longestDigitRun)
            return "a number has more than " + juce::String (longestDigitRun) + " digits";

        if (c == '"')
            inString = true;
        else if ((c == '{' || c == '[') && ++depth > deepestNesting)
            return "it nests deeper than " + juce::String (deepestNesting) + " levels";
        else if (c == '}' || c == ']')
            --depth;
    }

    return {};
}

// juce::var counts an array as an object too.
bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// Six significant digits, as people read a value, in the C locale and the
// same on every JUCE version.
juce::String numberText (double value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << value;
    return text.str();
}

juce::String oneLine (const juce::String& text)
{
    return text.replaceCharacters ("\r\n", "  ").trim();
}

// The shortest decimal (in the C locale, whatever the host's) that reads
// back as exactly `value`.
double shortestDecimal (float value)
{
    constexpr int mostSignificantDigits = 9; // enough for any float

    for (int digits = 1; digits < mostSignificantDigits; ++digits)
    {
        const auto text = juce::String ((double) value, digits - 1, true);
        auto cursor = text.getCharPointer();
        const auto decimal = juce::CharacterFunctions::readDoubleValue (cursor);
        if (qel::exactlyEqual ((float) decimal, value))
            return decimal;
    }

    return (double) value;
}

std::optional<Values> readValues (const juce::var& values, juce::String& error)
{
    if (! isObject (values))
    {
        error = "it has no \"values\" object";
        return std::nullopt;
    }

    auto result = defaultValues();

    for (size_t i = 0; i < result.size(); ++i)
    {
        const auto& row = Params::table[i];
        const auto key = juce::Identifier (row.id);

        if (! values.hasProperty (key))
            continue;

        const auto& value = values[key];

        if (! isNumber (value))
        {
            error = juce::String (row.id) + " is not a number";
            return std::nullopt;
        }

        // Compared as the float it becomes: the file's shortest decimal for
        // a range's edge lies a hair outside the edge's float.
        const auto number = (double) value;
        const auto fitsAFloat = std::isfinite (number) && std::abs (number) <= std::numeric_limits<float>::max();

        if (! fitsAFloat || (float) number < row.minimum || (float) number > row.maximum)
        {
            error = juce::String (row.id) + " is " + numberText (number) + ", outside its range "
                    + numberText (row.minimum) + " to " + numberText (row.maximum);
            return std::nullopt;
        }

        result[i] = (float) number;
    }

    return result;
}

std::optional<Preset> readPreset (const juce::var& file, juce::String& error)
{
    if (! isObject (file))
    {
        error = "it is not a preset file (its JSON is not an object)";
        return std::nullopt;
    }

    if (file["format"].toString() != formatName || ! file["format"].isString())
    {
        error = "it is not a QEL TILVAR preset (its \"format\" is not \"" + juce::String (formatName) + "\")";
        return std::nullopt;
    }

    const auto& version = file["version"];
    if (! isNumber (version) || ! qel::exactlyEqual ((double) version, std::floor ((double) version)) || (double) version < 1.0)
    {
        error = "its \"version\" is not a format version";
        return std::nullopt;
    }

    if ((double) version > formatVersion)
    {
        error = "it was written by a newer QEL TILVAR (format version " + numberText (version)
                + "); this one reads version " + juce::String (formatVersion);
        return std::nullopt;
    }

    const auto& name = file["name"];
    if (! name.isString())
    {
        error = "it has no \"name\" text";
        return std::nullopt;
    }

    if (const auto problem = PresetName::problemWith (name.toString()); problem.isNotEmpty())
    {
        error = "its name is not usable: " + problem;
        return std::nullopt;
    }

    const auto values = readValues (file["values"], error);
    if (! values)
        return std::nullopt;

    return Preset { name.toString(), *values };
}
} // namespace

Values defaultValues()
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Params::table[i].defaultValue;
    return values;
}

juce::String toText (const Preset& preset)
{
    auto* values = new juce::DynamicObject();
    for (size_t i = 0; i < preset.values.size(); ++i)
        values->setProperty (Params::table[i].id, shortestDecimal (preset.values[i]));

    auto* file = new juce::DynamicObject();
    file->setProperty ("format", formatName);
    file->setProperty ("version", formatVersion);
    file->setProperty ("name", preset.name);
    file->setProperty ("values", juce::var (values));

    return juce::JSON::toString (juce::var (file)) + "\n";
}

std::optional<Preset> fromBytes (const void* data, size_t numBytes, juce::String& error)
{
    if (numBytes > largestFile)
    {
        error = "it is larger than 1 MB";
        return std::nullopt;
    }

    auto* text = static_cast<const char*> (data);

    // Some editors start UTF-8 files with a byte-order mark, which JSON does not allow.
    if (numBytes >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    if (numBytes == 0 || std::memchr (text, 0, numBytes) != nullptr)
    {
        error = numBytes == 0 ? "it is empty" : "it is not text (it holds zero bytes)";
        return std::nullopt;
    }

    if (! isUtf8 (text, numBytes))
    {
        error = "it is not UTF-8 text";
        return std::nullopt;
    }

    if (error = shapeProblem (text, numBytes); error.isNotEmpty())
        return std::nullopt;

    juce::var file;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text, (int) numBytes), file);

    if (parsed.failed())
    {
        error = "it is not valid JSON (" + oneLine (parsed.getErrorMessage()) + ")";
        return std::nullopt;
    }

    return readPreset (file, error);
}

std::optional<Preset> read (const juce::File& file, juce::String& error)
{
    if (file.isDirectory() || ! file.existsAsFile())
    {
        error = file.isDirectory() ? "it is a folder" : "there is no such file";
        return std::nullopt;
    }

    if (file.getSize() > (juce::int64) largestFile)
    {
        error = "it is larger than 1 MB";
        return std::nullopt;
    }

    juce::FileInputStream input (file);
    if (input.failedToOpen())
    {
        error = "it cannot be read (" + input.getStatus().getErrorMessage() + ")";
        return std::nullopt;
    }

    // One byte past the limit shows a file that grew since its size was taken.
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, (ssize_t) largestFile + 1);
    return fromBytes (bytes.getData(), bytes.getSize(), error);
}
} // namespace PresetFile
