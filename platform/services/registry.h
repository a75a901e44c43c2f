#pragma once

#include "deployment.h"

#include <QList>
#include <memory>

namespace services {

class DocumentStoreService;
class FileDialogs;
class ImagePicker;
class StoreCore;
class Printing;
class Preferences;

// The native services, in the order the host registers them.
enum class ServiceKind { DocumentStore, FileDialogs, ImagePicker, StoreCore, Printing, Preferences };

// The one place where App finds the platform's services. The host fills it at start
// (tests fill it the same way, with real or scripted services); App only reads it.
class Registry {
public:
    void registerDocumentStore(std::shared_ptr<DocumentStoreService> s);
    void registerFileDialogs(std::shared_ptr<FileDialogs> s);
    void registerImagePicker(std::shared_ptr<ImagePicker> s);
    void registerStoreCore(std::shared_ptr<StoreCore> s);
    void registerPrinting(std::shared_ptr<Printing> s);
    void registerPreferences(std::shared_ptr<Preferences> s);
    void setDeployment(const DeploymentSettings& settings);

    DocumentStoreService* documentStore() const { return m_documentStore.get(); }
    FileDialogs* fileDialogs() const { return m_fileDialogs.get(); }
    ImagePicker* imagePicker() const { return m_imagePicker.get(); }
    StoreCore* storeCore() const { return m_storeCore.get(); }
    Printing* printing() const { return m_printing.get(); }
    Preferences* preferences() const { return m_preferences.get(); }
    const DeploymentSettings& deployment() const { return m_deployment; }

    // The kinds in the order they were registered.
    QList<ServiceKind> registrationOrder() const { return m_order; }

    // Drops every service (tests, and the end of the program).
    void clear();

private:
    void noteRegistered(ServiceKind kind);

    std::shared_ptr<DocumentStoreService> m_documentStore;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<ImagePicker> m_imagePicker;
    std::shared_ptr<StoreCore> m_storeCore;
    std::shared_ptr<Printing> m_printing;
    std::shared_ptr<Preferences> m_preferences;
    DeploymentSettings m_deployment;
    QList<ServiceKind> m_order;
};

// The process's registry.
Registry& registry();

} // namespace services
