/*
 * Supplies the desktop-backed defaults for an instance's services. WithNativeDefaults copies a set
 * and creates objects only for the empty slots, so a caller's own implementations stay in place
 * and stay shared. The native classes defined here pass calls on to JUCE or OpenLink, except the
 * web transport, which answers with an error. The file choosers keep the open dialog between
 * calls.
 */
#include "core/InstanceServices.h"

#include "core/OpenLink.h"

namespace
{
template <typename Native, typename Interface>
void fillEmpty (std::shared_ptr<Interface>& slot)
{
    if (slot == nullptr)
        slot = std::make_shared<Native>();
}
} // namespace

InstanceServices InstanceServices::WithNativeDefaults() const
{
    // Copies pointers, not services: the original set keeps its empty slots, and each call makes
    // fresh native objects for them.
    auto filled = *this;
    fillEmpty<NativePrompts> (filled.prompts);
    fillEmpty<NativeLinkOpener> (filled.links);
    fillEmpty<NativeFileChoosers> (filled.files);
    fillEmpty<NativeCollectionArchives> (filled.archives);
    fillEmpty<NativePointerAndScreen> (filled.pointer);
    fillEmpty<MenuPresenter> (filled.menus);
    fillEmpty<NativeWebTransport> (filled.web);
    return filled;
}

//==============================================================================
bool NativePrompts::AskOkCancel (const juce::String& title, const juce::String& message)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    // With no callback given, the box blocks and returns the answer itself.
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr, nullptr);
   #else
    // Without modal loops nothing can wait for an answer, so the question is not shown and counts
    // as OK.
    juce::ignoreUnused (title, message);
    return true;
   #endif
}

//==============================================================================
bool NativeLinkOpener::OpenLink (const juce::String& link)
{
    // Lookup of a name before :: skips functions, so this reaches the OpenLink namespace and not
    // this method.
    return OpenLink::Open (link);
}

//==============================================================================
void NativeFileChoosers::ChooseFileToOpen (const juce::String& title, const juce::String& pattern, const juce::File& start,
                                           std::function<void (const juce::File&)> done)
{
    // launchAsync returns at once, so a local chooser would be destroyed before the user could
    // answer.
    openChooser = std::make_unique<juce::FileChooser> (title, start, pattern, true);
    openChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [done = std::move (done)] (const juce::FileChooser& chooser)
                              {
                                  if (done != nullptr)
                                      done (chooser.getResult());
                              });
}

juce::File NativeFileChoosers::ChooseFolder (const juce::String& title, const juce::File& start)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (title, start, "*", true);

    if (chooser.browseForDirectory())
        return chooser.getResult();
   #else
    juce::ignoreUnused (title, start);
   #endif

    // Reached on cancel, and always when modal loops are not permitted.
    return {};
}

//==============================================================================
juce::Point<int> NativePointerAndScreen::GetMousePosition()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

bool NativePointerAndScreen::IsMouseButtonDown()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

juce::Rectangle<int> NativePointerAndScreen::GetMainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return {};
}

//==============================================================================
WebTransport::Response NativeWebTransport::Send (const Request&)
{
    // sent stays false and status 0, so the error text is the whole answer.
    Response response;
    response.error = "No web transport: the web client sends no requests";
    return response;
}
