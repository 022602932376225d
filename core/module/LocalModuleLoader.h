#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class OxpluginAudioProcessor;

/** The local development load: runs an engine library and a resource file
    (a rez tree in binary form) named by the "pluginFileLocation" and
    "pluginResourceFileLocation" settings, so that an engine can be built and
    tried without packing it into a module file. A setting that names no
    existing file is logged, and a file chooser asks for the file; the chosen
    path becomes the setting.

    The library's bytes run from a private temporary copy, as an installed
    module's engine does, and the module is created, initialised and freed by
    the container like any other (OxContainer::LoadModuleLibrary and
    StartModule). Message thread.
*/
namespace LocalModuleLoader
{
    /** Loads the module for the processor's instance. False, with one of
        "Failed to open plugin resource file", "Failed to open module file"
        (after the system loader's own reason), "Failed to find GetModule()
        function", "Failed to find FreeModule() function", "Exception
        creating module instance", "Failed to create new module" or
        "Exception initializing module instance" in the log, when no module
        was loaded; a loaded module is never replaced. On success the
        panel's default state is taken, a plug-in binds its automation
        parameters, and the editor shell hears of the new module. */
    bool Load (OxpluginAudioProcessor& processor);

    /** Answers the file choosers (tests and automation): title and pattern
        in, the chosen file out (none: an empty File). When empty, a modal
        JUCE file chooser asks the user. */
    extern std::function<juce::File (const juce::String& title, const juce::String& pattern)> chooseFile;
}
