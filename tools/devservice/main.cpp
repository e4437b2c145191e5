/*
 * Prints one fixed line and exits with 0, without starting the event loop.
 */
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream(stdout) << "yorb-devservice\n";
  return 0;
}
