#include "editor/GuiManager.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/module/ModuleInterface.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetManager.h"

namespace
{
// The module's answer to a question it asked (host entry 232).
constexpr int messageQuestionAnswered = 48;
constexpr int affirmativeButton = 3;
} // namespace

bool GuiManager::OnDialogResult (const juce::String& dialogId, int buttonNumber, const juce::var& payload)
{
    // The answers to a dropped file's questions (GuiManagerMessages.cpp).
    if (onDropDialogResult (dialogId, buttonNumber, payload))
        return true;

    if (dialogId == "ModuleQuestion" && core.module != nullptr)
    {
        const auto value = buttonNumber == affirmativeButton ? 1.0 : 0.0;
        const auto tag = payload.toString();

        // The tag as zero-terminated UTF-8 owned by the framework, valid for
        // the call; the module hears nothing while it is inside its process call.
        core.CallModule ([value, &tag] (OxModule& module)
        {
            module.Message (nullptr, messageQuestionAnswered, value, 0, 0, 0,
                            const_cast<char*> (tag.toRawUTF8()));
        });
    }
    else if ((dialogId == "newDoc" || dialogId == "programChangeSwitchDirty") && presetManager != nullptr)
    {
        const bool programChange = dialogId == "programChangeSwitchDirty";
        const int row = (int) payload;

        if (buttonNumber == affirmativeButton)
        {
            // Saved first; then what was asked for. Without a file of its
            // own the save window asks where, and the program change waits
            // for it as its pending row.
            if (saveCurrentPreset())
            {
                // Saved: nothing is unsaved any more, so the load asks nothing.
                SetDirty (false, false);

                if (programChange)
                    presetManager->LoadPresetAtIndex (row);
                else
                    AskToSaveChanges (true);
            }
            else if (programChange)
            {
                presetManager->SetPendingIndex (row);
            }
        }
        else if (buttonNumber == 2)
        {
            presetManager->NewPreset();
            SetDirty (false, ! programChange);

            if (programChange && juce::isPositiveAndBelow (row, presetManager->GetNumPresetsInCategory()))
                presetManager->LoadPresetAtIndex (row);
        }
    }
    else if (dialogId == "mpeWarning" && messageBox != nullptr)
    {
        OxPrefs::getInstance()->bDisplayMPEWarning = ! messageBox->IsCheckboxTicked();
    }

    return true;
}
