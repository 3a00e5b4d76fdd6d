// The base editor's update check: the request, the reply and the version comparison, and the
// two actions that belong to it.

#include "kestrune/editor/KestruneEditor.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/MakerAddresses.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/UpdateCheck.h"

using namespace juce;

void KestruneEditor::startUpdateCheck()
{
    // While a check runs, it delivers the answer.
    updateFetcher.startFetch (AsyncUrl::textMode, UpdateCheck::endpointFor (kestruneProcessor.getName()));
}

void KestruneEditor::urlTextReceived (AsyncUrl*, const String& text)
{
    const auto reply = UpdateCheck::readReply (text);

    if (reply.kind == UpdateCheck::Reply::Kind::unknownProduct)
    {
        updateAvailable = false;
        return;
    }

    // A portal or proxy page, or anything else that is no version, is not stored or shown.
    if (reply.kind == UpdateCheck::Reply::Kind::notAVersion)
    {
        showUpdateStatus ("unexpected reply");
        return;
    }

    stateController->setConfigValue ("last_update_check", "version", reply.text);
    stateController->setConfigValue ("last_update_check", "time", String (PlatformLayer::get().currentTimeMillis()));
    compareVersions();
    showUpdateStatus ({});
}

void KestruneEditor::urlFailed (AsyncUrl* fetcher, const String&)
{
    const int status = fetcher != nullptr ? fetcher->statusCode.load() : 0;
    showUpdateStatus ("http error status: " + String (status));
}

void KestruneEditor::showUpdateStatus (const String& error)
{
    if (dialogWindow == nullptr)
        return;
    if (auto* view = dynamic_cast<UpdateStatusView*> (dialogOverlay))
        view->updateStatusText (error);
}

void KestruneEditor::compareVersions()
{
    String stored;
    stateController->getConfigValue ("last_update_check", "version", {}, stored);

    const auto result = UpdateCheck::compareVersions (stored, getVersionText());
    updateAvailable = result.updateAvailable;
    latestVersionText = result.latestVersionText;
}

bool KestruneEditor::handleUpdateAction (const String& message)
{
    if (message == "infoOverlay_checkForUpdate")
    {
        startUpdateCheck();
        return true;
    }

    if (message == "updateNotificationBanner_download")
    {
        const auto page = MakerAddresses::productPage (kestruneProcessor.getDescription().webPage);
        if (page.isNotEmpty())
            PlatformLayer::get().openUrl (page);
        return true;
    }

    return false;
}
