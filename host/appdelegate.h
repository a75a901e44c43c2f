#pragma once

#include <QObject>

class QApplication;

// Application-wide behaviour of the program: closing the last window quits it.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QApplication& app);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // The window keeps no state between runs that could be restored unsafely; the answer is
    // kept for platforms that ask it.
    bool applicationSupportsSecureRestorableState() const { return true; }
};
