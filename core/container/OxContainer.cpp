// OxContainer: construction and destruction, and the pool of automation
// parameters. The registry, the display, module loading, the panel state,
// resources and themes are in the sibling OxContainer*.cpp files.

#include "core/container/OxContainer.h"

#include "core/AutoParameter.h"
#include "core/module/TempFileLoader.h"
#include "widgets/EightiesAnimation.h"

OxContainer::OxContainer (OxCore& c)
    : OxComponent (&c, this),
      core (c)
{
    setSize (700, 450);

    background.SetOwner (this);
    tile = GetTileImage();

    // The scene that shows until a module has loaded, at the container's full size.
    loadingAnimation = std::make_unique<EightiesAnimation>();
    loadingAnimation->setBounds (getLocalBounds());
    addAndMakeVisible (*loadingAnimation);
    loadingAnimation->Start();

    // The module's key/value store, before any module can ask for it.
    LoadPluginProperties();
    startTimer (propertiesTimerId, propertiesTimerMs);
}

OxContainer::~OxContainer()
{
    stopTimer (propertiesTimerId);
    loadingAnimation.reset();

    // The controls point into module memory: they go while the module lives.
    DeleteAllControls();

    // The module must be freed before its library goes (the loader unloads it).
    FreeModuleInstance();
    // Resources imported for a module that never started are released here.
    ReleaseResources();
    loader.reset();
}

void OxContainer::ApplyControlThemes()
{
    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        ApplyThemeSkinsTo (*control);
    }
}
