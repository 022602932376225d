#pragma once

#include "editor/SafeDialogListener.h"
#include "online/OxInternet.h"

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class SafeDialog;

/** Shows one notification the web service sent for the user: its picture,
    downloaded into the catalogue's image cache, with its text below, in a
    modal in-editor dialog titled with the notification's title. Clicking the
    picture opens the notification's link (http and https only). Opening the
    box marks the notification as read on the service, once.

    When the picture is not cached yet the box asks the online client for it
    and waits for its "downloaded_image_" message; a picture that never
    arrives is never shown. Message thread only. */
class NotificationDialog : public juce::Component,
                           public SafeDialogListener,
                           public juce::TextEditor::Listener,
                           public juce::ActionListener
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff282828;
    static constexpr const char* dialogId = "notificationDlg";

    explicit NotificationDialog (OxCore* core);
    ~NotificationDialog() override;

    /** Keeps owner (the component the box is centred over) and a copy of the
        notification; opens at once when the picture is cached, otherwise
        asks for the picture and waits for it. */
    void Show (juce::Component* owner, const ServerNotification& notification);

    /** Waits for the picture: "downloaded_image_" + the notification's image id. */
    void actionListenerCallback (const juce::String& message) override;

    /** The frame's close button: stops waiting; the frame closes. */
    bool OnDialogClosed (const juce::String& dialogId) override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Opens a link in the web browser through the instance's link opener
        (natively xdg-open with an argument vector, never a shell), for http
        and https links only. False when the link is refused or the browser
        could not be started. */
    bool OpenLink (const juce::String& link);

    /** Whether a link is a plain http or https address the browser may open. */
    static bool IsWebLink (const juce::String& link);

    // The parts, for the owner and for checks.
    const ServerNotification& GetNotification() const noexcept { return notification; }
    SafeDialog* GetFrame() const noexcept { return frame.get(); }
    juce::ImageComponent* GetImageComponent() const noexcept { return imageComponent.get(); }
    juce::TextEditor& GetDescription() noexcept { return *description; }
    bool IsWaitingForImage() const noexcept { return listening; }

private:
    void open();
    void listen (bool on);

    OxCore* core = nullptr;
    ServerNotification notification;
    std::unique_ptr<SafeDialog> frame;
    std::unique_ptr<juce::ImageComponent> imageComponent;
    juce::Image image;
    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::TextEditor> description;

    bool listening = false;
    bool markedRead = false;

    JUCE_DECLARE_NON_COPYABLE (NotificationDialog)
};
