#pragma once

#include <QMainWindow>

namespace services {
class Registry;
struct DeploymentSettings;
} // namespace services

// The program's one window. `instalar` registers the platform services, then lets App put its
// root widget in, keeping the window's frame as it was.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // False when App could not start (it has said why).
    bool instalar(services::Registry& registry, const services::DeploymentSettings& settings);
};
