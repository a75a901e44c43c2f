/*
 * Hands the registry the deployment settings first, then the objects that carry out each platform
 * service.
 */
#include "plugins.h"

#include <docstore/storeprovider.h>
#include <services/imagepicker.h>
#include <services/nativefiledialogs.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

void registerGeneratedPlugins(services::Registry& registry, const services::DeploymentSettings& settings) {
    registry.setDeployment(settings);
    // One provider is registered twice, as document store and as store core, so both roles work on
    // the same object and share its state.
    auto store = std::make_shared<docstore::StoreProvider>();
    registry.registerDocumentStore(store);
    registry.registerFileDialogs(std::make_shared<services::NativeFileDialogs>());
    registry.registerImagePicker(std::make_shared<services::ScriptedImagePicker>());
    registry.registerStoreCore(store);
    registry.registerPrinting(std::make_shared<services::ScriptedPrinting>());
    registry.registerPreferences(std::make_shared<services::SettingsPreferences>());
}
