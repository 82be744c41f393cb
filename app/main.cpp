// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "tempovik/version.h"

namespace {

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Reads a Tempovik temperature data logger over a serial line."));
  parser.addHelpOption();
  parser.addVersionOption();
}

// Answers --help and --version and refuses a wrong command line, ending the program; returns
// when the window is to open.
void ProcessCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.process(arguments);
  const QStringList extra = parser.positionalArguments();
  if (!extra.isEmpty()) {
    std::fprintf(stderr, "tempovik: unexpected argument '%s'\nTry 'tempovik --help'.\n",
                 qPrintable(extra.first()));
    std::exit(EXIT_FAILURE);
  }
}

// True for a command line that ProcessCommandLine answers or refuses without a window: only
// our own options, and one of them or an argument given.
bool EndsBeforeTheWindow(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  return parser.parse(arguments) &&
         (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
          parser.isSet(QStringLiteral("version")) || !parser.positionalArguments().isEmpty());
}

}  // namespace

int main(int argc, char* argv[]) {
  // The title of the message boxes.
  QApplication::setApplicationName(QStringLiteral("Tempovik"));
  QApplication::setApplicationVersion(QLatin1StringView(tempovik::kVersion));

  // --help and --version are answered without opening the window system, so that they work
  // without a display. A command line with an option unknown here may hold Qt's own options
  // (-style, -platform): QApplication takes those out, and the rest is read after it.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (EndsBeforeTheWindow(arguments)) {
    const QCoreApplication without_window(argc, argv);
    ProcessCommandLine(QCoreApplication::arguments());
  }

  QApplication app(argc, argv);
  // Ties the window to tempovik.desktop: its name and icon in Wayland docks and task lists.
  QApplication::setDesktopFileName(QStringLiteral("tempovik"));
  ProcessCommandLine(QApplication::arguments());

  tempovik::Application tempovik;
  tempovik.kvtint().show();
  return tempovik.ExitStatus(QApplication::exec());
}
