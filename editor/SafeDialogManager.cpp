/*
 * Tracks open dialog frames and turns that record into what the editor shows. Frames report in
 * through OnDialogShown and OnDialogClosed, which reorder the lists and then call UpdateLayering
 * to rebuild parents, visibility, enablement and z-order from them. The lists hold SafePointers,
 * so a deleted frame turns into a null entry rather than a dangling one; the entries are purged
 * before the layering walks them. The manager owns the background but not the frames placed on it.
 */
#include "editor/SafeDialogManager.h"

#include "editor/SafeDialog.h"

#include <algorithm>

namespace
{
const juce::String showingModalMessage ("Showing_Modal_Dialog");
const juce::String closingModalMessage ("Closing Modal Dialog");

template <typename List>
int countLive (const List& list) noexcept
{
    return (int) std::count_if (list.begin(), list.end(), [] (const auto& d) { return d != nullptr; });
}

// Counts live entries only: for {null, A, B} and index 1, the null is skipped without using up the
// index, A lowers it to 0 and B is returned. An index past the last live frame gives null.
template <typename List>
SafeDialog* liveAt (const List& list, int index) noexcept
{
    for (const auto& d : list)
        if (d != nullptr && index-- == 0)
            return d.getComponent();

    return nullptr;
}
} // namespace

SafeDialogManager::SafeDialogManager (OxCore* c)
    : core (c)
{
}

SafeDialogManager::~SafeDialogManager()
{
    // Frames never outlive their report to the manager they reach, but the
    // background goes first so that no frame is left on a dangling parent.
    if (background != nullptr)
    {
        if (auto* parent = background->getParentComponent())
            parent->removeChildComponent (background.get());

        // This only unparents the frames; removeAllChildren does not delete them.
        background->removeAllChildren();
    }
}

//==============================================================================
void SafeDialogManager::purge (DialogList& list)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& d) { return d == nullptr; }), list.end());
}

bool SafeDialogManager::removeFrom (DialogList& list, SafeDialog* dialog)
{
    const auto found = std::find_if (list.begin(), list.end(), [dialog] (const auto& d) { return d == dialog; });

    if (found == list.end())
        return false;

    list.erase (found);
    return true;
}

//==============================================================================
void SafeDialogManager::OnDialogShown (SafeDialog* dialog)
{
    if (dialog == nullptr)
        return;

    const bool modal = dialog->IsModal();
    auto& list = modal ? modalDialogs : modelessDialogs;
    purge (list);

    // Removing before inserting moves a known frame to the front without duplicating it: {A, B}
    // becomes {B, A} when B reports. removeFrom erases a single match and relies on this.
    const bool wasListed = removeFrom (list, dialog);
    list.insert (list.begin(), dialog);

    // A modal frame that was already in front only announces itself again.
    if (useBackground && (! wasListed || ! modal))
        UpdateLayering (dialog->getParentComponent());

    if (modal)
        sendActionMessage (showingModalMessage);
}

void SafeDialogManager::OnDialogClosed (SafeDialog* dialog)
{
    if (dialog == nullptr)
        return;

    const bool modal = dialog->IsModal();
    // A second report of the same frame finds no entry, so the closing message is not broadcast
    // twice.
    const bool wasListed = removeFrom (modal ? modalDialogs : modelessDialogs, dialog);

    if (useBackground)
        if (auto* parent = dialog->getParentComponent())
            UpdateLayering (parent);

    if (modal && wasListed)
        sendActionMessage (closingModalMessage);
}

void SafeDialogManager::CloseAll()
{
    // A copy: each close takes its frame out of the list (and reports it once).
    const auto frames = modalDialogs;

    // Goes from the rearmost frame to the front one. The copied SafePointers turn null if an
    // earlier close deleted a later frame, hence the check inside.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    {
        if (auto* dialog = it->getComponent())
        {
            dialog->Close();

            // A frame whose core reaches no manager (or another one) is
            // still reported here, once.
            const auto stillListed = std::any_of (modalDialogs.begin(), modalDialogs.end(),
                                                  [dialog] (const auto& d) { return d == dialog; });

            if (stillListed)
                OnDialogClosed (dialog);
        }
    }

    modalDialogs.clear();
}

void SafeDialogManager::UpdateLayering (juce::Component* anyComponentOfTheEditor)
{
    // The loops below dereference the entries without a null test, so dead ones must go first.
    purge (modalDialogs);
    purge (modelessDialogs);

    auto* editor = SafeDialog::FindEditor (anyComponentOfTheEditor);
    const bool anyModal = ! modalDialogs.empty();

    if (anyModal)
    {
        if (background == nullptr)
        {
            // Created on the first modal frame and then kept, so it has to pick up an opacity that
            // was set earlier.
            background = std::make_unique<SafeBackground>();
            background->SetOpacity (backgroundOpacity);
            background->setAlwaysOnTop (true); // in front of every other child of the editor
        }

        if (editor != nullptr)
        {
            // Brought to the front without leaving the editor, so that the
            // focus inside a modal frame on it stays where it is.
            if (background->getParentComponent() != editor)
                editor->addChildComponent (background.get());

            background->setVisible (true);
            background->toFront (false);
            background->setBounds (background->getX(), background->getY(), editor->getWidth(), editor->getHeight());
        }
    }
    else if (background != nullptr)
    {
        // Only detached, not destroyed: the next modal frame uses the same background again.
        if (auto* parent = background->getParentComponent())
            parent->removeChildComponent (background.get());
    }

    // Raised back to front, so index 0 is raised last and ends on top.
    for (auto it = modelessDialogs.rbegin(); it != modelessDialogs.rend(); ++it)
    {
        auto* dialog = it->getComponent();

        if (dialog->getParentComponent() == nullptr)
            continue;

        dialog->setVisible (! anyModal);

        if (! anyModal)
            dialog->toFront (false);
    }

    // Counts down for the same reason; index 0 is the one frame left enabled.
    for (int i = (int) modalDialogs.size(); --i >= 0;)
    {
        auto* dialog = modalDialogs[(size_t) i].getComponent();

        if (dialog->getParentComponent() == nullptr)
            continue;

        dialog->setEnabled (i == 0);

        if (background != nullptr)
        {
            // Moves the frame from its present parent onto the background, without changing its
            // visible flag.
            if (dialog->getParentComponent() != background.get())
                background->addChildComponent (dialog);

            dialog->toFront (false);
        }
    }
}

void SafeDialogManager::SetBackgroundOpacity (float opacity)
{
    backgroundOpacity = opacity;

    if (background != nullptr)
        background->SetOpacity (opacity);
}

void SafeDialogManager::SetBackgroundSize (int width, int height)
{
    // The size is not remembered: without a background the call does nothing, and a later
    // UpdateLayering with a modal frame open fits the background to the editor again.
    if (background != nullptr)
        background->setSize (width, height);
}

//==============================================================================
int SafeDialogManager::GetNumModalDialogs() const noexcept { return countLive (modalDialogs); }
int SafeDialogManager::GetNumModelessDialogs() const noexcept { return countLive (modelessDialogs); }
SafeDialog* SafeDialogManager::GetModalDialog (int index) const noexcept { return liveAt (modalDialogs, index); }
SafeDialog* SafeDialogManager::GetModelessDialog (int index) const noexcept { return liveAt (modelessDialogs, index); }
SafeBackground* SafeDialogManager::GetBackground() const noexcept { return background.get(); }
