#pragma once

#include "store.h"

#include <services/deployment.h>
#include <services/storeservice.h>

#include <optional>

namespace docstore {

// The store as the host registers it: StoreCore::initialize opens it from the deployment
// settings (the registry's, unless settings were given here), and DocumentStoreService
// hands out the opened store.
class StoreProvider final : public services::DocumentStoreService, public services::StoreCore {
public:
    StoreProvider() = default;
    explicit StoreProvider(services::DeploymentSettings settings)
        : m_settings(std::move(settings)) {}

    std::shared_ptr<Store> store() const override { return m_store; }
    QCoro::Task<QString> initialize() override;
    // Closes the store (the end of the program, tests).
    void close() { m_store.reset(); }

private:
    std::optional<services::DeploymentSettings> m_settings;
    std::shared_ptr<Store> m_store;
};

} // namespace docstore
