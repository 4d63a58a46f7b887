// An ASCII delimited file as the import reads it: the first-line scan, then every line.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/DelimitedReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  transfer::DelimitedReader reader(buffer);
  const transfer::DelimitedReader::FirstLine first = reader.ScanFirstLine();
  if (first.names.size() > transfer::DelimitedReader::kMaxFields) std::abort();
  (void)transfer::DelimitedReader::ScanErrorMessage(first.error);

  reader.Rewind();
  const int field_count = first.names.isEmpty() ? transfer::DelimitedReader::kMaxFields
                                                 : static_cast<int>(first.names.size());
  std::vector<std::string> fields;
  // Every line takes at least one byte, so more lines than bytes is a reader going round.
  size_t lines = 0;
  while (reader.ReadLine(field_count, fields) != transfer::DelimitedReader::Line::kEnd) {
    if (++lines > size + 1) std::abort();
    if (fields.size() > static_cast<size_t>(field_count)) std::abort();
    for (const std::string& value : fields) {
      if (value.size() > 4 * static_cast<size_t>(transfer::DelimitedReader::kMaxValueLength)) {
        std::abort();
      }
      (void)reader.Decode(value);
    }
  }
  if (reader.position() > reader.size()) std::abort();
  return 0;
}
