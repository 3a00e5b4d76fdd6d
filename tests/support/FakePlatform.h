/*
 * Records platform calls in public lists that a test reads afterwards, and answers them from
 * public fields that the test sets beforehand. A file chooser calls back before it returns, while
 * a confirmation's callback is stored until answer() runs it.
 */
#pragma once

#include "kestrune/editor/PlatformLayer.h"

#include <functional>
#include <vector>

namespace testsupport
{
    /** A platform layer that opens nothing: it records addresses, folders and message boxes,
        answers file choosers with a prepared file, keeps confirmations until the test answers
        them, and plays the account database and the owner repair. Installed for its lifetime. */
    class FakePlatform : public PlatformLayer
    {
    public:
        FakePlatform()              { PlatformLayer::setForTesting (this); }
        /* Passes null rather than an earlier layer, so keep one instance at a time. */
        ~FakePlatform() override    { PlatformLayer::setForTesting (nullptr); }

        struct Box
        {
            juce::MessageBoxIconType icon;
            juce::String title, message, buttons;
            /* Not owned, and possibly gone by the time a test looks: compare it, but dereference
               it only while the component is known to live. */
            juce::Component* associated;
        };

        struct Confirmation
        {
            Box box;
            std::function<void (bool)> answer;
        };

        int64_t currentTimeMillis() override                    { return nowMs; }
        bool openUrl (const juce::String& address) override     { urls.add (address); return true; }
        bool openFolder (const juce::File& folder) override     { folders.add (folder.getFullPathName()); return true; }
        juce::String getClipboardText() override                { return clipboard; }
        void copyToClipboard (const juce::String& text) override { clipboard = text; }

        void chooseFile (const FileChooserRequest& request, std::function<void (const juce::File&)> onChosen) override
        {
            choosers.push_back (request);
            /* Runs inside the call, so chosenFile must be set before the code under test asks; the
               request has no influence on the answer. */
            onChosen (chosenFile);
        }

        void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                             const juce::String& buttonText, juce::Component* associated) override
        {
            boxes.push_back ({ icon, title, message, buttonText, associated });
        }

        void showConfirmation (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                               const juce::String& first, const juce::String& second, juce::Component* associated,
                               std::function<void (bool)> onAnswer) override
        {
            /* Both labels share one field: "Yes" and "No" are stored as "Yes|No". */
            confirmations.push_back ({ { icon, title, message, first + "|" + second, associated }, std::move (onAnswer) });
        }

        /** Answers the oldest open confirmation. */
        void answer (bool yes)
        {
            /* Needs an open confirmation, since front() on an empty vector is undefined. The entry
               is copied and removed before its callback runs, because that callback may show
               another confirmation and so change the vector. */
            auto pending = confirmations.front();
            confirmations.erase (confirmations.begin());
            answered.push_back (pending.box);
            pending.answer (yes);
        }

        juce::String getLoginName() override                        { return loginName; }
        juce::String getFullUserName() override                     { return fullName; }
        juce::String getFileOwnerName (const juce::File&) override  { return ownerName; }

        bool repairOwner (const juce::String& user, const juce::File& folder) override
        {
            /* An attempt adds two entries, user then folder, whether or not it succeeds: two
               attempts leave four. */
            repairs.add (user);
            repairs.add (folder.getFullPathName());
            /* A successful repair also changes what getFileOwnerName() answers, so code that
               checks the owner again sees the new one. */
            if (repairSucceeds)
                ownerName = user;
            return repairSucceeds;
        }

        /** The titles of the boxes shown so far, joined by " | ". */
        juce::String boxTitles() const
        {
            juce::StringArray titles;
            for (const auto& b : boxes)
                titles.add (b.title);
            return titles.joinIntoString (" | ");
        }

        /* The clock stands still until the test changes this. */
        int64_t nowMs = 1700000000000;
        juce::StringArray urls, folders, repairs;
        juce::String clipboard;
        juce::File chosenFile;
        std::vector<FileChooserRequest> choosers;
        std::vector<Box> boxes, answered;
        std::vector<Confirmation> confirmations;
        juce::String loginName { "tester" }, fullName { "Test User" }, ownerName { "tester" };
        bool repairSucceeds = false;
    };
}
