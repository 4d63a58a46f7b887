// A recorded report: the pages the recording output drew, kept as vector recordings (one
// QPicture per page, which replays every QPainter call exactly) inside a small container, so
// the preview and the stream printer reproduce the pages and a long report never holds the
// pixels of its pages.
//
// Page coordinates are in kUnitsPerInch units from the paper's top-left corner, and fonts
// are sized in pixels of those units, so a page plays back alike on any device: the player
// scales the painter by the device's dots per inch over kUnitsPerInch.
//
// Stream layout (little-endian):
//
//   offset size  meaning
//   0      8     magic "QCPAGES" followed by 0x1A
//   8      2     format version, 1
//   10     2     orientation: 0 portrait, 1 landscape
//   12     8     page width in inches as drawn (double)
//   20     8     page height in inches as drawn (double)
//   28     4     units per inch of the page coordinates (kUnitsPerInch)
//   32     4     page count, written when the recording ends
//   36     ...   one block per page, then the end block
//
// A block is a one-byte code and its data:
//
//   code         data
//   'P' (0x50)   4 bytes length N, then N bytes: one page's QPicture data packed by
//                qCompress (its uncompressed length as 4 big-endian bytes, then zlib)
//   'E' (0x45)   none: the end of the recording
//
// Any other code is a damaged stream.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace reports {

inline constexpr int kUnitsPerInch = 1440;

enum class PageOrientation { kPortrait = 0, kLandscape = 1 };

// Plays `page` on `painter`, whose device has the given dots per inch, the painter's own
// transform applied on top. False when the recording is damaged.
bool PlayPage(const QPicture& page, QPainter& painter, double dpi_x, double dpi_y);

// What the player tells the user about a stream it cannot use.
inline constexpr char16_t kUnexpectedCodeMessage[] = u"Unexpected code found in report file.";

// Writes a recording into a device the caller owns (a QBuffer, a temporary file).
class PageStreamWriter {
 public:
  // Writes the header at the device's current position. False when the device does not take it.
  bool Begin(QIODevice* device, QSizeF page_inches, PageOrientation orientation);
  // One finished page.
  bool AddPage(const QPicture& page);
  // The end block, and the page count into the header.
  bool Finish();
  int page_count() const { return page_count_; }

 private:
  QIODevice* device_ = nullptr;
  qint64 start_ = 0;
  int page_count_ = 0;
};

// Reads a recording. Open checks the header and walks the blocks once, keeping only where each
// page starts; a page's recording is read from the device when it is played.
class PageStreamReader {
 public:
  // Empty on success, else the message for the user ("Error initializing input stream: ..."
  // or kUnexpectedCodeMessage).
  QString Open(QIODevice* device);
  bool is_open() const { return device_ != nullptr; }

  int page_count() const { return static_cast<int>(pages_.size()); }
  QSizeF page_inches() const { return page_inches_; }
  PageOrientation orientation() const { return orientation_; }

  // Plays page `n` (1-based) on `painter`, whose device has the given dots per inch; the
  // painter's own transform is applied on top (zoom). False when the page's recording is
  // damaged.
  bool PaintPage(int n, QPainter& painter, double dpi_x, double dpi_y) const;
  // Page n's recording; nothing when it cannot be read.
  std::optional<QPicture> Page(int n) const;
  // Whether page n's recording plays (a damaged one fails its checksum).
  bool PageIsSound(int n) const;

 private:
  struct PageBlock {
    qint64 offset;
    quint32 length;
  };
  QIODevice* device_ = nullptr;
  QSizeF page_inches_;
  PageOrientation orientation_ = PageOrientation::kPortrait;
  std::vector<PageBlock> pages_;
};

}  // namespace reports
