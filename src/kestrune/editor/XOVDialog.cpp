#include "kestrune/editor/XOVDialog.h"

XOVDialog::XOVDialog (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeeeu), juce::DocumentWindow::closeButton, false)
{
    // Placed on the desktop here rather than by the base, whose constructor cannot see this
    // class's style flags yet.
    addToDesktop();
    setResizable (false, false);
}

XOVDialog::~XOVDialog()
{
    // A menu opened from the overlay would outlive the components it refers to.
    juce::PopupMenu::dismissAllActiveMenus();
    listeners.clear();
}

void XOVDialog::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void XOVDialog::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void XOVDialog::setScale (float newScale)
{
    if (scale.has_value() && *scale == newScale)
        return;

    scale = newScale;
    setTitleBarHeight (titleBarHeightFor (newScale));
    resized();
}

int XOVDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void XOVDialog::closeButtonPressed()
{
    const juce::Component::SafePointer<XOVDialog> self (this);

    for (int i = listeners.size(); i > 0; --i)
    {
        // A listener may have removed others: go on from the list's new last entry.
        const int index = juce::jmin (i, listeners.size()) - 1;
        if (index < 0)
            break;

        listeners.getUnchecked (index)->dialogClosed (this);

        if (self == nullptr)
            return;

        i = index + 1;
    }
}
