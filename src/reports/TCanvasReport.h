// An output that draws the pages on a real device (a printer, an image). Each page is
// recorded first and then played on the device, exactly as a recorded stream plays, so a page
// printed at once and the same page previewed or printed from a recording are the same page.
#pragma once

#include <QPainter>
#include <QPicture>
#include <memory>

#include "reports/TBaseReport.h"

class QPaintDevice;

namespace reports {

class TCanvasReport : public TBaseReport {
 public:
  using TBaseReport::TBaseReport;
  ~TCanvasReport() override;

 protected:
  // A painter that records the page about to be drawn.
  QPainter* RecordPage();
  // Takes `page` as the page's drawing instead of what was recorded (a player's page).
  void ReplacePage(QPicture page);
  // Plays the page on `device` at `dpi_x` x `dpi_y` dots per inch, scaled by ScaleX and
  // ScaleY; painting on the device begins with the job's first page. False when the device
  // cannot be painted on or the page's recording is damaged.
  bool PlayPageOn(QPaintDevice* device, double dpi_x, double dpi_y);
  // Ends painting on the device; false when it reported a failure.
  bool StopPainting();

 private:
  // Valid while a page is drawn.
  std::unique_ptr<QPicture> page_;
  QPainter recorder_;
  // Valid during a job.
  QPainter painter_;
};

}  // namespace reports
