// velmora-screenshots: renders Velmora's windows in the states the README shows, in a light and
// a dark palette, off screen, from a demonstration engine on the simulated session.
//
//   velmora-screenshots OUTPUT_FOLDER
#include "ScreenshotStudio.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "velmora-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto appearance :
         {velmora::shots::Appearance::light, velmora::shots::Appearance::dark}) {
        velmora::shots::ScreenshotStudio studio(appearance, output);
        if (!studio.renderAll()) {
            return 1;
        }
    }
    return 0;
}
