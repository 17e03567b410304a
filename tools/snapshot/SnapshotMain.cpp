// tilvar-snapshot: opens the editor of a VST3 or LV2 bundle (by default this build's VST3)
// as a host shows it, on a factory preset and with a chord sounding if asked,
// and writes what the screen shows of it to a PNG file. Needs an X display.
#include "kit/io/AtomicFile.h"
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"
#include "tools/snapshot/Chord.h"
#include "tools/snapshot/EditorCapture.h"
#include "tools/snapshot/EditorTool.h"

#include <iostream>
#include <optional>

namespace
{
constexpr const char* program = "tilvar-snapshot";

// Filled by parse and then read by runEditorTool, which needs `plugin`, `scale` and
// `helpRequested`; the rest is read only by this tool's work.
struct Options
{
    juce::File plugin;
    float scale = 1.0f;
    juce::String preset; // a program's name or index; empty keeps the plug-in's start-up program
    bool chord = false;
    // Set only when --click is given; it alone chooses captureEditorAfterClick over captureEditor.
    std::optional<juce::Point<int>> click;
    juce::File output;
    bool helpRequested = false;
};

juce::String usage()
{
    return "usage: tilvar-snapshot [options]\n"
           "Opens a VST3 or LV2 plug-in's editor on the X display and saves a picture of it.\n"
           "\n"
           "  --plugin PATH      the VST3 or LV2 bundle (default: this build's QEL TILVAR VST3)\n"
           "  --preset NAME|N    a factory preset by name or by index from 0\n"
           "  --chord            hold a chord for a moment first, so the meter shows a level\n"
           "  --click X,Y        click there in the editor first, and show what opens (a menu)\n"
           "  --out FILE.png     where to write (default: docs/editor.png)\n"
         + juce::String (qel::snapshot::scaleUsage);
}

// Reads the arguments after the program name; returns what is wrong with them, or nothing.
juce::String parse (const juce::StringArray& args, Options& options)
{
    // The flag beside each option says whether it takes a value; --chord stands alone.
    const auto arguments = qel::tools::readArguments (args, { { "--plugin", true }, { "--preset", true },
                                                              { "--chord", false }, { "--click", true },
                                                              { "--out", true }, { "--scale", true } });
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // Defaults are set before the loop so that any option given overrides them.
    options.plugin = qel::tools::defaultBundle();
    options.output = workingDirectory.getChildFile ("docs/editor.png");
    options.helpRequested = arguments.helpRequested;
    juce::String scaleProblem;

    // Options are applied in the order given, so a repeated option's last value wins; the final
    // branch takes --out, the only option left.
    for (const auto& [option, value] : arguments.given)
    {
        // getChildFile resolves a relative path against the working directory and takes an
        // absolute one as it is.
        if (option == "--plugin")
            options.plugin = workingDirectory.getChildFile (value);
        else if (option == "--preset")
            options.preset = value;
        else if (option == "--chord")
            options.chord = true;
        else if (option == "--scale")
            scaleProblem = qel::snapshot::readScale (value, options.scale);
        else if (option == "--click")
        {
            // For "120,40" x is "120" and y is "40". For "120", the first call gives the whole
            // string and the second gives nothing, so y is empty and rejected. "1,2,3" leaves a
            // comma in y, and "-5,3" has a sign, so both fail the digit check.
            const auto x = value.upToFirstOccurrenceOf (",", false, false);
            const auto y = value.fromFirstOccurrenceOf (",", false, false);
            // The emptiness checks are needed because containsOnly holds for an empty string.
            if (! x.containsOnly ("0123456789") || ! y.containsOnly ("0123456789") || x.isEmpty() || y.isEmpty())
                return "--click expects X,Y in the editor's pixels, got '" + value + "'";
            options.click = juce::Point<int> (x.getIntValue(), y.getIntValue());
        }
        else
            options.output = workingDirectory.getChildFile (value);
    }

    // A --click problem has already returned; otherwise an argument error is reported ahead of a
    // bad --scale.
    return arguments.error.isNotEmpty() ? arguments.error : scaleProblem;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    qel::io::AtomicFile target (file);
    // On failure, open has already put the reason in `error`.
    auto stream = target.open (qel::io::AtomicFile::Folder::isCreated, error);

    if (stream == nullptr)
        return false;

    // The reason comes from the stream's status, and returning before commit keeps the file from
    // being moved into place.
    if (! juce::PNGImageFormat().writeImageToStream (image, *stream))
    {
        error = target.cannotWrite (stream->getStatus().getErrorMessage());
        return false;
    }

    // Closes the stream so the file is complete and closed before commit moves it into place.
    stream.reset();
    return target.commit (error);
}
} // namespace

int main (int argc, char** argv)
{
    return qel::snapshot::runEditorTool<Options> (
        program, argc, argv, parse, usage(),
        [] (const Options& options, qel::host::PluginSession& session, const qel::snapshot::WindowReader& reader)
        {
            // The program is selected before the chord and the editor, so both start from it.
            if (options.preset.isNotEmpty())
            {
                // A negative index means no program matched the name or index given.
                const auto index = session.findProgram (options.preset);

                if (index < 0)
                    return qel::tools::fail (program, "unknown preset '" + options.preset + "'");

                session.selectProgram (index);
            }

            // holdChord leaves the notes held, so the meter already shows a sounding level when
            // the editor opens.
            if (options.chord)
                qel::snapshot::holdChord (session);

            juce::String error;
            const auto image = options.click
                                   ? qel::snapshot::captureEditorAfterClick (session.plugin(), reader, options.scale, *options.click, error)
                                   : qel::snapshot::captureEditor (session.plugin(), reader, options.scale, error);

            if (! image.isValid())
                return qel::tools::fail (program, error);

            if (! writePng (image, options.output, error))
                return qel::tools::fail (program, error);

            // On success, prints the path written and the picture's size.
            std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
                      << ")" << std::endl;
            return 0;
        });
}
