#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace docstore {
class Store;
}

namespace services {

// The document store service: the one store client that App reads and writes through.
class DocumentStoreService {
public:
    virtual ~DocumentStoreService() = default;
    // The opened store; null until StoreCore::initialize has succeeded.
    virtual std::shared_ptr<docstore::Store> store() const = 0;
};

// The store's core: the one-time opening of the store from the deployment settings.
class StoreCore {
public:
    virtual ~StoreCore() = default;
    // Opens the store; yields the empty text on success, else one clear sentence.
    virtual QCoro::Task<QString> initialize() = 0;
};

} // namespace services
