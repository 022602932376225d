/*
 * Asks the drop list itself whether the browser is on screen.
 */
#include "presets/PresetManager.h"

#include "presets/PresetDropList.h"

bool PresetManager::IsBrowserShowing() const
{
    return dropList != nullptr && dropList->isShowing();
}
