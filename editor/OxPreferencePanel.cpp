/*
 * Runs the Settings panel on top of JUCE's PreferencesPanel: it decides which pages exist, draws
 * their buttons, builds a page when the framework asks for it and shows the whole in a SafeDialog.
 * Show opens or raises the dialog, refreshes the page already present and then switches to the
 * remembered one. OnDialogClosed lets the page finish, remembers its name, notifies the listeners
 * and saves. The page names link these steps: they label the buttons, select the page class and
 * are what lastPrefPage holds. The static helpers of PrefPage at the top are shared by the pages.
 */
#include "editor/OxPreferencePanel.h"

#include "app/OxStandaloneFilterWindow.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/AudioPrefs.h"
#include "editor/CablePrefPage.h"
#include "editor/GeneralPrefs.h"
#include "editor/GuiManager.h"
#include "editor/InterfacePrefs.h"
#include "editor/SafeDialog.h"

//==============================================================================
void PrefPage::AddButton (juce::Component& page, juce::Button& button, const juce::String& name,
                          const juce::String& text, juce::Rectangle<int> bounds, juce::Button::Listener* listener)
{
    button.setName (name);
    button.setButtonText (text);
    button.setBounds (bounds);
    page.addAndMakeVisible (button);
    // The button keeps a plain pointer to the listener, so a listener that is destroyed before the
    // button has to remove itself.
    button.addListener (listener);
}

void PrefPage::AddLabel (juce::Component& page, juce::Label& label, const juce::String& name,
                         const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (LabelFont());
    label.setEditable (false, false, false);
    label.setJustificationType (justification);
    label.setBounds (bounds);
    page.addAndMakeVisible (label);
}

juce::Font PrefPage::LabelFont()
{
    return juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular");
}

namespace
{
// These texts are also compared with the stored lastPrefPage. After a rename, a page remembered
// under the old name is no longer recognised.
const juce::String generalPage ("General");
const juce::String interfacePage ("Interface");
const juce::String cablesPage ("Cables");
const juce::String audioPage ("Audio/MIDI");

// Page button art on a 29 x 29 view box: a grey icon, and one purple variant
// for both the mouse-over and the pressed state.
constexpr const char* greyFill = "#79797a";
constexpr const char* purpleFill = "#a188b9";

juce::String iconSvg (const juce::String& pageName, const juce::String& fill)
{
    juce::String shapes;

    if (pageName == generalPage)
    {
        // A cog: a ring of teeth round a hub.
        shapes << "<circle cx='14.5' cy='14.5' r='10' fill='" << fill << "'/>";

        // Eight teeth at 45 degree steps, 0 to 315, fill the circle. Each is 3 wide from x 13,
        // which centres it on the hub at 14.5 before it is turned.
        for (int i = 0; i < 8; ++i)
            shapes << "<rect x='13' y='1.5' width='3' height='5' fill='" << fill
                   << "' transform='rotate(" << (i * 45) << " 14.5 14.5)'/>";

        shapes << "<circle cx='14.5' cy='14.5' r='4' fill='#282828'/>"
               << "<circle cx='14.5' cy='14.5' r='2' fill='#4d4e4e'/>";
    }
    else if (pageName == interfacePage)
    {
        // A window with a knob and a slider.
        shapes << "<rect x='2' y='4' width='25' height='21' rx='2' fill='" << fill << "'/>"
               << "<rect x='4' y='8' width='21' height='15' fill='#282828'/>"
               << "<circle cx='10' cy='15.5' r='4' fill='#4d4e4e'/>"
               << "<rect x='17' y='11' width='2' height='10' fill='#4d4e4e'/>"
               << "<rect x='15.5' y='14' width='5' height='3' fill='" << fill << "'/>";
    }
    else if (pageName == cablesPage)
    {
        // Two jacks joined by a sagging cable.
        shapes << "<circle cx='14.5' cy='14.5' r='13' fill='" << fill << "'/>"
               << "<circle cx='8' cy='10' r='3.5' fill='#282828'/>"
               << "<circle cx='21' cy='10' r='3.5' fill='#282828'/>"
               << "<path d='M8 10 Q14.5 28 21 10' stroke='#4d4e4e' stroke-width='2.5' fill='none'/>";
    }
    else
    {
        // A speaker with a MIDI socket.
        shapes << "<circle cx='14.5' cy='14.5' r='13' fill='" << fill << "'/>"
               << "<path d='M7 11 L11 11 L16 7 L16 22 L11 18 L7 18 Z' fill='#282828'/>"
               << "<path d='M19 10 Q23 14.5 19 19' stroke='#4d4e4e' stroke-width='2' fill='none'/>";
    }

    // The attributes use single quotes throughout, so the markup needs no escaping inside the C++
    // strings.
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 29 29' width='29' height='29'>" + shapes + "</svg>";
}

std::unique_ptr<juce::Drawable> makeIcon (const juce::String& pageName, const juce::String& fill)
{
    if (auto xml = juce::parseXML (iconSvg (pageName, fill)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}
} // namespace

OxPreferencePanel::OxPreferencePanel (OxCore& c)
    : core (c)
{
    // The framework makes the first page added current at once, so the
    // General page is built here.
    for (const auto& name : GetOfferedPages())
    {
        auto* normal = icons.add (makeIcon (name, greyFill));
        auto* over = icons.add (makeIcon (name, purpleFill));
        auto* down = icons.add (makeIcon (name, purpleFill));
        // For the first page this leads straight to createComponentForPage while the constructor
        // is still running, so whatever that method uses, such as core, must be initialised before
        // this loop.
        addSettingsPage (name, normal, over, down);
    }

    setButtonSize (pageButtonSize);
    resized();
}

OxPreferencePanel::~OxPreferencePanel()
{
    if (dialog != nullptr)
    {
        // Cleared before Close so that the dialog cannot call OnDialogClosed on a panel that is
        // being destroyed. The preferences are therefore not saved from here.
        dialog->listener = nullptr;
        dialog->Close();
        dialog.reset();
    }
}

juce::StringArray OxPreferencePanel::GetOfferedPages()
{
    // The order matters: the buttons follow it, and the first entry becomes the initial page.
    juce::StringArray pages { generalPage, interfacePage };

    if (OxPrefs::getInstance()->features.cables)
        pages.add (cablesPage);

    if (IsStandaloneProgram())
        pages.add (audioPage);

    return pages;
}

// Guards against a page that was remembered under other conditions: "Audio/MIDI" stored by the
// standalone program becomes "General" in a plug-in. A name that none of the tests match is
// returned unchanged.
juce::String OxPreferencePanel::ChoosePage (const juce::String& remembered)
{
    if (remembered.isEmpty())
        return generalPage;

    if (remembered == audioPage && ! IsStandaloneProgram())
        return generalPage;

    if (remembered == cablesPage && ! OxPrefs::getInstance()->features.cables)
        return generalPage;

    return remembered;
}

juce::AudioDeviceManager* OxPreferencePanel::FindStandaloneDeviceManager()
{
    if (! IsStandaloneProgram())
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    // Takes the first standalone window that has a plug-in holder. The device manager is part of
    // that holder, so the pointer is valid no longer than the holder.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<OxStandaloneFilterWindow*> (desktop.getComponent (i)))
            if (auto* holder = window->getPluginHolder())
                return &holder->deviceManager;

    return nullptr;
}

juce::Component* OxPreferencePanel::GetCurrentPageComponent() const
{
    // JUCE puts the current page behind the buttons, at child index 0. If a button is found there,
    // no page is present.
    auto* first = getChildComponent (0);

    if (first == nullptr || dynamic_cast<juce::DrawableButton*> (first) != nullptr)
        return nullptr;

    return first;
}

//==============================================================================
void OxPreferencePanel::Show()
{
    setSize (panelWidth, panelHeight);

    if (dialog == nullptr)
    {
        // Created on the first call and kept for later ones, so closing and reopening reuses the
        // same frame.
        dialog = std::make_unique<SafeDialog> (&core, true, false, false);
        dialog->listener = this;
        dialog->fitToOwner = true;
    }

    // Brought back when it is open already.
    if (dialog->IsOpen())
        dialog->toFront (true);
    else
        dialog->ShowCentred (core.GetGuiManager(), this, "Settings", "Settings");

    // setCurrentPage does nothing when the name is already current, so an existing page is
    // refreshed here. A page it newly builds reads the preferences in its own constructor.
    for (auto* child : getChildren())
        if (auto* page = dynamic_cast<PrefPage*> (child))
            page->UpdateFromPrefs();

    setCurrentPage (ChoosePage (OxPrefs::getInstance()->lastPrefPage));
}

juce::Component* OxPreferencePanel::createComponentForPage (const juce::String& pageName)
{
    // Returned as a raw pointer that the framework takes over and deletes. An unknown name gives
    // null, and no page is shown.
    juce::Component* page = nullptr;
    auto name = pageName;

    if (pageName == generalPage)
    {
        page = new GeneralPrefs (core);
    }
    else if (pageName == cablesPage)
    {
        page = new CablePrefPage (core);
    }
    else if (pageName == interfacePage)
    {
        page = new InterfacePrefs (core);
    }
    else if (pageName == audioPage)
    {
        if (auto* manager = FindStandaloneDeviceManager())
        {
            page = new AudioPrefs (*manager, core);
        }
        else
        {
            // Without a device manager the General page stands in, and it takes that name too, so
            // closing the panel remembers "General".
            page = new GeneralPrefs (core);
            name = generalPage;
        }
    }

    if (page != nullptr)
    {
        // OnDialogClosed reads this name back from the component to know which page was open.
        page->setName (name);
        page->setComponentID (name);
    }

    return page;
}

bool OxPreferencePanel::OnDialogClosed (const juce::String&)
{
    auto* prefs = OxPrefs::getInstance();

    if (dialog != nullptr)
    {
        // The pages get their turn first, so that anything they still write is included in the
        // notification and the save below.
        for (auto* child : getChildren())
            if (auto* page = dynamic_cast<PrefPage*> (child))
                page->OnPanelClosed();

        // The framework keeps the current page behind the buttons.
        if (auto* first = getChildComponent (0))
            lastPageName = first->getName();

        prefs->lastPrefPage = lastPageName;
        // Also announces settings that a page stored without notifying anyone, such as the knob
        // style.
        prefs->NotifyListeners();
    }

    prefs->Save();
    return true;
}
