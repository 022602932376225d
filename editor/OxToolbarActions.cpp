/*
 * Carries out the action behind a clicked toolbar item and keeps the items' look in step with the
 * program's state. OnItemClicked reports the id to onItemClick, then acts on it through the GUI
 * manager, the preset manager or the owner and its services. The zoom and quality menus block
 * until closed, apply the choice and call UpdateItemStates, which reads the values back from the
 * GUI manager and the owner, so a new value has to be stored before that call. UpdateItemStates
 * ends in RefreshPresetDisplay, which replaces the favourite star; clicks on the star arrive
 * separately, in buttonClicked.
 */
#include "editor/OxToolbar.h"

#include "core/OxUtils.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/ProcessKind.h"
#include "core/formats/VarConversion.h"
#include "core/module/MenuPresenter.h"
#include "core/module/ModuleInterface.h"
#include "editor/GuiManager.h"
#include "editor/ToolbarItems.h"
#include "online/OxInternet.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"

namespace
{
// The same numbers as in the factory's switches. A new clickable item needs its id here, a case in
// OnItemClicked, and a name and class in the factory.
enum ItemIds
{
    newItem = 3, openItem = 4, saveItem = 5, presetDisplayItem = 6, previousItem = 7, nextItem = 8,
    undoItem = 9, redoItem = 10, settingsItem = 11, zoomItem = 12, qualityItem = 13, midiItem = 14,
    mpeItem = 15, tempoItem = 16, transparencyItem = 17, colourItem = 18, cablesItem = 19,
    qwertyItem = 20, panicItem = 21, helpItem = 23, updateItem = 24
};

// The module's MIDI panic.
constexpr int messageMidiPanic = 43;

// Zoom menu ids: the three steps, and each fixed percentage + 1.
constexpr int zoomNormalId = 1001, zoomInId = 1002, zoomOutId = 1003;
// As menu ids these become 51 to 151, which stay clear of 1001 to 1003 and of 0, the result of a
// menu closed without a choice.
constexpr int fixedZoomPercents[] = { 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150 };

// Rounded, not truncated, because the product is rarely exact: a zoom of 1.1 times 100 is slightly
// above 110 in floating point, and the menu's tick needs an exact match with a whole percentage.
int zoomPercentOf (const GuiManager& gui)
{
    return VarConversion::RoundToInt (gui.GetZoom() * 100.0);
}

// " (" + the first key of the command + ")", or nothing without a key.
juce::String keyTextOf (GuiManager& gui, juce::CommandID command)
{
    const auto keys = gui.GetCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand (command);
    return keys.isEmpty() ? juce::String() : " (" + keys.getFirst().getTextDescription() + ")";
}

// After a menu closed over its item: the button looks normal again, and the
// release that closed the menu does not open it anew.
void settleMenuItem (juce::ToolbarItemComponent* item)
{
    if (item == nullptr)
        return;

    if (auto* button = dynamic_cast<juce::Button*> (item))
        button->setState (juce::Button::buttonNormal);

    // The flag is set only with the mouse over the item. Elsewhere the release would not reach the
    // button, and the flag would be left waiting for a later, real click.
    if (auto* custom = dynamic_cast<CustomToolbarButton*> (item); custom != nullptr && item->isMouseOver (true))
        custom->SetIgnoreNextRelease (true);

    item->repaint();
}

// The favourite star's drawings: a five-pointed star in a 15 x 15 box.
juce::String starSvg (const char* fill, const char* stroke)
{
    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 15 15\" width=\"15\" height=\"15\">"
                         "<polygon points=\"7.5,0.8 9.4,5.3 14.3,5.7 10.6,8.9 11.7,13.8 7.5,11.2 3.3,13.8 4.4,8.9 0.7,5.7 5.6,5.3\" "
                         "fill=\"") + fill + "\" stroke=\"" + stroke + "\" stroke-width=\"1\"/></svg>";
}

std::unique_ptr<juce::Drawable> drawableOf (const juce::String& svg)
{
    // The length is counted in UTF-8 bytes, not characters, to match the raw pointer passed with
    // it.
    return OxUtils::LoadImageFromMemory (svg.toRawUTF8(), (int) svg.getNumBytesAsUTF8());
}

juce::PopupMenu::Options menuOptionsAt (juce::ToolbarItemComponent* item)
{
    auto options = juce::PopupMenu::Options();
    // Without an item the default options apply, which place the menu at the mouse position.
    return item != nullptr ? options.withTargetComponent (item) : options;
}
} // namespace

void OxToolbar::OnItemClicked (juce::ToolbarItemComponent* item)
{
    if (item == nullptr)
        return;

    const int id = item->getItemId();

    // The notice goes out before the checks below, so it is sent even for ids that have no action
    // here and when there is no GUI manager.
    if (onItemClick != nullptr)
        onItemClick (id);

    auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr;
    auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr;

    if (owner == nullptr || gui == nullptr)
        return;

    const bool ctrl = juce::ModifierKeys::getCurrentModifiers().isCtrlDown();

    switch (id)
    {
        case newItem:
            gui->AskToSaveChanges (ctrl);
            break;

        case openItem:
        {
            if (presets == nullptr)
                break;

            const auto pattern = "*." + OxPrefs::getInstance()->presetFileExtension;
            // The chooser may answer after the toolbar has been deleted; the safe pointer is null
            // by then and the callback does nothing. An empty file means that nothing was chosen.
            // The preset manager is fetched again inside the callback instead of being captured,
            // since it too may have gone in the meantime.
            juce::Component::SafePointer<OxToolbar> self (this);
            auto done = [self] (const juce::File& file)
            {
                if (self == nullptr || file == juce::File())
                    return;

                if (auto* manager = self->owner->GetPresetManager())
                    manager->LoadPresetFile (file.getFullPathName(), true);
            };

            owner->GetServices().files->ChooseFileToOpen (TRANS ("Choose a file to open..."), pattern,
                                                          juce::File::getCurrentWorkingDirectory(), done);
            break;
        }

        case saveItem:
        {
            if (presets == nullptr)
                break;

            auto info = presets->GetCurrentPreset();

            // Ctrl saves straight to the current preset, but only if that has a location. A preset
            // without one goes to the dialog even with Ctrl held.
            if (ctrl && info.location.isNotEmpty())
                presets->SavePreset (info, true, true);
            else
                presets->ShowSaveDialog();

            break;
        }

        case presetDisplayItem:
            // The click that closed the list must not open it again.
            if (presets != nullptr && ! presets->GetDropList().IsOpen())
                presets->ShowPresetDropList (gui, gui->getLocalPoint (this, item->getBounds().getBottomLeft()));

            break;

        case previousItem:
        case nextItem:
            // Both items share this step: next moves by 1, previous by -1.
            if (presets != nullptr)
                presets->StepPreset (id == nextItem ? 1 : -1);

            break;

        case undoItem:
            gui->GetUndoManager().undo();
            break;

        case redoItem:
            gui->GetUndoManager().redo();
            break;

        case settingsItem:
            gui->ShowPreferences();
            break;

        case zoomItem:
            ShowZoomMenu (item);
            break;

        case qualityItem:
            ShowQualityMenu (item);
            break;

        case midiItem:
            gui->ToggleTabWindow (GuiManager::midiTab);
            break;

        case mpeItem:
            gui->ToggleTabWindow (GuiManager::mpeTab);
            break;

        case tempoItem:
            if (auto* tempo = dynamic_cast<ToolbarTempoControl*> (item))
            {
                const double bpm = tempo->GetTempo();

                // A report that leaves the tempo as it was must not mark the state as changed.
                if (bpm != owner->standaloneTempo.load())
                {
                    owner->SetStandaloneTempo (bpm);
                    gui->SetDirty (true, false);
                }
            }

            break;

        case transparencyItem:
        case colourItem:
        case cablesItem:
            // The product's panels have no cable manager: nothing to set.
            break;

        case qwertyItem:
            gui->GetCommandManager().invokeDirectly (GuiManager::cmdShowQwertyKeyboard, false);
            break;

        case panicItem:
            owner->CallModule ([] (OxModule& module) { module.Message (nullptr, messageMidiPanic, 0.0, 0, 0, 0, nullptr); });
            break;

        case helpItem:
        {
            // The catalogue's help address comes first; the one in the preferences is used only
            // when that is empty.
            auto link = OxInternet::GetInstance()->GetCatalog().GetAppProduct().help_url;

            if (link.isEmpty())
                link = OxPrefs::getInstance()->documentationURL;

            owner->GetServices().links->OpenLink (link);
            break;
        }

        case updateItem:
            gui->OnUpdateButton();
            break;

        // Hosted items and ids without a case end here and do nothing more.
        default:
            break;
    }
}

void OxToolbar::ShowZoomMenu (juce::ToolbarItemComponent* item)
{
    auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr;

    if (gui == nullptr)
        return;

    const int current = zoomPercentOf (*gui);

    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Current Zoom: ") + juce::String (current) + "%");
    menu.addSeparator();
    menu.addItem (zoomNormalId, TRANS ("Zoom To Normal") + keyTextOf (*gui, GuiManager::cmdZoomDefault));
    menu.addItem (zoomInId, TRANS ("Zoom In") + keyTextOf (*gui, GuiManager::cmdZoomIn));
    menu.addItem (zoomOutId, TRANS ("Zoom Out") + keyTextOf (*gui, GuiManager::cmdZoomOut));
    menu.addSeparator();

    // The entry equal to the current zoom gets the tick; at 105 % none does.
    for (const int percent : fixedZoomPercents)
        menu.addItem (percent + 1, juce::String (percent) + "%", true, percent == current);

    const int result = owner->GetServices().menus->ShowModal (menu, menuOptionsAt (item));

    if (result >= 1)
    {
        // Undoes the + 1 of the fixed entries: id 111 gives 110 and so a zoom of 1.1. For the
        // three named ids this first value is meaningless, and the branches below replace it. Zoom
        // in and out step from the percentage read before the menu opened and stop at the largest
        // and smallest zoom.
        int percent = result - 1;

        if (result == zoomNormalId)
            percent = 100;
        else if (result == zoomInId)
            percent = juce::jmin (current + GuiManager::zoomStepPercent, GuiManager::largestZoomPercent);
        else if (result == zoomOutId)
            percent = juce::jmax (current - GuiManager::zoomStepPercent, GuiManager::smallestZoomPercent);

        // Only the menu's own entries; anything else a presenter hands back is ignored.
        if (percent >= GuiManager::smallestZoomPercent && percent <= GuiManager::largestZoomPercent)
        {
            gui->SetZoom (percent / 100.0, true);
            UpdateItemStates();
        }
    }

    // Runs for a dismissed menu too, since the button needs resetting whatever was chosen.
    settleMenuItem (item);
}

void OxToolbar::ShowQualityMenu (juce::ToolbarItemComponent* item)
{
    if (owner == nullptr)
        return;

    const int current = owner->qualityFactor.load();

    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Oversampling Quality"));
    menu.addSeparator();
    // The menu ids are the factors themselves, so the result can be stored without conversion.
    menu.addItem (1, TRANS ("1x (Normal Quality)"), true, current == 1);
    menu.addItem (2, "2x", true, current == 2);
    menu.addItem (3, "3x", true, current == 3);
    menu.addItem (4, TRANS ("4x (Highest Quality)"), true, current == 4);

    const int result = owner->GetServices().menus->ShowModal (menu, menuOptionsAt (item));

    // A result of 0 is a dismissed menu. Choosing the current factor again is skipped as well, so
    // the processor is not set up anew and nothing is saved.
    if (result > 0 && result != current && result <= OxpluginAudioProcessor::maxQualityFactor)
    {
        // Stored in the owner first, because UpdateItemStates reads it from there. This also keeps
        // the choice when there is no processor yet.
        owner->qualityFactor = result;

        if (auto* processor = owner->GetProcessor())
            processor->SetQualityFactor (result);

        UpdateItemStates();

        // Only the standalone program remembers the factor in the preferences.
        if (IsStandaloneProgram())
        {
            auto* prefs = OxPrefs::getInstance();
            prefs->LastStandaloneQuality = result;
            prefs->Save();
        }
    }

    settleMenuItem (item);
}

void OxToolbar::UpdateItemStates()
{
    if (onItemStatesUpdated != nullptr)
        onItemStatesUpdated();

    auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr;

    if (gui != nullptr)
    {
        // Items are looked up by id and cast on each refresh, because the row depends on the
        // enabled features. An absent item gives null and is skipped.
        if (auto* tempo = dynamic_cast<ToolbarTempoControl*> (GetItem (tempoItem)))
            tempo->SetTempo ((float) owner->standaloneTempo.load());

        auto& undo = gui->GetUndoManager();

        if (auto* button = dynamic_cast<CustomToolbarButton*> (GetItem (undoItem)))
        {
            // The text is put together from scratch each time, so the description and key do not
            // pile up over repeated refreshes.
            button->SetButtonText (TRANS ("Undo") + " " + undo.getUndoDescription() + keyTextOf (*gui, GuiManager::cmdUndo));
            button->setEnabled (undo.canUndo());
        }

        if (auto* button = dynamic_cast<CustomToolbarButton*> (GetItem (redoItem)))
        {
            button->SetButtonText (TRANS ("Redo") + " " + undo.getRedoDescription() + keyTextOf (*gui, GuiManager::cmdRedo));
            button->setEnabled (undo.canRedo());
        }

        if (auto* button = dynamic_cast<CustomToolbarButton*> (GetItem (zoomItem)))
            button->SetButtonText (TRANS ("Zoom") + " (" + juce::String (zoomPercentOf (*gui)) + "%)");

        if (auto* button = dynamic_cast<CustomToolbarButton*> (GetItem (qualityItem)))
        {
            // A factor of 2 gives "Oversampling Quality (2x)" and a highlighted button; at 1 the
            // highlight goes off.
            const int quality = owner->qualityFactor.load();
            button->SetButtonText (TRANS ("Oversampling Quality") + " (" + juce::String (quality) + "x)");
            button->SetHighlighted (quality > 1);
            button->repaint();
        }
    }

    RefreshPresetDisplay();
}

void OxToolbar::RefreshPresetDisplay()
{
    auto* display = dynamic_cast<ToolbarPresetDisplay*> (GetItem (presetDisplayItem));
    auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr;

    if (display == nullptr || presets == nullptr)
        return;

    const auto info = presets->GetCurrentPreset();
    // A preset without an id is never looked up and counts as no favourite.
    const bool favourite = info.presetID.isNotEmpty() && presets->IsFavorite (info.presetID);

    if (auto* gui = owner->GetGuiManager(); gui != nullptr && gui->IsDirty() != display->IsModified())
        display->SetModified (gui->IsDirty());

    display->SetText (info.bIsEditedFactoryPreset ? info.displayName + "*" : info.displayName);

    // A new star for the state; the previous one goes.
    auto star = MakeFavoriteButton (favourite);
    // The display only shows the star as a child; favouriteButton owns it. In a display 37 high
    // the top edge is 18 - 6 - 1 = 11. The star is disabled for a preset without a location, the
    // same condition buttonClicked checks. The move comes last because it empties the local
    // pointer, and it deletes the previous star, whose destructor detaches it from the display.
    star->addListener (this);
    star->setBounds (2, display->getHeight() / 2 - 6 - 1, 13, 13);
    star->setEnabled (info.location.isNotEmpty());
    display->addAndMakeVisible (*star);
    star->toFront (false);
    favouriteButton = std::move (star);
}

std::unique_ptr<juce::DrawableButton> OxToolbar::MakeFavoriteButton (bool favourite)
{
    auto button = std::make_unique<juce::DrawableButton> ("fav", juce::DrawableButton::ImageStretched);
    button->setEdgeIndent (3);
    button->setSize (15, 15);

    const auto solid = drawableOf (starSvg ("#fde500", "#fde500"));
    const auto pale = drawableOf (starSvg ("#fff8c7", "#fff8c7"));
    const auto outline = drawableOf (starSvg ("#333333", "#888888"));

    if (favourite)
    {
        // The images are for normal, mouse over and pressed. The button keeps its own copies, so
        // the local drawables may go at the end of the method. A favourite pales under the mouse,
        // while the outline of any other preset fills in.
        button->setImages (solid.get(), pale.get(), pale.get());
        button->setTooltip (TRANS ("Unfavorite"));
    }
    else
    {
        button->setImages (outline.get(), solid.get(), solid.get());
        button->setTooltip (TRANS ("Set As Favorite"));
    }

    return button;
}

void OxToolbar::buttonClicked (juce::Button* button)
{
    auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr;

    // Only the star now in place counts, as each refresh makes a new one.
    if (button == nullptr || button != favouriteButton.get() || presets == nullptr)
        return;

    const auto info = presets->GetCurrentPreset();

    // Flips the stored state only. The star's drawing changes when RefreshPresetDisplay next runs.
    if (info.location.isNotEmpty())
        presets->SetFavorite (info, ! presets->IsFavorite (info.presetID));
}
