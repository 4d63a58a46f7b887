// The tips of the day: their texts and the order the tip window shows them in.
#pragma once

#include <QString>

namespace app {

inline constexpr int kTipCount = 24;

// Tip `number` (1..kTipCount).
QString TipText(int number);
// The tip after `number`; the last is followed by the first.
int NextTip(int number);
// A tip to start with, different from run to run.
int RandomTip();

}  // namespace app
