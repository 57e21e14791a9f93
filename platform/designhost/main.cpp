// VelmorDesignHost: the host program of the design library, where a user tries its 3D view
// and design files. See README.md for what to click.
//
//   VelmorDesignHost [design]                    the design (.qzt, XML, XML of the earlier
//                                                layout) or the shipped template
//   VelmorDesignHost --smoke [design] [--capture picture.png]
//                                                draws a few frames, writes the last one,
//                                                prints what was loaded and exits

#include "DesignHostWindow.h"
#include "SceneViewWidget.h"

#include "TerminationRequest.h"
#include "common/AtomicFile.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QProgressDialog>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSmokeWidth = 640;
constexpr int kSmokeHeight = 480;
constexpr int kSmokeFrames = 3;

int complain(const QString &text, int code)
{
    std::fprintf(stderr, "VelmorDesignHost: %s\n", qPrintable(text));
    return code;
}

bool writePng(const QImage &image, const QString &path, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *error = QStringLiteral("the picture could not be encoded");
        return false;
    }
    return velmor::writeFileAtomically(QFileInfo(path).absoluteFilePath(), bytes, error);
}

int smokeRun(QApplication &app, DesignHostWindow &window, const QString &designPath, const QString &capturePath)
{
    window.view()->setFixedSize(kSmokeWidth, kSmokeHeight);
    window.show();
    const QDeadlineTimer deadline(30000);
    while (!(window.windowHandle() && window.windowHandle()->isExposed() && window.view()->isValid())
           && !deadline.hasExpired())
        app.processEvents(QEventLoop::AllEvents, 50);
    // Opened in the shown window, as the program opens it: a large design is drawn in slices.
    QString error;
    if (!(designPath.isEmpty() ? window.openTemplate(&error) : window.openDesign(designPath, &error)))
        return complain(error, 1);
    // The home view is taken once the view has its size.
    app.processEvents();
    const QImage picture = window.captureFrames(kSmokeFrames);
    if (picture.isNull())
        return complain(QStringLiteral("the view drew nothing (no OpenGL context)"), 3);

    const designhost::UnitCounts counts = window.counts();
    std::printf("design: %s\nunits: %d\npanels: %d\n", qPrintable(QFileInfo(window.designPath()).absoluteFilePath()),
                counts.units, counts.panels);
    for (const QString &line : counts.unshown)
        std::printf("not shown: %s\n", qPrintable(line));
    if (!capturePath.isEmpty()) {
        if (!writePng(picture, capturePath, &error))
            return complain(QStringLiteral("%1: %2").arg(capturePath, error), 4);
        std::printf("picture: %s %dx%d\n", qPrintable(capturePath), picture.width(), picture.height());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return complain(QStringLiteral("needs a display; without one run it under xvfb-run"), 2);
    // Past a file size limit a write is to fail with its cause (the save names it and keeps
    // the old file), not to end the program and the design with it.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmorDesignHost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a cabinet design in the 3D view of the design library."));
    parser.addHelpOption();
    const QCommandLineOption smoke(QStringLiteral("smoke"),
                                   QStringLiteral("Draw a few frames, print the units and panels loaded and exit."));
    const QCommandLineOption capture(QStringLiteral("capture"),
                                     QStringLiteral("With --smoke: write the last frame to <png>."), QStringLiteral("png"));
    parser.addOption(smoke);
    parser.addOption(capture);
    parser.addPositionalArgument(QStringLiteral("design"),
                                 QStringLiteral("A .qzt, design XML or XML of the earlier layout; without one "
                                                "the shipped template."),
                                 QStringLiteral("[design]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return complain(QStringLiteral("one design at a time"), 2);
    if (parser.isSet(capture) && !parser.isSet(smoke))
        return complain(QStringLiteral("--capture goes with --smoke"), 2);

    DesignHostWindow window;
    const QString design = files.isEmpty() ? QString() : files.first();
    if (parser.isSet(smoke))
        return smokeRun(app, window, design, parser.value(capture));
    // Asked to end (a session's logout, kill), the host quits as on Ctrl+Q: an open stops,
    // a save ends first. A question or a file dialog waits for nobody then.
    velmor::gui::onTerminationRequest([&window] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (dialog && dialog->isVisible() && dialog->isModal() && !qobject_cast<QProgressDialog *>(dialog))
                dialog->reject();
        }
        window.askQuit();
    });
    window.openOnStart(design);
    const int status = app.exec();
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMOR_HOST_SANITIZED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(VELMOR_HOST_SANITIZED)
    // Taking a large design apart costs seconds once the window has gone, and the system
    // frees the memory of an ending process at once; nothing is left to write by now.
    // Sanitizer builds take everything apart, so that a leak still shows.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}
