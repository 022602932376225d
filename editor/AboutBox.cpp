/*
 * Lays out the box once with fixed bounds, then refreshes and shows it on each request. The
 * constructor fills the labels with placeholder values and the link with the maker's site; Show
 * replaces them from the preferences and the online catalog before it opens the frame. The frame
 * is made by the first Show and kept for later ones. The content is a member-owned component tree,
 * so the frame has to go before it.
 */
#include "editor/AboutBox.h"

#include "core/OpenLink.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/SafeDialog.h"
#include "online/OxInternet.h"

AboutBox::AboutBox (OxCore* c)
    : core (c)
{
    setUpLabel (productName, "productName", "Product Name", true, 19.8f, juce::Justification::centred, { 8, 8, 344, 24 });
    setUpLabel (noticeLabel, "notice", NoticeFor (juce::Time::getCurrentTime().getYear()), false, 15.0f,
                juce::Justification::centred, { 40, 32, 264, 24 });
    setUpLabel (versionCaption, "Version", "Version:", false, 15.0f, juce::Justification::centredRight, { 86, 59, 80, 24 });
    // This number and the build number below are placeholders until Show sets the real ones.
    setUpLabel (versionNum, "versionNum", "-1.2.3", true, 15.0f, juce::Justification::centredLeft, { 166, 59, 88, 24 });
    setUpLabel (buildCaption, "Version", "Build: ", false, 15.0f, juce::Justification::centredRight, { 88, 84, 80, 24 });
    setUpLabel (buildNum, "Build #", "45", true, 15.0f, juce::Justification::centredLeft, { 168, 84, 88, 24 });

    versionNum.setColour (juce::Label::textColourId, juce::Colour (numberColour));
    buildNum.setColour (juce::Label::textColourId, juce::Colour (numberColour));

    // The link's text is the host name alone: what lies between the scheme's separator and the
    // next slash.
    webLink.setButtonText (juce::String (makerWebSite).fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false));
    webLink.setURL (juce::URL (makerWebSite));
    webLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));
    webLink.setWantsKeyboardFocus (false);
    webLink.setBounds (8, 141, 328, 24);
    addAndMakeVisible (webLink);

    // The children already have their bounds, and resized does nothing, so the size has to stay in
    // step with the numbers above.
    setSize (width, height);
}

AboutBox::~AboutBox()
{
    // The frame closes itself (reporting to the dialog manager) before the
    // content goes.
    frame.reset();
}

juce::String AboutBox::NoticeFor (int year)
{
    // The escaped bytes are not ASCII, so they are passed explicitly as UTF-8; a plain char
    // pointer would not be read that way.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (year) + " Velmora. All rights reserved.";
}

void AboutBox::setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, bool bold,
                           float fontHeight, juce::Justification justification, juce::Rectangle<int> bounds)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setWantsKeyboardFocus (false);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label.setBounds (bounds);
    // Adds the label without taking ownership, so it has to be a member that lives as long as the
    // box.
    addAndMakeVisible (label);
}

void AboutBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void AboutBox::Show()
{
    // Made before the shell is looked up, so GetFrame returns a frame after Show even when nothing
    // could be opened.
    if (frame == nullptr)
        frame = std::make_unique<SafeDialog> (core, true, false, false);

    auto* prefs = OxPrefs::getInstance();
    auto& catalog = OxInternet::GetInstance()->GetCatalog();

    productName.setText (prefs->productName, juce::dontSendNotification);
    buildNum.setText (juce::String (catalog.GetModuleProduct().revisionNumber), juce::dontSendNotification);
    versionNum.setText (prefs->version, juce::dontSendNotification);
    // Worked out again on each request, so a box kept open past the new year shows the current
    // year next time.
    noticeLabel.setText (NoticeFor (juce::Time::getCurrentTime().getYear()), juce::dontSendNotification);

    const auto url = catalog.GetAppProduct().url;
    webLink.setURL (juce::URL (url));
    // The button no longer spells out where it leads, so the tooltip carries the address.
    webLink.setTooltip (url);
    webLink.setButtonText ("Learn More");

    auto* shell = core != nullptr ? core->GetGuiManager() : nullptr;

    // With no core or no shell there is nothing to centre over; the texts are refreshed all the
    // same.
    if (shell == nullptr)
        return;

    frame->fitToOwner = true;
    frame->ShowCentred (shell, this, "About " + prefs->productName, "aboutBox");
}

//==============================================================================
void AboutBox::WebLink::clicked (const juce::ModifierKeys&)
{
    // Passing true keeps the address's query parameters, which would otherwise be dropped.
    OpenLink::Open (getURL().toString (true));
}
