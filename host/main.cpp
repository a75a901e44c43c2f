// The program dravontapp: opens the window, registers the native services and hands
// over to the application library.
#include "appdelegate.h"
#include "mainwindow.h"

#include <shell/empresaid.h>
#include <top/app.h>
#include <services/deployment.h>
#include <services/registry.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

// "--screenshot FILE": saves a picture of the window shortly after start and quits
// (used by the smoke test).
QString screenshotPath(const QStringList& args) {
    const int i = args.indexOf(QStringLiteral("--screenshot"));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

void tellStartFailure(const QString& message) {
    std::fprintf(stderr, "dravontapp: %s\n", qPrintable(message));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("CI"))
        QMessageBox::critical(nullptr, QStringLiteral("Dravont Materials"), message);
}

// What the person quitting must know (changes kept for the next start).
void tellAtQuit(const QString& message) {
    std::fprintf(stderr, "dravontapp: %s\n", qPrintable(message));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("CI"))
        QMessageBox::information(nullptr, QStringLiteral("Dravont Materials"), message);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dravont"));
    QApplication::setApplicationName(QStringLiteral("dravontapp"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dravont Materials"));
    // Ties the window to the desktop menu entry (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("dravontapp"));
    new AppDelegate(application);

    const QString company = empresaDeArgumentos(QApplication::arguments());
    if (!company.isEmpty() && !motivoEmpresaIdInvalido(company).isEmpty()) {
        tellStartFailure(QStringLiteral("The company identifier \"%1\" given with --empresa cannot be used. %2")
                             .arg(company, motivoEmpresaIdInvalido(company)));
        return 2;
    }

    const services::DeploymentResult deployment = services::loadDeploymentSettings(QApplication::arguments());
    if (!deployment.settings) {
        tellStartFailure(deployment.error);
        return 2;
    }

    if (!deployment.notice.isEmpty()) std::fprintf(stderr, "dravontapp: %s\n", qPrintable(deployment.notice));
    MainWindow window;
    services::Registry& registry = services::registry();
    if (!window.instalar(registry, *deployment.settings)) {
        registry.clear();
        return 1;
    }
    window.show();

    const QString shot = screenshotPath(QApplication::arguments());
    if (!shot.isEmpty()) {
        QTimer::singleShot(2500, &window, [&window, shot] {
            const bool saved = window.grab().save(shot);
            QApplication::exit(saved ? 0 : 3);
        });
    }
    const int status = QApplication::exec();
    if (const QString notice = app::shutdown(); !notice.isEmpty()) tellAtQuit(notice);
    registry.clear();
    return status;
}
