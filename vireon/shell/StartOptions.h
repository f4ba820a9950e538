#pragma once
// The command line of the program vireon.
#include <QString>
#include <QStringList>

namespace vireon {

struct StartOptions {
    QString device;      // --device PATH: this serial device instead of finding the adapter
    bool splash = true;  // --no-splash turns it off
    // Developer options, not listed by --help: print "shown <ms>" once the window is
    // up and "raise" when another copy asks for the window; quit once it is up.
    bool printEvents = false;
    bool quitWhenShown = false;
};

enum class StartAction {
    Run,        // start the program with the options
    ExitOk,     // --help or --version: print `text` on standard output, exit 0
    ExitError,  // a wrong command line: print `text` on standard error, exit 1
};

struct StartCommand {
    StartAction action = StartAction::Run;
    StartOptions options;
    QString text;
};

// `arguments` as QCoreApplication::arguments() gives them (the program first).
StartCommand ParseStartOptions(const QStringList& arguments);

}  // namespace vireon
