// The standalone program's application class. Built into the standalone
// target only: JUCE's standalone wrapper supplies main() and asks for the
// application object through juce_CreateApplication.
#include "app/OxStandaloneFilterApp.h"

JUCE_CREATE_APPLICATION_DEFINE (OxStandaloneFilterApp)
