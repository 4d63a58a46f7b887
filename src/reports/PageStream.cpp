/*
 * Writes and reads the recorded-report container: a fixed 36-byte header, then one compressed
 * QPicture block per page, then an end byte. PageStreamWriter must be called as Begin, then
 * AddPage for each page, then Finish, which seeks back to patch the page count into the header.
 * PageStreamReader::Open checks the header and walks every block once, keeping each page's offset
 * and length. Page later seeks back to read and unpack one page, and PaintPage and PageIsSound
 * play it through PlayPage, which scales to page units.
 */
#include "reports/PageStream.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstring>

namespace reports {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kMagic[8] = {'Q', 'C', 'P', 'A', 'G', 'E', 'S', 0x1A};
// 36 = 8 magic + 2 version + 2 orientation + 8 width + 8 height + 4 units + 4 count. The count
// sits last, at 32, so Finish can overwrite those 4 bytes in place.
constexpr int kHeaderSize = 36;
constexpr int kCountOffset = 32;
constexpr quint16 kVersion = 1;
constexpr char kPageCode = 'P';
constexpr char kEndCode = 'E';
// Level 1 is zlib's fastest setting, which trades some size for speed on every page.
constexpr int kCompressionLevel = 1;
constexpr quint64 kDeflateMaxRatio = 1032;

// A short write counts as a failure just as an error does, so callers need only this bool.
bool WriteAll(QIODevice* device, const char* data, qint64 size) {
  return device->write(data, size) == size;
}

template <typename T>
void Put(char* at, T value) {
  qToLittleEndian(value, at);
}

// Copies the double's bit pattern into an integer so it can be stored little-endian; GetDouble
// reverses the step.
void PutDouble(char* at, double value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  qToLittleEndian(bits, at);
}

double GetDouble(const char* at) {
  const quint64 bits = qFromLittleEndian<quint64>(at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

QString InitError(const QString& why) { return u"Error initializing input stream: "_s + why; }

}  // namespace

bool PlayPage(const QPicture& page, QPainter& painter, double dpi_x, double dpi_y) {
  painter.save();
  // A picture plays larger by the device's resolution over its own (it takes its coordinates
  // for screen pixels); our coordinates are page units, so that is taken back first.
  const QPaintDevice* device = painter.device();
  // Skipped when the device reports no resolution, which leaves only the page-unit scale.
  if (device != nullptr && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
    painter.scale(static_cast<double>(page.logicalDpiX()) / device->logicalDpiX(),
                  static_cast<double>(page.logicalDpiY()) / device->logicalDpiY());
  }
  // Example: for a 96-dpi screen the factor is 96 / 1440 = 0.0667, so a 1440-unit line (one inch)
  // draws 96 pixels. Both scales sit between save and restore, so the caller's own transform comes
  // back unchanged.
  painter.scale(dpi_x / kUnitsPerInch, dpi_y / kUnitsPerInch);
  // QPicture::play is not a const member, hence the cast.
  const bool played = const_cast<QPicture&>(page).play(&painter);
  painter.restore();
  return played;
}

bool PageStreamWriter::Begin(QIODevice* device, QSizeF page_inches, PageOrientation orientation) {
  device_ = device;
  page_count_ = 0;
  // The header's position is remembered because Finish must return there. Until then the header's
  // page count reads 0.
  start_ = device->pos();
  char header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  Put<quint16>(header + 8, kVersion);
  Put<quint16>(header + 10, static_cast<quint16>(orientation));
  PutDouble(header + 12, page_inches.width());
  PutDouble(header + 20, page_inches.height());
  Put<quint32>(header + 28, kUnitsPerInch);
  Put<quint32>(header + kCountOffset, 0);
  return WriteAll(device, header, kHeaderSize);
}

bool PageStreamWriter::AddPage(const QPicture& page) {
  // A recording repeats the font and pen with every call: it packs tightly, and a long report
  // then stays small in memory.
  const QByteArray data = qCompress(reinterpret_cast<const uchar*>(page.data()),
                                    static_cast<qsizetype>(page.size()), kCompressionLevel);
  // qCompress puts the uncompressed length, as 4 big-endian bytes, before the zlib data, and Page
  // checks it later. The block is the code byte plus a 4-byte length that counts only the packed
  // data, so a 200-byte packing takes 205 bytes.
  char head[5];
  head[0] = kPageCode;
  Put<quint32>(head + 1, static_cast<quint32>(data.size()));
  if (!WriteAll(device_, head, 5) || !WriteAll(device_, data.constData(), data.size())) {
    return false;
  }
  // Counted only after both writes have succeeded.
  ++page_count_;
  return true;
}

bool PageStreamWriter::Finish() {
  if (!WriteAll(device_, &kEndCode, 1)) return false;
  const qint64 end = device_->pos();
  char count[4];
  Put<quint32>(count, static_cast<quint32>(page_count_));
  // The count is patched at start_ + 32, then the position goes back to the end so later writes
  // follow the end block. ok is false when either the seek or the write failed.
  const bool ok = device_->seek(start_ + kCountOffset) && WriteAll(device_, count, 4);
  device_->seek(end);
  return ok;
}

QString PageStreamReader::Open(QIODevice* device) {
  // Cleared first, so any failed Open leaves the reader closed and holding no pages.
  device_ = nullptr;
  pages_.clear();
  if (device == nullptr || !device->isOpen() || !device->isReadable()) {
    return InitError(u"the report stream is not open for reading."_s);
  }
  // Pages are read back by seeking, so a sequential device cannot be used.
  if (device->isSequential()) return InitError(u"the report stream cannot be positioned."_s);
  if (!device->seek(0)) return InitError(device->errorString());
  char header[kHeaderSize];
  if (device->read(header, kHeaderSize) != kHeaderSize ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    return InitError(u"the data is not a recorded report."_s);
  }
  const quint16 version = qFromLittleEndian<quint16>(header + 8);
  const quint16 orientation = qFromLittleEndian<quint16>(header + 10);
  const double width = GetDouble(header + 12);
  const double height = GetDouble(header + 20);
  const quint32 units = qFromLittleEndian<quint32>(header + 28);
  const quint32 count = qFromLittleEndian<quint32>(header + kCountOffset);
  if (version != kVersion) {
    return InitError(
        u"the recorded report has format %1, which this program does not read."_s.arg(version));
  }
  // The negated range tests also reject NaN, for which every comparison is false.
  if (orientation > 1 || units != kUnitsPerInch || !(width > 0 && width < 1000) ||
      !(height > 0 && height < 1000)) {
    return InitError(u"the recorded report's page description is damaged."_s);
  }

  std::vector<PageBlock> pages;
  const qint64 size = device->size();
  qint64 at = kHeaderSize;
  // Each pass reads the code at `at`. A 'P' block moves `at` past its 5 head bytes plus its
  // length, e.g. from 36 to 241 for a 200-byte page.
  for (;;) {
    char code;
    if (!device->seek(at) || device->read(&code, 1) != 1) {
      return InitError(u"the recorded report ends before its last page."_s);
    }
    if (code == kEndCode) break;
    if (code != kPageCode) return QString::fromUtf16(kUnexpectedCodeMessage);
    char length_bytes[4];
    if (device->read(length_bytes, 4) != 4) {
      return InitError(u"the recorded report ends before its last page."_s);
    }
    const quint32 length = qFromLittleEndian<quint32>(length_bytes);
    // Computed in 64 bits, so a length near 4 GiB cannot wrap around. A block that reaches past
    // the device's size means the stream was cut off.
    if (at + 5 + qint64{length} > size) {
      return InitError(u"the recorded report ends inside page %1."_s.arg(pages.size() + 1));
    }
    pages.push_back({at + 5, length});
    at += 5 + qint64{length};
  }
  // The number of blocks walked must equal the count Finish wrote into the header.
  if (pages.size() != count) return QString::fromUtf16(kUnexpectedCodeMessage);
  device_ = device;
  page_inches_ = QSizeF(width, height);
  orientation_ = static_cast<PageOrientation>(orientation);
  pages_ = std::move(pages);
  return {};
}

std::optional<QPicture> PageStreamReader::Page(int n) const {
  // n is 1-based. An out-of-range number or a closed reader gives nothing.
  if (device_ == nullptr || n < 1 || n > page_count()) return std::nullopt;
  const PageBlock& block = pages_[n - 1];
  if (!device_->seek(block.offset)) return std::nullopt;
  const QByteArray packed = device_->read(block.length);
  // A short read is rejected, and fewer than 4 bytes cannot hold the stated length.
  if (packed.size() != qsizetype{block.length} || packed.size() < 4) return std::nullopt;
  // qUncompress reserves the unpacked length the block states before it unpacks anything.
  // Deflate never gives more than 1032 bytes for one packed byte, so a larger claim is damage,
  // and must not make the player reserve gigabytes.
  const quint32 stated = qFromBigEndian<quint32>(packed.constData());
  // Example: 104 packed bytes leave 100 bytes of zlib data, so at most 103200 unpacked bytes are
  // accepted.
  if (stated > quint64(packed.size() - 4) * kDeflateMaxRatio) return std::nullopt;
  const QByteArray data = qUncompress(packed);
  // qUncompress gives an empty array when it fails; an empty page is refused the same way.
  if (data.isEmpty()) return std::nullopt;
  QPicture picture;
  picture.setData(data.constData(), static_cast<uint>(data.size()));
  return picture;
}

bool PageStreamReader::PaintPage(int n, QPainter& painter, double dpi_x, double dpi_y) const {
  const std::optional<QPicture> picture = Page(n);
  return picture && PlayPage(*picture, painter, dpi_x, dpi_y);
}

}  // namespace reports

namespace reports {

bool PageStreamReader::PageIsSound(int n) const {
  // A 1x1 image at 1 dot per inch replays the whole recording while drawing almost nothing, so the
  // answer is simply whether PaintPage succeeds.
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  return PaintPage(n, painter, 1, 1);
}

}  // namespace reports
