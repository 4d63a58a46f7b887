// The recording output the report benchmarks measure with: letter paper, whatever printers the
// machine has, so every machine records the same pages.
#pragma once

#include <QSizeF>

#include "reports/TPageRecorder.h"

namespace bench {

class LetterRecorder : public reports::TPageRecorder {
 public:
  using TPageRecorder::TPageRecorder;

 protected:
  QSizeF JobPageInches() const override { return {8.5, 11}; }
};

}  // namespace bench
