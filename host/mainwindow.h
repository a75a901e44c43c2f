#pragma once

#include <QMainWindow>

// The program's one window. App puts its root widget into it at start.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
