/*
 * Runs the settings page: UpdateFromPrefs fills the controls from OxPrefs without notifying, and
 * later user actions come back through buttonClicked or labelTextChanged. The preset folder is
 * read from PresetDB when it has an instance and from OxPrefs otherwise, while changing it needs
 * PresetDB. Typed paths must pass CheckTypedPresetFolder before a folder is created; folders from
 * Browse or Set Default go straight to the database. When a folder is refused, the field shows the
 * stored one and a box tells the user. Boxes go through the GuiManager of the core, which may be
 * null, so each use checks it.
 */
#include "editor/GeneralPrefs.h"

#include "core/OpenLink.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "core/TimeStampLogger.h"
#include "editor/GuiManager.h"
#include "online/OxInternet.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

#include <climits>
#include <cstdlib>

namespace
{
constexpr int informationIcon = 3;

// The real path of an existing file or folder (every link followed); File() when it cannot be resolved.
juce::File realPathOf (const juce::File& file)
{
    // With a null buffer, realpath allocates the result with malloc. It must be released with
    // free, and not before the String has copied it.
    if (char* real = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
    {
        const juce::File resolved (juce::String::fromUTF8 (real));
        ::free (real);
        return resolved;
    }

    return {};
}

juce::String presetFolderText()
{
    if (auto database = PresetDB::GetInstance())
        return database->GetUserPresetFolder();

    return OxPrefs::getInstance()->GetUserPresetFolder();
}

bool setUserPresetFolder (const juce::String& folder)
{
    if (auto database = PresetDB::GetInstance())
        return database->SetUserPresetFolder (folder);

    // Without a database nothing can be stored, and callers treat this false like a refused
    // folder.
    return false;
}
} // namespace

// Cheap checks on the text come first, then those that read the disk. Nothing is created here, so
// a refused path leaves no trace. The reason is set on each refusal and left untouched on success.
juce::File CheckTypedPresetFolder (const juce::String& typed, const juce::File& home, juce::String& reason)
{
    const auto text = typed.trim();

    // JUCE counts a leading "~" as absolute and expands it, so it needs its own test. Relative
    // text must not reach the File constructor, which expects a full path.
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text) || text.startsWithChar ('~'))
    {
        reason = "not an absolute path";
        return {};
    }

    for (const auto& part : juce::StringArray::fromTokens (text, "/", {}))
    {
        // Whole parts are compared: "/home/user/../other" is refused, while a folder named
        // "my..sounds" passes.
        if (part == "..")
        {
            reason = "a path with \"..\"";
            return {};
        }
    }

    const juce::File target (text);

    if (target.existsAsFile())
    {
        reason = "a file, not a folder";
        return {};
    }

    // Home is resolved as well, because the final test compares two real paths. If /home/user were
    // a link to /data/user, an unresolved home would make each folder inside it look like an
    // outsider.
    const auto realHome = realPathOf (home);

    if (realHome == juce::File())
    {
        reason = "the home folder cannot be resolved";
        return {};
    }

    // The deepest part that exists, with its links followed, plus the parts
    // still to be created.
    auto existing = target;
    juce::StringArray missing;

    // Climbs until something exists; the root is its own parent, which ends the loop. Inserting at
    // the front keeps the names in path order: for /home/user/A/B with neither A nor B present,
    // missing becomes {B}, then {A, B}, and existing ends at /home/user.
    while (! existing.exists() && existing.getParentDirectory() != existing)
    {
        missing.insert (0, existing.getFileName());
        existing = existing.getParentDirectory();
    }

    auto resolved = realPathOf (existing);

    // Catches a file in the middle of the path: for /home/user/notes.txt/Presets the climb stops
    // at notes.txt, which cannot hold a folder.
    if (resolved == juce::File() || ! resolved.isDirectory())
    {
        reason = "its existing part is not a folder";
        return {};
    }

    for (const auto& part : missing)
        resolved = resolved.getChildFile (part);

    // If /home/user/Link points to /data, typing /home/user/Link/New resolves to /data/New and is
    // refused here. Home itself is refused too, since a folder is not its own child.
    if (! resolved.isAChildOf (realHome))
    {
        reason = "not inside the home folder";
        return {};
    }

    // The resolved path is returned rather than the typed one, so the caller creates and stores
    // the same path that was checked.
    return resolved;
}

GeneralPrefs::GeneralPrefs (OxCore& c)
    : core (c)
{
    const auto setUpToggle = [this] (juce::ToggleButton& toggle, const juce::String& name, const juce::String& text,
                                     juce::Rectangle<int> bounds) { AddButton (*this, toggle, name, text, bounds, this); };

    const auto setUpButton = [this] (juce::TextButton& button, const juce::String& name, const juce::String& text,
                                     juce::Rectangle<int> bounds) { AddButton (*this, button, name, text, bounds, this); };

    setUpToggle (undoToggle, "Add Undo On Mouse Edits Of Controls", "Add Undo For Control Changes With the Mouse", { 16, 8, 400, 24 });
    setUpToggle (logToggle, "Log File", "Create A Log File For Usage", { 16, 41, 216, 24 });
    setUpButton (logFolderButton, "Show Log Folder", "Show Log Folder", { 239, 41, 120, 24 });
    setUpToggle (lastPresetToggle, "Load Last Preset", "Load Last Preset On Startup (Standalone Only)", { 16, 74, 400, 24 });

    folderGroup.setName ("Preset Group");
    folderGroup.setText ("Preset Folder:");
    folderGroup.setTextLabelPosition (juce::Justification::centredLeft);
    folderGroup.setBounds (16, 120, 432, 120);
    addAndMakeVisible (folderGroup);

    folderField.setName ("Preset Folder Edit");
    folderField.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    folderField.setJustificationType (juce::Justification::centredLeft);
    // A single or double click opens the editor. The last argument keeps the text when focus is
    // lost, so clicking elsewhere also submits it to labelTextChanged.
    folderField.setEditable (true, true, false);
    folderField.setColour (juce::Label::outlineColourId, juce::Colour (0xff948a8a));
    // The editor gets a white background when it opens (editorShown), so its
    // text is dark enough to read there.
    folderField.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    folderField.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    folderField.setBounds (32, 144, 400, 24);
    addAndMakeVisible (folderField);
    folderField.addListener (this);

    setUpButton (browseButton, "Choose Folder", "Browse...", { 40, 192, 136, 24 });
    setUpButton (defaultButton, "Set Default Preset Folder", "Set Default", { 184, 192, 136, 24 });
    setUpButton (clearButton, "Clear Cache", "Clear Cache Files", { 23, 263, 136, 24 });

    setSize (600, 400);
    // Comes last, when the controls are set up. In a constructor this virtual call runs this
    // class's version, not an override in a derived class.
    UpdateFromPrefs();
}

GeneralPrefs::~GeneralPrefs()
{
    // The casts give the mixed toggle and text buttons one pointer type, which the braced list
    // needs for its type to be deduced.
    for (auto* button : { (juce::Button*) &undoToggle, (juce::Button*) &logToggle, (juce::Button*) &lastPresetToggle,
                          (juce::Button*) &logFolderButton, (juce::Button*) &browseButton, (juce::Button*) &defaultButton,
                          (juce::Button*) &clearButton })
        button->removeListener (this);

    folderField.removeListener (this);
}

// Can be called again at any time to bring the page back in line with the settings. Nothing is
// sent to listeners; otherwise filling in the values would run the click and text handlers and
// write them back.
void GeneralPrefs::UpdateFromPrefs()
{
    auto* prefs = OxPrefs::getInstance();
    logToggle.setToggleState (prefs->LoggingOn, juce::dontSendNotification);
    logFolderButton.setEnabled (prefs->LoggingOn);
    folderField.setText (presetFolderText(), juce::dontSendNotification);
    lastPresetToggle.setToggleState (prefs->LoadLastPresetStandalone, juce::dontSendNotification);
    undoToggle.setToggleState (prefs->AddUndoForControls, juce::dontSendNotification);

    if (! IsStandaloneProgram())
        lastPresetToggle.setVisible (false);
}

void GeneralPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

//==============================================================================
void GeneralPrefs::buttonClicked (juce::Button* button)
{
    auto* prefs = OxPrefs::getInstance();

    if (button == &undoToggle)
    {
        prefs->AddUndoForControls = undoToggle.getToggleState();
    }
    else if (button == &logToggle)
    {
        prefs->SetLoggingOn (logToggle.getToggleState(), true);
        // Reads the setting back instead of the toggle, so the folder button follows what
        // SetLoggingOn left in place.
        logFolderButton.setEnabled (prefs->LoggingOn);
    }
    else if (button == &logFolderButton)
    {
        revealLogFile();
    }
    else if (button == &lastPresetToggle)
    {
        prefs->LoadLastPresetStandalone = lastPresetToggle.getToggleState();
    }
    else if (button == &browseButton)
    {
        const auto folder = ChoosePresetFolder();

        // Empty means the chooser was cancelled or gave no existing folder; the current folder
        // then stays, without a message.
        if (folder.isNotEmpty())
        {
            // The field is filled from the stored value, not from the chosen text, so it shows
            // what the database now reports.
            if (setUserPresetFolder (folder))
                folderField.setText (presetFolderText(), juce::dontSendNotification);
            else
                showInvalidFolderBox();
        }
    }
    else if (button == &defaultButton)
    {
        const auto database = PresetDB::GetInstance();

        if (database != nullptr && database->SetUserPresetFolder (database->GetDefaultPresetFolder()))
            folderField.setText (database->GetUserPresetFolder(), juce::dontSendNotification);
        else
            showInvalidFolderBox();
    }
    else if (button == &clearButton)
    {
        ClearCacheFiles();
    }
}

void GeneralPrefs::labelTextChanged (juce::Label* label)
{
    if (label != &folderField)
        return;

    // Checked before anything is created: typed text must not make folders
    // outside the user's home, or follow a link out of it.
    juce::String reason;
    const auto folder = CheckTypedPresetFolder (folderField.getText(),
                                                juce::File::getSpecialLocation (juce::File::userHomeDirectory), reason);

    if (folder == juce::File())
    {
        // Must run before the field is reset, because it logs the refused text from the field
        // itself.
        juce::Logger::writeToLog ("Preset folder refused (" + reason + "): " + folderField.getText().trim());
        folderField.setText (presetFolderText(), juce::dontSendNotification);
        showInvalidFolderBox();
        return;
    }

    // The checked folder may not exist yet, so it is created before the database is asked to use
    // it.
    folder.createDirectory();

    if (! setUserPresetFolder (folder.getFullPathName()))
    {
        folderField.setText (presetFolderText(), juce::dontSendNotification);
        showInvalidFolderBox();
    }
}

void GeneralPrefs::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
}

juce::String GeneralPrefs::ChoosePresetFolder()
{
    auto* gui = core.GetGuiManager();

    // The flag brackets the chooser call. A return added between setting and clearing it would
    // leave it on.
    if (gui != nullptr)
        gui->modalChooserOpen = true;

    const juce::File start (presetFolderText());
    const auto chosen = core.GetServices().files->ChooseFolder ("Choose Preset Folder...", start);

    if (gui != nullptr)
        gui->modalChooserOpen = false;

    return chosen != juce::File() && chosen.isDirectory() ? chosen.getFullPathName() : juce::String();
}

void GeneralPrefs::ClearCacheFiles()
{
    auto* prefs = OxPrefs::getInstance();

    // The log folder; a new log starts when logging was on.
    prefs->ClearLogs();

    // The cached files. An unsaved sound of the last session is kept: it is
    // the user's work, not a cache.
    const juce::File cacheFolder (prefs->GetProductDataFolder ("Cache", false));
    const auto lastSession = PresetManager::GetLastSessionFile();

    // Lists the top level only, since a subfolder is deleted whole. That keeps the session file
    // exempt as a direct entry of the folder.
    for (const auto& entry : juce::RangedDirectoryIterator (cacheFolder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();

        if (file == lastSession)
            continue;

        // A link is removed itself, never what it points to.
        if (file.isSymbolicLink() || ! file.isDirectory())
            file.deleteFile();
        else
            file.deleteRecursively (false);
    }

    // For a folder, deleteFile succeeds only when it is empty, so entries that could not be
    // removed keep it in place.
    if (! lastSession.existsAsFile())
        cacheFolder.deleteFile();

    // The catalogue and the product list are fetched anew.
    juce::WeakReference<juce::Component> editor (core.GetGuiManager());
    // The weak reference turns null if the shell is deleted, so a holder can test it instead of
    // keeping a dangling pointer.
    OxInternet::GetInstance()->Start (&core, editor, true);

    if (auto* gui = core.GetGuiManager())
        gui->ShowDialog ("delCacheFiles", "Cleared Cache!", "Your cached files have been cleared.", informationIcon, false, {}, false);
}

// Shows the message only; putting the field's text back is up to the caller.
void GeneralPrefs::showInvalidFolderBox()
{
    if (auto* gui = core.GetGuiManager())
        gui->ShowDialog ("invalid_folder", "Unable To Set Folder!",
                         "Selected folder was not allowed. Reverting to previous folder.", informationIcon, false, {}, false);
}

void GeneralPrefs::revealLogFile()
{
    const auto logFile = TimeStampLogger::GetActiveLogFile();

    // An empty File means there is no log to show. Only the parent folder has to exist, as that is
    // what gets opened.
    if (logFile == juce::File() || ! logFile.getParentDirectory().isDirectory())
        return;

    // The desktop's opener with an argument vector: no shell sees the path.
    OpenLink::OpenFolder (logFile.getParentDirectory());
}
