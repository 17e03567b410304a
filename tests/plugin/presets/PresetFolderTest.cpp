// The preset folder: where it is, the names it takes and refuses, its order,
// and what saving, renaming and deleting do to the files, also when the
// folder is missing, read-only or written by two instances at once.
#include "kit/io/AtomicFile.h"
#include "plugin/presets/PresetFolder.h"
#include "support/TemporaryPresetHome.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Starts from the defaults and changes only the value at index 3, which these tests read back to
// tell one save from another.
PresetFile::Preset presetCalled (const juce::String& name, float cutoff = 1200.0f)
{
    PresetFile::Preset preset { name, PresetFile::defaultValues() };
    preset.values[3] = cutoff;
    return preset;
}

TEST (PresetFolderTest, LivesUnderXdgDataHomeOrElseUnderTheHomeFolder)
{
    const qeltest::TemporaryPresetHome home;
    // The expectation places the folder at qel-tilvar/presets inside the temporary home's folder.
    EXPECT_EQ (PresetFolder::standardLocation(), home.folder().getChildFile ("qel-tilvar/presets"));

    const auto fallback = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".local/share/qel-tilvar/presets");
    // An empty or relative XDG_DATA_HOME is not used; the location falls back to
    // ~/.local/share/qel-tilvar/presets, as it does when the variable is unset.
    for (const char* dataHome : { "", "relative/path" })
    {
        setenv ("XDG_DATA_HOME", dataHome, 1);
        EXPECT_EQ (PresetFolder::standardLocation(), fallback) << "XDG_DATA_HOME='" << dataHome << "'";
    }
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (PresetFolder::standardLocation(), fallback);
}

TEST (PresetFolderTest, TakesOnlyNamesThatStayInTheFolderAndDifferFromEveryOther)
{
    const qeltest::TemporaryPresetHome home;
    const PresetFolder folder;
    // Glass Pad is saved first so the case-changed duplicates below have something to collide
    // with.
    ASSERT_EQ (folder.saveAsNew (presetCalled ("Glass Pad")), "");

    struct Case
    {
        juce::String name;
        const char* refusal; // empty: taken
    };

    // These cases mark where names are accepted or refused. 100 characters are taken and 101
    // refused. The C1 character 0x85 counts as a control character. Non-ASCII letters are taken. A
    // trailing dot is taken, while a leading dot and ".." anywhere are refused. Comparison ignores
    // case, both against saved presets and against factory names.
    const Case cases[] {
        { "", "needs a name" },
        { "../../escape", "/" },
        { "sub/folder", "/" },
        { "back\\slash", "\\" },
        { "..", "two dots" },
        { "a..b", "two dots" },
        { ".hidden", "start with a dot" },
        { "tab\there", "control characters" },
        { juce::String ("bell") + juce::String::charToString (0x07), "control characters" },
        { juce::String ("c1") + juce::String::charToString (0x85), "control characters" },
        { " padded ", "start or end with a space" },
        { juce::String::repeatedString ("x", 101), "at most 100 characters" },
        { "glass pad", "There is a preset called \"Glass Pad\" already" },
        { "GLASS PAD", "There is a preset called \"Glass Pad\" already" },
        { "fm zone", "factory preset" },
        { juce::String::repeatedString ("x", 100), "" },
        { juce::CharPointer_UTF8 ("Gl\xc3\xa4sern \xe2\x80\x94 n\xc2\xb0" "2"), "" },
        { "Pad.", "" },
    };

    for (const auto& c : cases)
    {
        const auto refusal = folder.saveAsNew (presetCalled (c.name));
        EXPECT_TRUE (juce::String (c.refusal).isEmpty() ? refusal.isEmpty() : refusal.contains (c.refusal))
            << "'" << c.name << "': '" << refusal << "'";
    }

    // Nothing refused left a file behind, nor anything outside the folder.
    EXPECT_EQ (folder.names().size(), 4);
    // Searches recursively from the home's folder: the 2 directories qel-tilvar and presets, plus
    // 4 files, namely Glass Pad and the three accepted cases (100 x's, the non-ASCII name and
    // "Pad.").
    EXPECT_EQ (home.folder().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).size(),
               2 + 4);
}

TEST (PresetFolderTest, ListsByNameAndShowsWhatAnotherInstanceSavedOnTheNextRead)
{
    const qeltest::TemporaryPresetHome home;
    // `mine` must list what `theirs` saved, which shows that names() reads the folder each time
    // rather than keeping its own list.
    const PresetFolder mine, theirs;
    EXPECT_TRUE (mine.names().isEmpty()) << "a missing folder lists nothing";

    for (const auto* name : { "b Bass", "A Pad", "a Lead", "Pad 10", "Pad 9" })
        ASSERT_EQ (theirs.saveAsNew (presetCalled (name)), "") << name;

    // Not presets: a hidden temporary file, another extension, a factory name.
    home.presets().getChildFile (".Pad_temp1234.tilvar").replaceWithText ("{");
    home.presets().getChildFile ("notes.txt").replaceWithText ("hello");
    home.presets().getChildFile ("VA Start.tilvar").replaceWithText ("{");

    // Sorting ignores case and compares numbers by value, so "Pad 9" comes before "Pad 10".
    EXPECT_EQ (mine.names().joinIntoString ("|"), "a Lead|A Pad|b Bass|Pad 9|Pad 10");
    // find matches without regard to case and returns the stored spelling.
    EXPECT_EQ (mine.find ("a pad"), "A Pad");
}

TEST (PresetFolderTest, SavesRenamesAndDeletesWholeFiles)
{
    const qeltest::TemporaryPresetHome home;
    const PresetFolder folder;
    ASSERT_EQ (folder.saveAsNew (presetCalled ("First", 500.0f)), "");
    ASSERT_EQ (folder.replace (presetCalled ("First", 700.0f)), "");

    juce::String error;
    EXPECT_EQ (folder.load ("First", error)->values[3], 700.0f) << error;

    ASSERT_EQ (folder.rename ("First", "Second"), "");
    EXPECT_EQ (folder.names().joinIntoString ("|"), "Second");
    const auto renamed = folder.load ("Second", error);
    ASSERT_TRUE (renamed.has_value()) << error;
    EXPECT_EQ (renamed->values[3], 700.0f);
    // Reads the renamed file directly, to check that the name stored inside the file changed with
    // the file name.
    EXPECT_TRUE (PresetFile::read (folder.fileOf ("Second"), error)->name == "Second") << "the name inside follows";

    // A rename that only changes case must succeed even though the two names compare equal.
    ASSERT_EQ (folder.rename ("Second", "SECOND"), "") << "a change of case alone is a rename";
    EXPECT_EQ (folder.names().joinIntoString ("|"), "SECOND");

    ASSERT_EQ (folder.remove ("SECOND"), "");
    EXPECT_TRUE (folder.names().isEmpty());
    EXPECT_TRUE (folder.remove ("SECOND").contains ("no preset called \"SECOND\""));
    EXPECT_TRUE (folder.load ("SECOND", error) == std::nullopt);
    EXPECT_EQ (error, "Cannot load \"SECOND\": there is no such file.");
}

TEST (PresetFolderTest, AFolderThatCannotBeMadeRefusesWithAClearLine)
{
    const qeltest::TemporaryPresetHome home;

    // A file where the folder should be: it cannot be made, even by root.
    home.folder().getChildFile ("qel-tilvar").replaceWithText ("in the way");
    // A plain file named qel-tilvar blocks the folder's path, so making the presets folder fails
    // whatever the user's rights.
    const auto blocked = PresetFolder().saveAsNew (presetCalled ("X"));
    EXPECT_TRUE (blocked.startsWith ("Cannot save \"X\": cannot write " + PresetFolder().fileOf ("X").getFullPathName() + ": "))
        << blocked;
}

TEST (PresetFolderTest, AReadOnlyFolderRefusesWithAClearLineAndKeepsItsPreset)
{
    const qeltest::TemporaryPresetHome home;
    // Root ignores the read-only bit, so under root this test could not see a refusal.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    const PresetFolder folder;
    ASSERT_EQ (folder.saveAsNew (presetCalled ("Kept", 500.0f)), "");
    ASSERT_TRUE (home.presets().setReadOnly (true));

    const auto refusal = folder.replace (presetCalled ("Kept", 900.0f));
    EXPECT_TRUE (refusal.startsWith ("Cannot save \"Kept\": cannot write " + folder.fileOf ("Kept").getFullPathName()))
        << refusal;
    EXPECT_TRUE (folder.saveAsNew (presetCalled ("New")).startsWith ("Cannot save \"New\""));

    juce::String error;
    // A replace that failed must leave the earlier file whole, with its value of 500.
    EXPECT_EQ (folder.load ("Kept", error)->values[3], 500.0f) << "the failed save lost the preset there";
}

TEST (PresetFolderTest, TwoInstancesSavingAtOnceLeaveWholeFilesOrOneAndAClearError)
{
    const qeltest::TemporaryPresetHome home;
    constexpr int numRounds = 50;

    for (int round = 0; round < numRounds; ++round)
    {
        // Each round from no folder at all: both instances make it too.
        ASSERT_TRUE (home.presets().deleteRecursively());
        const auto name = "Race " + juce::String (round);
        juce::String refusals[2];
        std::atomic<int> ready { 0 };

        // Each thread has its own PresetFolder. The shared counter holds both threads until each
        // is ready, so their saves overlap as closely as yielding allows.
        auto saveAs = [&] (int instance)
        {
            const PresetFolder folder;
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            // Instance 0 saves 100 and instance 1 saves 101, so the saved value shows which
            // instance won.
            refusals[instance] = folder.saveAsNew (presetCalled (name, 100.0f + (float) instance));
        };

        std::thread first (saveAs, 0), second (saveAs, 1);
        first.join();
        second.join();

        // Exactly one save may succeed; the other must be refused for a name that exists already.
        const auto numSaved = (refusals[0].isEmpty() ? 1 : 0) + (refusals[1].isEmpty() ? 1 : 0);
        ASSERT_EQ (numSaved, 1) << refusals[0] << " / " << refusals[1];
        const auto& refusal = refusals[0].isEmpty() ? refusals[1] : refusals[0];
        EXPECT_TRUE (refusal.contains ("already")) << refusal;

        juce::String error;
        const auto saved = PresetFolder().load (name, error);
        ASSERT_TRUE (saved.has_value()) << error;
        EXPECT_EQ (saved->values[3], refusals[0].isEmpty() ? 100.0f : 101.0f);
        // A single file in the folder after the round means the losing save left no temporary file
        // behind.
        EXPECT_EQ (home.presets().getNumberOfChildFiles (juce::File::findFiles), 1) << "a temporary file was left";
    }
}

TEST (AtomicFileTest, AWriterThatMustNotReplaceLosesToOneThatGotThereFirst)
{
    const qeltest::TemporaryPresetHome home;
    const auto target = home.folder().getChildFile ("target.txt");
    qel::io::AtomicFile first (target), second (target);
    juce::String error;

    // Both writers open and write before either commits, so neither target file exists yet at that
    // point.
    for (auto* file : { &first, &second })
    {
        auto stream = file->open (qel::io::AtomicFile::Folder::mustExist, error);
        ASSERT_NE (stream, nullptr) << error;
        stream->writeText (file == &first ? "first" : "second", false, false, nullptr);
    }

    // With Existing::isKept, a commit refuses to replace a target that exists. The first commit
    // creates the target, the second is refused, and the target keeps the first writer's text.
    EXPECT_TRUE (first.commit (error, qel::io::AtomicFile::Existing::isKept)) << error;
    EXPECT_FALSE (second.commit (error, qel::io::AtomicFile::Existing::isKept));
    EXPECT_EQ (error, "cannot write " + target.getFullPathName() + ": it exists already");
    EXPECT_EQ (target.loadFileAsString(), "first");
}
} // namespace
