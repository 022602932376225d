#include "editor/SafeDialogManager.h"

// Placeholder bodies until the manager is implemented on its branch.
SafeDialogManager::SafeDialogManager (OxCore*) {}
SafeDialogManager::~SafeDialogManager() = default;
void SafeDialogManager::OnDialogShown (SafeDialog*) {}
void SafeDialogManager::OnDialogClosed (SafeDialog*) {}
void SafeDialogManager::CloseAll() {}
void SafeDialogManager::UpdateLayering (juce::Component*) {}
void SafeDialogManager::SetBackgroundOpacity (float) {}
void SafeDialogManager::SetBackgroundSize (int, int) {}
int SafeDialogManager::GetNumModalDialogs() const noexcept { return 0; }
int SafeDialogManager::GetNumModelessDialogs() const noexcept { return 0; }
SafeDialog* SafeDialogManager::GetModalDialog (int) const noexcept { return nullptr; }
SafeDialog* SafeDialogManager::GetModelessDialog (int) const noexcept { return nullptr; }
SafeBackground* SafeDialogManager::GetBackground() const noexcept { return nullptr; }
