#include "transfer/DelimitedWriter.h"

namespace transfer {

QString DelimitedWriter::Quoted(QStringView value) {
  QString inner;
  inner.reserve(value.size() + 2);
  for (const QChar ch : value) {
    inner.append(ch);
    if (ch == u'"') inner.append(ch);
  }
  // Doubling first and trimming after keeps a value's own blanks next to a quote as they are.
  qsizetype begin = 0;
  qsizetype end = inner.size();
  while (begin < end && inner.at(begin) == u' ') ++begin;
  while (end > begin && inner.at(end - 1) == u' ') --end;
  qsizetype length = std::min<qsizetype>(end - begin, kMaxQuotedLength - 2);
  if (length < end - begin) {
    // An odd run of quotes at the cut would leave half of a doubled pair.
    qsizetype quotes = 0;
    while (quotes < length && inner.at(begin + length - 1 - quotes) == u'"') ++quotes;
    if (quotes % 2 == 1) --length;
    // Nor may a character be cut in two.
    if (length > 0 && inner.at(begin + length - 1).isHighSurrogate()) --length;
  }
  QString quoted;
  quoted.reserve(length + 2);
  quoted.append(u'"');
  quoted.append(QStringView(inner).mid(begin, length));
  quoted.append(u'"');
  return quoted;
}

void DelimitedWriter::AppendLine(const QStringList& values, QByteArray& out) {
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) out.append(',');
    out.append(Quoted(values.at(i)).toUtf8());
  }
  out.append("\r\n");
}

}  // namespace transfer
