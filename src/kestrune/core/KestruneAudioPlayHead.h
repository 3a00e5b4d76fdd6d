#pragma once

#include "kestrune/core/KestruneAudioProcessor.h"

/** Stands between the processor and the host's play head: passes the host's position through
    unchanged and, while the processor is linked to REAPER, drives REAPER's transport. */
class KestruneAudioProcessor::KestruneAudioPlayHead : public juce::AudioPlayHead
{
public:
    /** hostPlayHead may be null; it is not owned. */
    KestruneAudioPlayHead (KestruneAudioProcessor& owner, juce::AudioPlayHead* hostPlayHead);

    /** The host play head's answer; nothing without a host play head. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** True exactly while the processor is linked to REAPER. */
    bool canControlTransport() override;
    void transportPlay (bool shouldStartPlaying) override;
    void transportRecord (bool shouldStartRecording) override;
    void transportRewind() override;

    /** Moves REAPER's edit cursor to a time in seconds (and the play position with it). */
    virtual void transportSetPosition (double seconds);

    juce::AudioPlayHead* getHostPlayHead() const noexcept  { return hostPlayHead; }

private:
    KestruneAudioProcessor& owner;
    juce::AudioPlayHead* const hostPlayHead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneAudioPlayHead)
};
