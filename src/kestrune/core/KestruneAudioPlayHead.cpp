/*
 * Forwards position queries to the host's play head and turns transport commands into calls of
 * REAPER functions. The function table comes from a static call and not from the processor, so
 * each command checks the processor's own link as well as the functions it needs.
 */
#include "kestrune/core/KestruneAudioPlayHead.h"

#include "kestrune/core/ReaperExtensions.h"

KestruneAudioProcessor::KestruneAudioPlayHead::KestruneAudioPlayHead (KestruneAudioProcessor& ownerProcessor, juce::AudioPlayHead* host)
    : owner (ownerProcessor), hostPlayHead (host)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> KestruneAudioProcessor::KestruneAudioPlayHead::getPosition() const
{
    if (hostPlayHead == nullptr)
        return juce::nullopt;

    return hostPlayHead->getPosition();
}

// This answers for the link alone: a command can still do nothing when REAPER did not supply its
// function.
bool KestruneAudioProcessor::KestruneAudioPlayHead::canControlTransport()
{
    return owner.getReaperLink() != nullptr;
}

// Every REAPER function is tested before the call: one the host did not resolve leaves the
// operation without effect.
void KestruneAudioProcessor::KestruneAudioPlayHead::transportPlay (bool shouldStartPlaying)
{
    const auto& api = juce::ReaperExtensions::getApi();
    // Both functions are required before either is used, so play has no effect in a host that
    // offers no stop.
    if (owner.getReaperLink() == nullptr || api.OnPlayButton == nullptr || api.OnStopButton == nullptr)
        return;

    if (shouldStartPlaying)
        api.OnPlayButton();
    else
        api.OnStopButton();
}

void KestruneAudioProcessor::KestruneAudioPlayHead::transportRecord (bool shouldStartRecording)
{
    const auto& api = juce::ReaperExtensions::getApi();
    if (owner.getReaperLink() == nullptr || api.CSurf_OnRecord == nullptr || api.CSurf_OnStop == nullptr)
        return;

    if (shouldStartRecording)
        api.CSurf_OnRecord();
    else
        api.CSurf_OnStop();
}

void KestruneAudioProcessor::KestruneAudioPlayHead::transportRewind()
{
    const auto& api = juce::ReaperExtensions::getApi();
    if (owner.getReaperLink() != nullptr && api.CSurf_GoStart != nullptr)
        api.CSurf_GoStart();
}

void KestruneAudioProcessor::KestruneAudioPlayHead::transportSetPosition (double seconds)
{
    const auto& api = juce::ReaperExtensions::getApi();
    if (owner.getReaperLink() != nullptr && api.SetEditCurPos != nullptr)
        api.SetEditCurPos (seconds, true, true);
}
