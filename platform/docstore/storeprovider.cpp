/*
 * Opens the store on the first successful call and keeps it; a failed open holds nothing, so a
 * later call tries again.
 */
#include "storeprovider.h"

#include <services/registry.h>

namespace docstore {

QCoro::Task<QString> StoreProvider::initialize() {
    if (m_store) co_return QString();
    const services::DeploymentSettings settings =
        m_settings ? *m_settings : services::registry().deployment();
    OpenResult r = co_await Store::open(settings);
    if (!r.store) co_return r.error;
    m_store = std::move(r.store);
    co_return QString();
}

} // namespace docstore
