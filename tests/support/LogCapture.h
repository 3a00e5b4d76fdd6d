#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
    /** Collects the log lines written during its lifetime and passes them on to the logger that
        was there before (the runner's, which turns assertions into failures). */
    class LogCapture : public juce::Logger
    {
    public:
        LogCapture() : previous (juce::Logger::getCurrentLogger())  { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override                                       { juce::Logger::setCurrentLogger (previous); }

        void logMessage (const juce::String& message) override
        {
            lines.add (message);
            juce::Logger::setCurrentLogger (previous);
            juce::Logger::writeToLog (message);
            juce::Logger::setCurrentLogger (this);
        }

        bool contains (const juce::String& part) const
        {
            for (const auto& line : lines)
                if (line.contains (part))
                    return true;
            return false;
        }

        juce::StringArray lines;

    private:
        juce::Logger* previous;
    };
}
