#include "plugins.h"

#include <services/imagepicker.h>
#include <services/nativefiledialogs.h>
#include <services/nativeimagepicker.h>
#include <services/nativeprinting.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

namespace {

// Until the store client is wired in, the store reports itself as not available.
class NoStore final : public services::DocumentStoreService, public services::StoreCore {
public:
    std::shared_ptr<docstore::Store> store() const override { return nullptr; }
    QCoro::Task<QString> initialize() override { co_return QString(); }
};

} // namespace

void registerGeneratedPlugins(services::Registry& registry, const services::DeploymentSettings& settings) {
    registry.setDeployment(settings);
    auto store = std::make_shared<NoStore>();
    registry.registerDocumentStore(store);
    registry.registerFileDialogs(std::make_shared<services::NativeFileDialogs>());
    registry.registerImagePicker(std::make_shared<services::NativeImagePicker>());
    registry.registerStoreCore(store);
    registry.registerPrinting(std::make_shared<services::NativePrinting>());
    registry.registerPreferences(std::make_shared<services::SettingsPreferences>());
}
