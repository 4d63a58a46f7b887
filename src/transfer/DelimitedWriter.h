// Writing ASCII delimited text, the form DelimitedReader reads: each value with its double
// quotes doubled and the blanks at both ends removed, wrapped in double quotes, values joined
// by commas, the line ended by CR LF, the text in UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace transfer {

class DelimitedWriter {
 public:
  // A field's quoted text holds at most this many characters, the quotes included, so that
  // every value written reads back within the reader's limit.
  static constexpr int kMaxQuotedLength = 255;

  // `value` as it stands in a line: quotes doubled, blanks trimmed, wrapped in quotes, cut
  // to kMaxQuotedLength (never between the two quotes of a doubled pair).
  static QString Quoted(QStringView value);

  // Appends the line of `values` to `out`, in UTF-8 with CR LF.
  static void AppendLine(const QStringList& values, QByteArray& out);
};

}  // namespace transfer
