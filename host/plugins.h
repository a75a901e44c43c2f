#pragma once

namespace services {
class Registry;
struct DeploymentSettings;
} // namespace services

// Registers the native services in their fixed order: document store, file dialogs,
// image picker, store core, printing, preferences.
void registerGeneratedPlugins(services::Registry& registry, const services::DeploymentSettings& settings);
