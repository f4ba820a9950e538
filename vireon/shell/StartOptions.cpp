#include "vireon/shell/StartOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "vireon/shell/AboutDlg.h"

namespace vireon {

namespace {

QCommandLineOption Hidden(QCommandLineOption option) {
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

}  // namespace

StartCommand ParseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Vireon - Heart Rate Variability Analysis Software: downloads the recordings of the Vireon 3.0 "
        "Handheld ECG and analyses them.");
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption device(
        "device", "Use the serial device PATH instead of finding the recorder's adapter.", "PATH");
    const QCommandLineOption noSplash("no-splash", "Start without the splash window.");
    const QCommandLineOption printEvents = Hidden(QCommandLineOption("print-events", "Print window events."));
    const QCommandLineOption quitWhenShown =
        Hidden(QCommandLineOption("quit-when-shown", "Quit once the window is shown."));
    parser.addOptions({help, version, device, noSplash, printEvents, quitWhenShown});

    StartCommand command;
    if (!parser.parse(arguments)) {
        command.action = StartAction::ExitError;
        command.text = QString("vireon: %1 (see vireon --help)").arg(parser.errorText());
        return command;
    }
    if (parser.isSet(help)) {
        command.action = StartAction::ExitOk;
        command.text = parser.helpText();
        return command;
    }
    if (parser.isSet(version)) {
        command.action = StartAction::ExitOk;
        command.text = QString("vireon %1\n").arg(QString(kVersionText).section(" - ", 1));
        return command;
    }
    if (!parser.positionalArguments().isEmpty()) {
        command.action = StartAction::ExitError;
        command.text = QString("vireon: unexpected argument '%1' (see vireon --help)")
                           .arg(parser.positionalArguments().front());
        return command;
    }
    if (parser.isSet(device)) {
        command.options.device = parser.value(device);
        if (command.options.device.isEmpty()) {
            command.action = StartAction::ExitError;
            command.text = "vireon: --device needs a device path (see vireon --help)";
            return command;
        }
    }
    command.options.splash = !parser.isSet(noSplash);
    command.options.printEvents = parser.isSet(printEvents);
    command.options.quitWhenShown = parser.isSet(quitWhenShown);
    return command;
}

}  // namespace vireon
