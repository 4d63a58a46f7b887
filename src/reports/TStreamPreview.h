// Plays a recorded page stream on screen: one page at a time in a scroll area the window
// supplies, with zoom, fitting to the width or the whole page, monochrome display and page
// navigation. Being a stream printer, it also prints the stream.
//
// Zoom 100 shows the page at its real size on the screen (the screen's dots per inch).
#pragma once

#include <functional>

#include "reports/TStreamPrinter.h"

class QScrollArea;
class QWidget;

namespace reports {

class TStreamPreview : public TStreamPrinter {
 public:
  explicit TStreamPreview(store::Dialogs& dialogs);
  ~TStreamPreview() override;

  // ---- Settings
  QScrollArea* ScrollBox = nullptr;
  double ZoomInc = 10;         // percent per ZoomIn / ZoomOut
  double MarginPercent = 2.5;  // grey margin around the page, percent of the page width
  std::function<void(TStreamPreview&)> OnZoomChange;
  std::function<void(TStreamPreview&)> OnPageChange;

  // Shows the first page; false after telling the user why not (no scroll area, a stream
  // that cannot be read).
  bool Start();
  // Takes the page off the scroll area.
  void Finish();

  void NextPage();
  void PrevPage();
  // Shows page n (1-based); a page outside the stream changes nothing.
  void GotoPage(int n);

  double ZoomFactor() const { return zoom_; }
  // Sets the zoom (percent, held between 1 and kMaxZoom; not a number keeps the zoom) and
  // redraws.
  void SetZoomFactor(double percent);
  static constexpr double kMaxZoom = 500;
  void ZoomIn() { SetZoomFactor(zoom_ + ZoomInc); }
  void ZoomOut() { SetZoomFactor(zoom_ - ZoomInc); }
  // The zoom that makes the page's width, or the whole page, fit the scroll area.
  double ZoomPageWidthFactor() const;
  double ZoomPageFactor() const;

  bool Monochrome() const { return monochrome_; }
  // Refused while shadows are on.
  void SetMonochrome(bool on);
  int ShadowDepth() const { return shadow_depth_; }
  // Pixels of page shadow; refused while monochrome is on.
  void SetShadowDepth(int pixels);

  int CurrentPage() const { return current_page_; }
  int FirstPage() const { return 1; }
  int Pages() const { return reader().page_count(); }

  // Draws page n as the scroll area shows it, at `dpi`; for the display, and for tests.
  void PaintPageOn(QPainter& painter, int n, double dpi) const;

 private:
  class PagePane;
  double ScreenDpi() const;
  // The page's size in pixels at the current zoom, and the margin around it.
  QSize PagePixels() const;
  int MarginPixels() const;
  void Relayout();

  // Valid between Start and Finish.
  PagePane* pane_ = nullptr;  // owned by the scroll area
  int current_page_ = 0;
  double zoom_ = 100;
  bool monochrome_ = false;
  int shadow_depth_ = 0;
};

}  // namespace reports
