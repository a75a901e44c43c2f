/*
 * Passes the delegate's last-window answer to Qt, which then applies it.
 */
#include "appdelegate.h"

#include <QApplication>

AppDelegate::AppDelegate(QApplication& app) : QObject(&app) {
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
