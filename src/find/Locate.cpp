#include "find/Locate.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "find/SearchCriteria.h"
#include "store/FieldTable.h"
#include "store/FieldText.h"
#include "store/Windows1252.h"

namespace find {

namespace {

// Letters a-z upper-cased, every other character as it is.
QString UpperAscii(QString text) {
  for (QChar& c : text) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  }
  return text;
}

// How much of the file one read takes.
constexpr size_t kReadBytes = size_t{1} << 20;

// Matches on a character field's stored bytes, for the same answer as Matches gives on its
// text: the text is those bytes read as Windows-1252, one character for each byte, so the
// value is looked for as Windows-1252 bytes (a value that has none never matches).
class TextMatch {
 public:
  explicit TextMatch(const LocateRequest& request)
      : match_(request.match),
        case_sensitive_(request.case_sensitive),
        empty_(request.value.isEmpty()) {
    if (std::optional<std::string> bytes = store::ToWindows1252(request.value)) {
      value_ = std::move(*bytes);
      if (!case_sensitive_) std::transform(value_.begin(), value_.end(), value_.begin(), Upper);
      storable_ = true;
    }
  }

  // `text`: the field's bytes without trailing blanks.
  bool Matches(std::string_view text) const {
    if (empty_) return match_ == MatchType::kExact && text.empty();
    if (!storable_ || text.size() < value_.size()) return false;
    switch (match_) {
      case MatchType::kExact:
        return text.size() == value_.size() && SameAt(text, 0);
      case MatchType::kStart:
        return SameAt(text, 0);
      case MatchType::kAnywhere:
        for (size_t at = 0; at + value_.size() <= text.size(); ++at) {
          if (SameAt(text, at)) return true;
        }
        return false;
    }
    return false;
  }

 private:
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  bool SameAt(std::string_view text, size_t at) const {
    for (size_t i = 0; i < value_.size(); ++i) {
      const char c = case_sensitive_ ? text[at + i] : Upper(text[at + i]);
      if (c != value_[i]) return false;
    }
    return true;
  }

  MatchType match_;
  bool case_sensitive_;
  bool empty_;
  bool storable_ = false;
  std::string value_;  // Windows-1252, a-z upper-cased unless case-sensitive
};

}  // namespace

bool Matches(const LocateRequest& request, const QString& field_text, const double* number) {
  if (request.value.isEmpty()) return request.match == MatchType::kExact && field_text.isEmpty();
  if (number != nullptr && request.match == MatchType::kExact) {
    if (const std::optional<double> wanted = ReadPlainNumber(request.value)) {
      return *number == *wanted;
    }
  }
  const QString value = request.case_sensitive ? request.value : UpperAscii(request.value);
  const QString text = request.case_sensitive ? field_text : UpperAscii(field_text);
  switch (request.match) {
    case MatchType::kExact:
      return text == value;
    case MatchType::kStart:
      return text.startsWith(value);
    case MatchType::kAnywhere:
      return text.contains(value);
  }
  return false;
}

LocateOutcome LocateRecord(dbase::Table& table, const LocateRequest& request, bool from_first,
                           const store::NumberDisplay& numbers) {
  const int index = table.FindField(request.field.toStdString());
  if (index < 0) return LocateOutcome::kNoSuchField;
  const dbase::FieldDef& def = table.field(index);
  const char type = def.type;
  const int field = index + 1;

  // First the whole file in record order, in large reads, marking the records that match:
  // walking the sort order record by record would read the file in no order at all. The
  // order is walked afterwards, over the marks alone.
  const std::unique_ptr<dbase::DbfFile> reader =
      dbase::DbfFile::Open(dbase::Env::Default(), table.path(), false);
  reader->RefreshCount();
  const uint32_t count = reader->record_count();
  const auto length = static_cast<size_t>(reader->record_length());
  const uint32_t batch = static_cast<uint32_t>(std::max<size_t>(1, kReadBytes / length));
  std::vector<char> records(batch * length);
  std::vector<bool> matches(static_cast<size_t>(count) + 1);
  const TextMatch text_match(request);
  bool any = false;
  for (uint32_t first = 1; first <= count; first += batch) {
    const uint32_t n = std::min(batch, count - first + 1);
    reader->ReadRecords(first, n, records.data());
    for (uint32_t i = 0; i < n; ++i) {
      const char* record = records.data() + i * length;
      if (record[0] == '*') continue;
      bool match = false;
      if (type == 'C') {
        std::string_view text(record + def.offset, static_cast<size_t>(def.width));
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        match = text_match.Matches(text);
      } else {
        const dbase::RecordView view(reader->fields(), record);
        const QString text = store::FieldText(view, field, type, numbers);
        double value = 0;
        const bool is_number = type == 'N' || type == 'F';
        if (is_number) value = view.Number(index);
        match = Matches(request, text, is_number && !text.isEmpty() ? &value : nullptr);
      }
      if (match) matches[first + i] = any = true;
    }
  }
  if (!any) return LocateOutcome::kNotFound;

  const uint32_t current = table.recno();
  bool started = from_first || current == 0;
  bool found = false;
  table.ForEachInView([&](uint32_t recno) {
    if (!started) {
      started = recno == current;
      return true;
    }
    // A record the filter turns away is not gone to; the walk goes on.
    found = recno < matches.size() && matches[recno] && table.GotoBookmark(recno);
    return !found;
  });
  return found ? LocateOutcome::kFound : LocateOutcome::kNotFound;
}

}  // namespace find
