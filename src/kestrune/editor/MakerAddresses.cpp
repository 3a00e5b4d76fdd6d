/*
 * Gives the update endpoint built from the host constant unless an override is set; both functions
 * take one lock, so no reader meets a half-assigned text.
 */
#include "kestrune/editor/MakerAddresses.h"

#include <mutex>

namespace
{
    std::mutex endpointLock;
    juce::String endpointOverride;
}

juce::String MakerAddresses::getUpdateEndpoint()
{
    std::lock_guard<std::mutex> lock (endpointLock);
    if (endpointOverride.isNotEmpty())
        return endpointOverride;
    return "https://" + juce::String (host) + "/api/version.php";
}

void MakerAddresses::setUpdateEndpointForTesting (const juce::String& address)
{
    std::lock_guard<std::mutex> lock (endpointLock);
    endpointOverride = address;
}
