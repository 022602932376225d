#pragma once

#include <juce_core/juce_core.h>

/** The process-wide preset database with its "Preset Scanner" thread.

    Created by the first preset manager and deleted when the last one goes
    (a user count). So far it keeps the user preset folder and runs the
    scanner thread idle; collections, favourites, recents and scanning come
    with the preset subsystem.
*/
class PresetDB : public juce::Thread
{
public:
    /** The database, or null while no preset manager exists. Message thread. */
    static PresetDB* GetInstance() noexcept;

    /** A preset manager starts using the database (created on first use). */
    static PresetDB* AddUser();

    /** A preset manager stops using it; the last one stops the scanner and deletes it. */
    static void ReleaseUser();

    /** Reads the collections and the favourites and recents. */
    void Load();

    /** Validates and sets the user preset folder and writes it to the settings at once. */
    void SetUserPresetFolder (const juce::String& path);

    /** The same as SetUserPresetFolder; an empty path keeps the default folder. */
    void UseUserPresetFolder (const juce::String& path);

    juce::File GetUserPresetFolder() const;

    /** Set by the processor after it started the scanner. */
    std::atomic<bool> started { false };

    void run() override;

private:
    PresetDB();
    ~PresetDB() override;

    juce::File userPresetFolder;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE (PresetDB)
};
