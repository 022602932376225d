/*
 * Fetches a notification's picture and then lays out and opens the box around it. Show opens at
 * once if the catalogue has the image; otherwise it requests a download and registers for the
 * client's action messages, and actionListenerCallback opens the box when the right one arrives.
 * The listening flag mirrors that registration and is changed through listen alone. open rebuilds
 * the image component and the frame on each call, while the text editor is created once and
 * reused.
 */
#include "editor/NotificationDialog.h"

#include "core/OpenLink.h"

#include "core/ActionMessages.h"
#include "core/OxCore.h"
#include "editor/SafeDialog.h"

#include <algorithm>
#include <utility>

NotificationDialog::NotificationDialog (OxCore* c)
    : core (c)
{
    description = std::make_unique<juce::TextEditor> ("description");
    auto& d = *description;
    d.setMultiLine (true, true);
    d.setReadOnly (true);
    d.setScrollbarsShown (false);
    d.setCaretVisible (false);
    d.setPopupMenuEnabled (false);
    d.setReturnKeyStartsNewLine (false);
    d.setIndents (0, 0);
    d.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    d.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // The transparent highlight, caret and outlines make the read-only editor look like a plain
    // label, even when text is selected.
    d.setColour (juce::TextEditor::highlightColourId, juce::Colours::transparentBlack);
    d.setColour (juce::CaretComponent::caretColourId, juce::Colours::transparentBlack);
    d.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    d.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    d.addListener (this);
    d.setBounds (8, 120, 440, 80);
    addAndMakeVisible (d);

    setSize (600, 400);
}

NotificationDialog::~NotificationDialog()
{
    // The client must drop its pointer to this box before the parts are taken down, or a late
    // message would reach a destroyed object.
    listen (false);
    description->removeListener (this);
    description.reset();
    imageComponent.reset();
    frame.reset();
}

void NotificationDialog::listen (bool on)
{
    // Stopping needs the client only while it still exists.
    auto* internet = on ? OxInternet::GetInstance() : OxInternet::GetInstanceIfExists();

    if (listening == on)
        return;

    // Changed even when the client no longer exists, so IsWaitingForImage stays correct.
    listening = on;

    if (internet == nullptr)
        return;

    if (on)
        internet->addActionListener (this);
    else
        internet->removeActionListener (this);
}

void NotificationDialog::Show (juce::Component* ownerComponent, const ServerNotification& n)
{
    owner = ownerComponent;
    notification = n;
    // A new notification may be marked as read again, and a wait for the previous one's picture
    // ends here.
    markedRead = false;
    listen (false);

    auto* internet = OxInternet::GetInstance();

    if (internet->GetCatalog().GetProductImage (notification.imageId, image, false))
    {
        open();
        return;
    }

    // Asked once more: a picture already queued moves to the front.
    internet->DownloadImage (notification.imageId);
    listen (true);
}

void NotificationDialog::actionListenerCallback (const juce::String& message)
{
    if (! message.contains (ActionMessages::DownloadedImagePrefix))
        return;

    // What remains is the image id: "downloaded_image_42" gives "42". Messages for other pictures
    // are ignored and the wait goes on.
    const auto imageId = message.replace (ActionMessages::DownloadedImagePrefix, {}).trim();

    if (imageId != notification.imageId)
        return;

    listen (false);

    if (OxInternet::GetInstance()->GetCatalog().GetProductImage (imageId, image, false))
        open();
    else
        juce::Logger::writeToLog ("Image downloaded - but problem loading it?");
}

void NotificationDialog::open()
{
    if (! image.isValid())
        return;

    const int pictureWidth = image.getWidth();
    const int pictureHeight = image.getHeight();

    // The old component is about to be replaced, so its link to this listener is cut first.
    if (imageComponent != nullptr)
        imageComponent->removeMouseListener (this);

    imageComponent = std::make_unique<juce::ImageComponent> ("notificationImage");
    imageComponent->setImage (image, juce::RectanglePlacement::doNotResize);
    imageComponent->setBounds (5, 5, pictureWidth, pictureHeight);
    imageComponent->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    imageComponent->addMouseListener (this, false);
    addAndMakeVisible (*imageComponent);

    int boxHeight = pictureHeight;

    if (notification.text.isNotEmpty())
    {
        description->setText (notification.text, false);

        // The text is measured at the picture's width to find its wrapped height. For a 400 x 200
        // picture and a text height of 30.4, the description starts at y 210 and is 45 high, so
        // the box becomes 410 x 255.
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (notification.text, juce::Font());

        juce::TextLayout layout;
        layout.createLayout (text, (float) pictureWidth);
        const float textHeight = layout.getHeight();

        description->setBounds (5, pictureHeight + 10, pictureWidth, (int) textHeight + 15);
        description->setVisible (true);
        boxHeight = pictureHeight + 10 + (int) (textHeight + 15.0f);
    }
    else
    {
        description->setVisible (false);
    }

    setSize (pictureWidth + 10, boxHeight);

    // Reset first, because a plain assignment would build the new frame while the old one still
    // exists.
    frame.reset();
    frame = std::make_unique<SafeDialog> (core, true, false, false);
    frame->listener = this;
    frame->ShowCentred (owner.getComponent(), this, notification.title, dialogId);

    // Read on the service once per notification shown.
    if (! std::exchange (markedRead, true))
        OxInternet::GetInstance()->MarkNotificationRead (notification.id);
}

bool NotificationDialog::OnDialogClosed (const juce::String&)
{
    listen (false);
    return true;
}

void NotificationDialog::mouseUp (const juce::MouseEvent& e)
{
    // Clicks on the box itself arrive here too, hence the component test. Releasing the button
    // outside the picture cancels the click.
    if (imageComponent != nullptr && e.eventComponent == imageComponent.get()
        && imageComponent->getLocalBounds().contains (e.getPosition()))
        OpenLink (notification.link);
}

void NotificationDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

//==============================================================================
bool NotificationDialog::IsWebLink (const juce::String& link)
{
    // Before "::" the compiler ignores functions, so this name does not mean the member function
    // OpenLink.
    return OpenLink::IsAllowedLink (link);
}

bool NotificationDialog::OpenLink (const juce::String& link)
{
    if (! IsWebLink (link))
    {
        juce::Logger::writeToLog ("Notification link not opened (not an http or https address)");
        return false;
    }

    // Without a core there is no link service, and the link is opened directly.
    if (core != nullptr)
        return core->GetServices().links->OpenLink (link);

    return OpenLink::Open (link);
}
