// tilvar-snapshot: opens the editor of a VST3 or LV2 bundle (by default this build's VST3)
// as a host shows it, on a factory preset and with a chord sounding if asked,
// and writes what the screen shows of it to a PNG file. Needs an X display.
#include "tools/host/PluginSession.h"
#include "tools/snapshot/Chord.h"
#include "tools/snapshot/EditorCapture.h"
#include "tools/snapshot/WindowReader.h"

#include <iostream>

namespace
{
constexpr int usageError = 2;
constexpr int snapshotError = 1;

struct Options
{
    juce::File plugin;
    juce::String preset; // a program's name or index; empty keeps the plug-in's start-up program
    bool chord = false;
    juce::File output;
    bool helpRequested = false;
};

int fail (const juce::String& message, int exitCode)
{
    std::cerr << "tilvar-snapshot: " << message << std::endl;
    return exitCode;
}

juce::String usage()
{
    return "usage: tilvar-snapshot [options]\n"
           "Opens a VST3 or LV2 plug-in's editor on the X display and saves a picture of it.\n"
           "\n"
           "  --plugin PATH      the VST3 or LV2 bundle (default: this build's QEL TILVAR VST3)\n"
           "  --preset NAME|N    a factory preset by name or by index from 0\n"
           "  --chord            hold a chord for a moment first, so the meter shows a level\n"
           "  --out FILE.png     where to write (default: docs/editor.png)\n";
}

// Reads the arguments after the program name; returns what is wrong with them, or nothing.
juce::String parse (const juce::StringArray& args, Options& options)
{
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    options.plugin = juce::File (QEL_VST3_BUNDLE_PATH);
    options.output = workingDirectory.getChildFile ("docs/editor.png");

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];

        if (option == "--help" || option == "-h")
            options.helpRequested = true;
        else if (option == "--chord")
            options.chord = true;
        else if (option != "--plugin" && option != "--preset" && option != "--out")
            return "unknown argument '" + option + "' (see --help)";
        else if (i + 1 == args.size())
            return option + " needs a value";
        else if (option == "--plugin")
            options.plugin = workingDirectory.getChildFile (args[++i]);
        else if (option == "--preset")
            options.preset = args[++i];
        else
            options.output = workingDirectory.getChildFile (args[++i]);
    }

    return {};
}

// Writes through a temporary file, so a failed write leaves nothing behind.
bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "cannot write " + file.getFullPathName() + ": it is a folder";
        return false;
    }

    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
    {
        error = "cannot write " + file.getFullPathName() + ": " + made.getErrorMessage();
        return false;
    }

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            error = "cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (const auto problem = parse (juce::StringArray (argv + 1, argc - 1), options); problem.isNotEmpty())
        return fail (problem, usageError);

    if (options.helpRequested)
    {
        std::cout << usage();
        return 0;
    }

    const qel::snapshot::WindowReader reader;

    if (const auto problem = reader.problem(); problem.isNotEmpty())
        return fail (problem, snapshotError);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto session = qel::host::PluginSession::open (options.plugin, error);

    if (session == nullptr)
        return fail ("cannot load " + options.plugin.getFullPathName() + ": " + error, snapshotError);

    if (options.preset.isNotEmpty())
    {
        const auto index = session->findProgram (options.preset);

        if (index < 0)
            return fail ("unknown preset '" + options.preset + "'", snapshotError);

        session->selectProgram (index);
    }

    if (options.chord)
        qel::snapshot::holdChord (*session);

    const auto image = qel::snapshot::captureEditor (session->plugin(), reader, error);

    if (! image.isValid())
        return fail (error, snapshotError);

    if (! writePng (image, options.output, error))
        return fail (error, snapshotError);

    std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")"
              << std::endl;
    return 0;
}
