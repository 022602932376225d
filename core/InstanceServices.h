#pragma once

#include "core/module/MenuPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** What an instance asks of the desktop and the outside world, one small
    interface per concern, gathered in InstanceServices and handed to the
    instance through the processor's constructor. Each has a native
    implementation that does what the product does on its own; a test hands
    in its own to answer without a person. Message thread only, unless noted.
*/

/** Questions put to the user outside the editor window. */
class Prompts
{
public:
    virtual ~Prompts() = default;

    /** Asks an OK/Cancel question and waits for the answer: true for OK.
        Native: the operating system's modal box. */
    virtual bool AskOkCancel (const juce::String& title, const juce::String& message) = 0;
};

/** Opening an address in the desktop's web browser. */
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    /** Opens an http or https address (the caller has checked it); true
        when the browser was started. Native: OpenLink (xdg-open with the
        address as its one argument). */
    virtual bool OpenLink (const juce::String& link) = 0;
};

/** The file and folder choosers. */
class FileChoosers
{
public:
    virtual ~FileChoosers() = default;

    /** Asks for a file to open without blocking; done gets the chosen file,
        or an invalid one for a cancel. Native: the system's chooser,
        launched asynchronously. */
    virtual void ChooseFileToOpen (const juce::String& title, const juce::String& pattern, const juce::File& start,
                                   std::function<void (const juce::File&)> done) = 0;

    /** Asks for a folder and waits: the chosen folder, or File() for a
        cancel. Native: the system's chooser in a modal loop. */
    virtual juce::File ChooseFolder (const juce::String& title, const juce::File& start) = 0;
};

/** The preset database's inspection and import of a collection archive
    (a ".zip" file dropped on the editor). */
class CollectionArchives
{
public:
    virtual ~CollectionArchives() = default;

    /** Whether the archive holds a collection; otherwise problem says why.
        presetCount: the presets it holds. */
    virtual bool CheckStructure (const juce::String& path, juce::String& problem, int& presetCount) = 0;

    /** The collection name the archive suggests. */
    virtual juce::String SuggestName (const juce::String& path) = 0;

    /** Imports the archive as that collection; true on success. */
    virtual bool Import (const juce::String& path, const juce::String& collectionName) = 0;

    /** The user's presets the import would replace. */
    virtual juce::StringArray PresetsReplaced (const juce::String& path, const juce::String& collectionName) = 0;
};

/** The mouse and the screen as the editor reads them. */
class PointerAndScreen
{
public:
    virtual ~PointerAndScreen() = default;

    /** The main mouse's position on the screen. */
    virtual juce::Point<int> GetMousePosition() = 0;

    /** Whether any mouse button is held now. */
    virtual bool IsMouseButtonDown() = 0;

    /** The user area of the main display (empty when there is none). */
    virtual juce::Rectangle<int> GetMainUserArea() = 0;
};

/** The web client's transport: one request to the maker's web service and
    its whole reply. Any thread but the audio thread (the client's worker). */
class WebTransport
{
public:
    virtual ~WebTransport() = default;

    struct Request
    {
        juce::String method { "GET" };
        juce::URL address;
        juce::StringPairArray headers;
        juce::MemoryBlock body;
        int timeoutMs = 30000;
    };

    struct Response
    {
        bool sent = false;          // a reply arrived (whatever its status)
        int status = 0;             // the HTTP status of the reply
        juce::StringPairArray headers;
        juce::MemoryBlock body;
        juce::String error;         // why nothing arrived, when sent is false
    };

    /** Sends the request and waits for its reply. Native: nothing is sent
        (the web client makes no requests yet) and the response says so. */
    virtual Response Send (const Request& request) = 0;
};

/** The services of one instance. An empty slot is filled with the native
    implementation when the instance starts (WithNativeDefaults), so a test
    hands in only what it answers itself. The objects are shared: a test
    keeps its own to read what they were asked. */
struct InstanceServices
{
    std::shared_ptr<Prompts> prompts;
    std::shared_ptr<LinkOpener> links;
    std::shared_ptr<FileChoosers> files;
    std::shared_ptr<CollectionArchives> archives;
    std::shared_ptr<PointerAndScreen> pointer;
    std::shared_ptr<MenuPresenter> menus;
    std::shared_ptr<WebTransport> web;

    /** This set with every empty slot given its native implementation. */
    InstanceServices WithNativeDefaults() const;

    /** Every slot native. */
    static InstanceServices Native() { return InstanceServices().WithNativeDefaults(); }
};

//==============================================================================
// The native implementations (a test may derive from one to replace part of it).

class NativePrompts : public Prompts
{
public:
    bool AskOkCancel (const juce::String& title, const juce::String& message) override;
};

class NativeLinkOpener : public LinkOpener
{
public:
    bool OpenLink (const juce::String& link) override;
};

class NativeFileChoosers : public FileChoosers
{
public:
    void ChooseFileToOpen (const juce::String& title, const juce::String& pattern, const juce::File& start,
                           std::function<void (const juce::File&)> done) override;
    juce::File ChooseFolder (const juce::String& title, const juce::File& start) override;

private:
    // The open chooser lives until its answer (a later one replaces it).
    std::unique_ptr<juce::FileChooser> openChooser;
};

/** Calls the process's preset database; without one nothing is found or imported.
    Defined beside the database, in presets/NativeCollectionArchives.cpp. */
class NativeCollectionArchives : public CollectionArchives
{
public:
    bool CheckStructure (const juce::String& path, juce::String& problem, int& presetCount) override;
    juce::String SuggestName (const juce::String& path) override;
    bool Import (const juce::String& path, const juce::String& collectionName) override;
    juce::StringArray PresetsReplaced (const juce::String& path, const juce::String& collectionName) override;
};

class NativePointerAndScreen : public PointerAndScreen
{
public:
    juce::Point<int> GetMousePosition() override;
    bool IsMouseButtonDown() override;
    juce::Rectangle<int> GetMainUserArea() override;
};

class NativeWebTransport : public WebTransport
{
public:
    Response Send (const Request& request) override;
};
