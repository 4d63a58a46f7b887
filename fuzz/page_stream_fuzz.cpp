// A recorded report as the preview and the stream printer play it: the header and blocks
// checked, then every page played onto a small image.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "reports/PageStream.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Playing text needs the fonts of a GUI application; no screen is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's runtime folder, which it would otherwise leave in the temporary folder.
  setenv("XDG_RUNTIME_DIR", fuzz::ScratchDir().c_str(), 1);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  reports::PageStreamReader reader;
  if (!reader.Open(&buffer).isEmpty()) return 0;
  // Each page block takes at least five bytes.
  if (static_cast<size_t>(reader.page_count()) * 5 > size) std::abort();
  QImage image(120, 160, QImage::Format_RGB32);
  for (int n = 1; n <= reader.page_count(); ++n) {
    (void)reader.PageIsSound(n);
    image.fill(Qt::white);
    QPainter painter(&image);
    (void)reader.PaintPage(n, painter, 12, 12);
  }
  return 0;
}
