/*
 * Each page is drawn into a new QPicture through the recording painter, then played on the device
 * through a second painter. That second painter is begun on the first played page and stays open
 * until StopPainting, so one job's pages share a device session. The expected order per page is
 * RecordPage, optionally ReplacePage, then PlayPageOn.
 */
#include "reports/TCanvasReport.h"

#include "reports/PageStream.h"

namespace reports {

TCanvasReport::~TCanvasReport() {
  if (recorder_.isActive()) recorder_.end();
  if (painter_.isActive()) painter_.end();
}

QPainter* TCanvasReport::RecordPage() {
  page_ = std::make_unique<QPicture>();
  if (!recorder_.begin(page_.get())) return nullptr;
  recorder_.scale(ScaleX / 100, ScaleY / 100);
  recorder_.setRenderHint(QPainter::Antialiasing, true);
  recorder_.setRenderHint(QPainter::TextAntialiasing, true);
  return &recorder_;
}

void TCanvasReport::ReplacePage(QPicture page) {
  if (recorder_.isActive()) recorder_.end();
  page_ = std::make_unique<QPicture>(std::move(page));
}

bool TCanvasReport::PlayPageOn(QPaintDevice* device, double dpi_x, double dpi_y) {
  if (recorder_.isActive()) recorder_.end();
  if (!page_) return false;
  // Only the first page of a job begins painting on the device; later calls reuse the active
  // painter and ignore a different `device`.
  if (!painter_.isActive() && !painter_.begin(device)) return false;
  painter_.resetTransform();
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  const bool played = PlayPage(*page_, painter_, dpi_x, dpi_y);
  // The picture is dropped once played, so a second PlayPageOn without a new recording returns
  // false.
  page_.reset();
  return played;
}

bool TCanvasReport::StopPainting() {
  if (recorder_.isActive()) recorder_.end();
  page_.reset();
  return !painter_.isActive() || painter_.end();
}

}  // namespace reports
