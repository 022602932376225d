#pragma once

#include <juce_graphics/juce_graphics.h>

/** The patch-cable preferences, kept inside OxPrefs and read by the cable
    manager and the Cables preference page.

    The named fields are stored in the settings file under the keys they are
    named after ("3DCables" is threeDCables); the unstored fields live only in
    memory. The order of the fields is fixed. Message thread only.
*/
struct CableSettings
{
    bool TransButCurJack = true;
    bool unstored1 = false;
    bool unstored2 = true;
    bool unstored3 = true;
    double Antensity = 0.5;
    float unstored4 = 200.0f;
    int unstored5 = 500;
    bool unstored6 = false;
    bool CablesMoveAway = false;
    bool threeDCables = true;
    bool CableShadows = true;
    double CableThickness = 1.0;
    float TransparencyLevel = 0.3f;     // kept within 0..1
    bool AnimateCables = true;
    bool unstored7 = true;
    juce::Colour CableColor { 0xfff0eb26 };
    bool RandomCableColor = true;
    bool bDoJackPlatterAnimations = true;
    bool ShowingCables = true;
};
