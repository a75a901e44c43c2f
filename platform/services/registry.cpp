/*
 * Holds the process's services in one shared object, where each register method fills its slot and
 * notes the kind in the registration order. Registering a kind again replaces the service and
 * moves the kind to the end of that order. clear() resets the slots, the deployment settings and
 * the order together.
 */
#include "registry.h"

#include "filedialogs.h"
#include "imagepicker.h"
#include "preferences.h"
#include "printing.h"
#include "storeservice.h"

namespace services {

Registry& registry() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static Registry r;
    return r;
}

void Registry::noteRegistered(ServiceKind kind) {
    // Removing first keeps a kind from being listed twice: A, B, A leaves B, A.
    m_order.removeAll(kind);
    m_order.append(kind);
}

void Registry::registerDocumentStore(std::shared_ptr<DocumentStoreService> s) {
    m_documentStore = std::move(s);
    noteRegistered(ServiceKind::DocumentStore);
}
void Registry::registerFileDialogs(std::shared_ptr<FileDialogs> s) {
    m_fileDialogs = std::move(s);
    noteRegistered(ServiceKind::FileDialogs);
}
void Registry::registerImagePicker(std::shared_ptr<ImagePicker> s) {
    m_imagePicker = std::move(s);
    noteRegistered(ServiceKind::ImagePicker);
}
void Registry::registerStoreCore(std::shared_ptr<StoreCore> s) {
    m_storeCore = std::move(s);
    noteRegistered(ServiceKind::StoreCore);
}
void Registry::registerPrinting(std::shared_ptr<Printing> s) {
    m_printing = std::move(s);
    noteRegistered(ServiceKind::Printing);
}
void Registry::registerPreferences(std::shared_ptr<Preferences> s) {
    m_preferences = std::move(s);
    noteRegistered(ServiceKind::Preferences);
}
void Registry::setDeployment(const DeploymentSettings& settings) { m_deployment = settings; }

void Registry::clear() {
    m_documentStore.reset();
    m_fileDialogs.reset();
    m_imagePicker.reset();
    m_storeCore.reset();
    m_printing.reset();
    m_preferences.reset();
    m_deployment = DeploymentSettings();
    m_order.clear();
}

} // namespace services
