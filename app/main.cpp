#include <QApplication>

#include "app/application.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The title of the message boxes.
  QApplication::setApplicationName(QStringLiteral("Tempovik"));
  tempovik::Application tempovik;
  tempovik.kvtint().show();
  return tempovik.ExitStatus(QApplication::exec());
}
