// Program start: for now the main window is an empty frame with the program's title.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillbury Coins 97"));
  QApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quillbury Coins 97"));
  window.resize(800, 600);
  window.show();
  return QApplication::exec();
}
